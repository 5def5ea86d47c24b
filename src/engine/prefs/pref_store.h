// The game's progress store: int and string values by key, kept in one SQLite file.
//
// Owns its SQLite connection and an in-memory map in front of it. Reads and writes go to
// the map; dirty keys reach the file in one transaction per flush: from tick() once the
// oldest unflushed write is a second old, and at once from save(), flush() and the
// destructor. A killed process therefore loses at most its last second of writes; the WAL
// journal keeps the file whole through a power cut.
//
// A file that is not a store (not a database, wrong schema, failing integrity check) is
// renamed aside and a fresh store starts. A store that cannot be written (a read-only file
// or folder, another game holding the folder's lock) is read and played with, its writes
// kept in memory; one that cannot even be read runs empty in memory. None is ever a crash:
// each is logged, and status() says it for the player. A full disk mid-game is retried
// every second; at the end, whatever never reached the disk is logged by key.
//
// Main thread only. Keys and values are arbitrary bytes; they reach SQLite only as bound
// parameters. Knows nothing of scenes or the game's keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

struct sqlite3;
struct sqlite3_stmt;

namespace farm {
// Renames a damaged `file` to <file>.damaged-<stamp>[-N] (with its WAL, if any, so a fresh
// store does not replay the old one's pages). Returns the new name; empty, with `why`, on
// failure. The store and the settings file both keep what they could not read this way.
std::filesystem::path setAside(const std::filesystem::path& file, std::string& why);
}  // namespace farm

namespace farm {

// $XDG_DATA_HOME/farm, else ~/.local/share/farm. Not created here.
std::filesystem::path defaultDataDir();
// The store file inside a data folder.
std::filesystem::path prefsFile(const std::filesystem::path& dataDir);

// As a World subsystem it flushes on the frame loop's clock: tick() at the end of every
// frame and flush() before a scene is replaced.
class PrefStore : public Subsystem {
 public:
  void endFrame(World&) override { tick(); }
  void sceneUnloading(World&) override { flush(); }

  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;

  // How long a write may wait in memory before tick() flushes it.
  static constexpr std::chrono::milliseconds kFlushDelay{1000};

  // Opens or creates the store at `file`, creating its folders. Never null: a damaged
  // file is set aside for a fresh one, an unusable location gives a memory-only store.
  static std::unique_ptr<PrefStore> open(const std::filesystem::path& file);
  static std::unique_ptr<PrefStore> openInMemory();

  ~PrefStore() override;
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // `def` when the key is absent, holds a string, or holds a damaged value; a value of the
  // wrong kind is warned about once per key, until it is written again.
  int getInt(std::string_view key, int def = 0);
  void setInt(std::string_view key, int value);
  // Empty when the key is absent or holds a non-string (warned once, as getInt).
  std::string getString(std::string_view key);
  void setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;

  // Once per frame: flushes when the oldest unflushed write is kFlushDelay old.
  void tick();
  // Write everything now (save is the game's name for it; flush is the engine's, on
  // scene load and quit).
  void save() { flush(); }
  void flush();

  struct Entry {
    enum class Type { Int, String, Damaged };
    std::string key;
    Type type = Type::Int;
    int intValue = 0;
    std::string stringValue;  // for Damaged: what the file held, for messages
  };
  // Sorted by key (bytewise).
  std::vector<Entry> entries() const;
  // One JSON object, keys sorted, e.g. {"GunName": "Tractor", "levels": 2}. Damaged values
  // are null; bytes that are not UTF-8 become U+FFFD.
  std::string toJson() const;

  // For the player's notices: why progress is not being saved (empty while it is), and where
  // a damaged store was set aside at open. `changes` grows each time either becomes true.
  struct Status {
    bool readOnly = false;  // read from the file but never written (another game, permissions)
    std::string why;
    std::filesystem::path setAsideAs;
  };
  const Status& status() const { return status_; }
  int statusChanges() const { return statusChanges_; }

  // The file in use (read-only stores too); empty for a memory-only store.
  const std::filesystem::path& file() const { return file_; }
  // No file is open for writing (memory-only or read-only).
  bool inMemory() const { return db_ == nullptr; }
  // Keys written since the last successful flush.
  size_t dirtyCount() const { return dirtyCount_; }
  // Successful flushes so far: whoever copies the file elsewhere (the browser's storage)
  // compares it, since a file's time may not change between two writes in one second.
  std::uint64_t flushes() const { return flushes_; }

  // Tests step time by hand; the default is the steady clock.
  void setClock(Clock clock);

 private:
  struct Value {
    Entry::Type type = Entry::Type::Int;
    int intValue = 0;
    std::string text;  // the string, or the damaged value's description
    bool dirty = false;
    bool warned = false;
  };
  using Map = std::map<std::string, Value, std::less<>>;

  PrefStore() = default;
  // Damaged files are set aside, unusable ones give a memory-only store; `why` says which.
  enum class OpenResult { Ok, Damaged, Unusable };
  OpenResult openFile(const std::filesystem::path& file, std::string& why);
  OpenResult checkFile(bool& fresh, std::string& why);
  OpenResult loadRows(std::string& why);
  bool loadReadOnly(const std::filesystem::path& file, std::string& why);
  OpenResult fail(int sqliteCode, std::string& why) const;
  void closeDb();
  void markDirty(Value& v);
  void warnWrongKind(const std::string& key, Value& v, const char* wanted, const std::string& reading);
  bool writeDirty(std::string& why);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  Map values_;
  size_t dirtyCount_ = 0;
  TimePoint oldestDirty_{};
  bool flushFailing_ = false;
  std::uint64_t flushes_ = 0;
  Clock clock_;
  int lockFd_ = -1;
  Status status_;
  int statusChanges_ = 0;
};

}  // namespace farm
