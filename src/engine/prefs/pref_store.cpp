#include "engine/prefs/pref_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.h"

namespace farm {
namespace fs = std::filesystem;

namespace {

// Bumped only with a migration; any other value means the file is not ours.
constexpr int kSchemaVersion = 1;

// The value column has no declared type, so SQLite keeps ints as INTEGER and strings as
// TEXT and the type survives the round trip.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS prefs (\"key\" TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
    "PRAGMA user_version = 1;";
// One statement serves new and existing keys alike, so writeDirty() need not know which keys the
// file already holds.
constexpr const char* kUpsertSql =
    "INSERT INTO prefs (\"key\", value) VALUES (?1, ?2) "
    "ON CONFLICT (\"key\") DO UPDATE SET value = excluded.value";

// Owns one prepared statement.
class Stmt {
 public:
  // A failed prepare leaves s_ null, which sqlite3_finalize accepts; callers check ok() before
  // they step.
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int prepareCode() const { return rc_; }
  sqlite3_stmt* get() const { return s_; }
  // Reads pointer and length instead of a C string, so text with a zero byte inside survives.
  // SQLite returns null for an empty value, which becomes an empty string.
  std::string text(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Without a connection there is no message to ask for, so the text comes from the code alone.
std::string sqlError(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return msg.empty() ? sqlite3_errstr(rc) : msg;
}

// Content problems set the file aside; anything about the disk or the folder must not,
// or a full disk or a second instance holding the lock would cost the player's progress.
bool isDamage(int extendedRc) {
  switch (extendedRc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT:
    case SQLITE_ERROR:  // SQL that is valid on our schema failing on what is there
    // Sizes in the file that make SQLite give up as if memory ran out, or a record longer
    // than any value may be: a store of a few kilobytes never needs either, and setting it
    // aside keeps it whole.
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG: return true;
    case SQLITE_READONLY:
      // Plain READONLY on a connection the OS let us open for writing comes from the file's
      // own header; the extended codes are about locks, the folder or recovery.
      return extendedRc == SQLITE_READONLY;
    default: return false;
  }
}

std::string describeDamaged(const Stmt& st, int col) {
  switch (sqlite3_column_type(st.get(), col)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st.get(), col));
    case SQLITE_FLOAT: return std::to_string(sqlite3_column_double(st.get(), col));
    case SQLITE_BLOB: return "a blob of " + std::to_string(sqlite3_column_bytes(st.get(), col)) + " bytes";
    default: return "null";
  }
}

std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// A path as an SQLite file: URI, with the characters URIs reserve escaped.
std::string uriPath(const fs::path& p) {
  const std::string abs = fs::absolute(p).string();
  std::string out;
  for (unsigned char c : abs) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Looks at the link itself, not its target, so a dangling symlink also counts as taken and is not
// replaced by a rename.
bool pathTaken(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

// Moves a damaged store out of the way and returns its new path, or an empty path with the reason
// in `why`. The connection must be closed before the call, as open() does, so that SQLite is not
// working on the files while they move.
fs::path setAside(const fs::path& file, std::string& why) {
  const std::string base = file.string() + ".damaged-" + timestamp();
  fs::path target = base;
  // Two files set aside within the same second get different names: the plain one, then the
  // endings -2, -3 and so on.
  for (int n = 2; pathTaken(target); ++n) target = base + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  // The WAL may hold commits that are not in the main file yet, and SQLite finds it by name, so it
  // takes the same new base. Left behind, it would lie next to the fresh store under that store's
  // name.
  const fs::path wal = file.string() + "-wal";
  if (pathTaken(wal)) {
    fs::rename(wal, target.string() + "-wal", ec);
    if (ec) {
      why = "its WAL: " + ec.message();
      return {};
    }
  }
  fs::remove(file.string() + "-shm", ec);  // an index rebuilt from the WAL, no data
  return target;
}

namespace {

// The replace handler swaps invalid UTF-8 for the replacement character; the default handler would
// throw on a stored string with broken bytes.
std::string jsonString(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

fs::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "farm";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  if (!home || !*home) return fs::path("farm-data");
  return fs::path(home) / ".local" / "share" / "farm";
}

fs::path prefsFile(const fs::path& dataDir) { return dataDir / "progress.sqlite"; }

std::unique_ptr<PrefStore> PrefStore::openInMemory() { return std::unique_ptr<PrefStore>(new PrefStore()); }

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file) {
  std::unique_ptr<PrefStore> store(new PrefStore());
  const std::string name = file.string();
  auto memoryOnly = [&](const std::string& why) {
    Log::error("progress store " + name + ": " + why + "; progress is kept in memory only this run");
    store->closeDb();
    store->values_.clear();
    store->status_.why = why;
    ++store->statusChanges_;
    return std::move(store);
  };
  // What is stored is read and played with; only the writes stay in memory.
  auto readOnly = [&](const std::string& why) {
    store->closeDb();
    store->values_.clear();
    std::string readWhy;
    if (!store->loadReadOnly(file, readWhy)) return memoryOnly(why + ", and it cannot be read (" + readWhy + ")");
    Log::error("progress store " + name + ": " + why + "; playing with what it holds, but progress is not saved this run");
    store->status_.readOnly = true;
    store->status_.why = why;
    ++store->statusChanges_;
    return std::move(store);
  };

  std::error_code ec;
  const bool exists = fs::exists(file, ec);
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec && !exists) return memoryOnly("cannot create folder " + file.parent_path().string() + " (" + ec.message() + ")");

  // One game writes a folder at a time: a second one would overwrite the first one's progress
  // with its own, older copy. The lock goes with the process, however it ends.
  const fs::path lockFile = name + ".lock";
  store->lockFd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (store->lockFd_ < 0) {
    const int e = errno;
    if (!exists) return memoryOnly("cannot write in its folder (" + std::string(std::strerror(e)) + ")");
    return readOnly("its folder cannot be written (" + std::string(std::strerror(e)) + ")");
  }
  if (::flock(store->lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(store->lockFd_);
    store->lockFd_ = -1;
    if (e == EWOULDBLOCK) return readOnly("another game is using the data folder " + file.parent_path().string());
    return readOnly("cannot lock it (" + std::string(std::strerror(e)) + ")");
  }

  std::string why;
  OpenResult r = store->openFile(file, why);
  if (r == OpenResult::Damaged) {
    store->closeDb();
    store->values_.clear();
    std::string renameWhy;
    const fs::path aside = setAside(file, renameWhy);
    if (aside.empty()) return memoryOnly("damaged (" + why + ") and cannot be set aside (" + renameWhy + ")");
    Log::warning("progress store " + name + " is damaged (" + why + "); kept it as " + aside.string() +
                 " and started a fresh store");
    store->status_.setAsideAs = aside;
    ++store->statusChanges_;
    r = store->openFile(file, why);
  }
  if (r != OpenResult::Ok) {
    if (fs::is_regular_file(file, ec)) return readOnly("cannot be written (" + why + ")");
    return memoryOnly("cannot open (" + why + ")");
  }
  return store;
}

bool PrefStore::loadReadOnly(const fs::path& file, std::string& why) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;  // nothing stored yet: a blank profile is the truth
  // A WAL store in a folder we cannot write has no index to share: read it as it lies.
  for (const bool immutable : {false, true}) {
    closeDb();
    values_.clear();
    const std::string uri = "file:" + uriPath(file) + (immutable ? "?immutable=1" : "");
    int rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
      file_ = file;
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, 1000);
      bool fresh = false;
      rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
      OpenResult r = rc == SQLITE_OK ? checkFile(fresh, why) : fail(rc, why);
      if (r == OpenResult::Ok && !fresh) r = loadRows(why);
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
      if (r == OpenResult::Ok) {
        closeDb();
        file_ = file;
        return true;
      }
    } else {
      why = sqlError(db_, rc);
    }
  }
  closeDb();
  values_.clear();
  return false;
}

PrefStore::~PrefStore() {
  flush();
  // The player was told at the time; the log keeps what exactly was lost.
  if (dirtyCount_ > 0) {
    std::string keys;
    for (const auto& [key, v] : values_)
      if (v.dirty) keys += (keys.empty() ? "" : ", ") + jsonString(key);
    Log::error("progress store " + (file_.empty() ? std::string("(memory)") : file_.string()) + ": " +
               std::to_string(dirtyCount_) + " value(s) could not be saved (" + status_.why + "): " + keys);
  }
  closeDb();
  if (lockFd_ >= 0) ::close(lockFd_);
}

// The statement goes before its connection. SQLite wants a handle closed even after a failed open,
// and both calls accept null, so this may run at any stage and more than once.
void PrefStore::closeDb() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  file_.clear();
}

// Must directly follow the failed call, because the message belongs to the connection's latest
// call. The code decides whether open() sets the file aside or leaves it alone.
PrefStore::OpenResult PrefStore::fail(int rc, std::string& why) const {
  why = sqlError(db_, rc);
  return isDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
}

PrefStore::OpenResult PrefStore::openFile(const fs::path& file, std::string& why) {
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    why = sqlError(db_, rc);
    return OpenResult::Unusable;
  }
  file_ = file;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 1000);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    why = "the file is read-only";
    return OpenResult::Unusable;
  }

  // Judge the file before anything writes to it, so a damaged one is set aside as it was.
  bool fresh = false;
  rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, why);
  OpenResult r = checkFile(fresh, why);
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (r != OpenResult::Ok) return r;

    // WAL plus synchronous=NORMAL: a commit is one append, safe against a killed process, and
    // a power cut can drop the last commits but never tears the file. The browser's file
    // system has no shared memory for WAL's index; there a rollback journal keeps the file
    // whole, and the page copies the folder to IndexedDB after each flush.
#ifdef __EMSCRIPTEN__
  const std::string journal = "delete";
#else
  const std::string journal = "wal";
#endif
  {
    Stmt mode(db_, ("PRAGMA journal_mode = " + journal).c_str());
    if (!mode.ok()) return fail(mode.prepareCode(), why);
    rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return fail(rc, why);
    if (mode.text(0) != journal)
      Log::warning("progress store " + file.string() + ": no " + journal + " journal (" + mode.text(0) + ")");
  }
  rc = sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, why);

  // Creating the table or rewriting the version proves the file takes writes now, not at
  // the first flush, when it would be too late to set it aside.
  rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, why);
  rc = sqlite3_exec(db_, fresh ? kCreateSql : "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
  r = rc == SQLITE_OK ? loadRows(why) : fail(rc, why);
  if (r == OpenResult::Ok) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) r = fail(rc, why);
  }
  if (r != OpenResult::Ok) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    values_.clear();
    return r;
  }
  rc = sqlite3_prepare_v2(db_, kUpsertSql, -1, &upsert_, nullptr);
  if (rc != SQLITE_OK) return fail(rc, why);
  // Flushes run inside a frame: another holder of the lock costs a short stall and a retry
  // a second later, never a frozen second.
  sqlite3_busy_timeout(db_, 100);
  return OpenResult::Ok;
}

// Tells a new file, a store of ours and anything else apart without writing. `fresh` is set only
// when the file is empty; a wrong version or other columns count as damage.
PrefStore::OpenResult PrefStore::checkFile(bool& fresh, std::string& why) {
  auto damaged = [&](std::string msg) {
    why = std::move(msg);
    return OpenResult::Damaged;
  };
  {
    // The argument stops the check at the first problem, which is enough to judge the file. A
    // sound file yields the single row "ok".
    Stmt check(db_, "PRAGMA integrity_check(1)");
    if (!check.ok()) return fail(check.prepareCode(), why);
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc, why);
    if (check.text(0) != "ok") return damaged("integrity check: " + check.text(0));
  }
  int version = -1;
  int objects = -1;
  {
    Stmt v(db_, "SELECT (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)");
    if (!v.ok()) return fail(v.prepareCode(), why);
    const int rc = sqlite3_step(v.get());
    if (rc != SQLITE_ROW) return fail(rc, why);
    version = sqlite3_column_int(v.get(), 0);
    objects = sqlite3_column_int(v.get(), 1);
  }
  // Both conditions are needed: a database with version 0 that already has tables belongs to
  // something else and is refused as unknown version 0.
  fresh = version == 0 && objects == 0;
  if (fresh) return OpenResult::Ok;
  if (version != kSchemaVersion) return damaged("unknown schema version " + std::to_string(version));
  Stmt cols(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
  if (!cols.ok()) return fail(cols.prepareCode(), why);
  std::vector<std::pair<std::string, int>> found;
  int rc;
  while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) found.emplace_back(cols.text(0), sqlite3_column_int(cols.get(), 1));
  if (rc != SQLITE_DONE) return fail(rc, why);
  // The second number is the column's place in the primary key, 0 for none. A missing table gives
  // no rows, so it fails this comparison without a test of its own.
  const std::vector<std::pair<std::string, int>> expected{{"key", 1}, {"value", 0}};
  if (found != expected) return damaged("wrong schema: no table prefs (key, value)");
  return OpenResult::Ok;
}

PrefStore::OpenResult PrefStore::loadRows(std::string& why) {
  Stmt rows(db_, "SELECT \"key\", value FROM prefs");
  if (!rows.ok()) return fail(rows.prepareCode(), why);
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) {
      Log::warning("progress store " + file_.string() + ": skipping a row whose key is not text");
      continue;
    }
    Value v;
    switch (sqlite3_column_type(rows.get(), 1)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_column_int64(rows.get(), 1);
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
          v.intValue = static_cast<int>(n);
        } else {
          v.type = Entry::Type::Damaged;
          v.text = std::to_string(n);
        }
        break;
      }
      case SQLITE_TEXT:
        v.type = Entry::Type::String;
        v.text = rows.text(1);
        break;
      default: v.type = Entry::Type::Damaged; v.text = describeDamaged(rows, 1);
    }
    values_.insert_or_assign(rows.text(0), std::move(v));
  }
  return rc == SQLITE_DONE ? OpenResult::Ok : fail(rc, why);
}

// An empty clock means the steady clock, which markDirty(), tick() and flush() choose at each
// call.
void PrefStore::setClock(Clock clock) { clock_ = std::move(clock); }

void PrefStore::warnWrongKind(const std::string& key, Value& v, const char* wanted, const std::string& reading) {
  // Once per key: a value read every frame must not flood the log.
  if (v.warned) return;
  v.warned = true;
  std::string held;
  switch (v.type) {
    case Entry::Type::Int: held = "the int " + std::to_string(v.intValue); break;
    case Entry::Type::String: held = "the text " + jsonString(v.text.size() > 60 ? v.text.substr(0, 60) + "..." : v.text); break;
    case Entry::Type::Damaged: held = v.text; break;
  }
  Log::warning("progress store " + file_.string() + ": key " + jsonString(key) + " holds " + held + ", not " + wanted +
               "; reading " + reading);
}

int PrefStore::getInt(std::string_view key, int def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  Value& v = it->second;
  if (v.type == Entry::Type::Int) return v.intValue;
  warnWrongKind(it->first, v, "a 32-bit int", std::to_string(def));
  return def;
}

std::string PrefStore::getString(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  Value& v = it->second;
  if (v.type == Entry::Type::String) return v.text;
  warnWrongKind(it->first, v, "text", "\"\"");
  return {};
}

// Also true for a key whose value is damaged.
bool PrefStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// A string or damaged value is replaced, type included, and so always counts as a change.
void PrefStore::setInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), Value{}).first;
  } else if (it->second.type == Entry::Type::Int && it->second.intValue == value) {
    return;  // "Seconds" is rewritten every frame with mostly the same value
  }
  Value& v = it->second;
  v.type = Entry::Type::Int;
  v.intValue = value;
  v.text.clear();
  markDirty(v);
}

void PrefStore::setString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), Value{}).first;
  } else if (it->second.type == Entry::Type::String && it->second.text == value) {
    return;
  }
  Value& v = it->second;
  v.type = Entry::Type::String;
  v.intValue = 0;
  v.text.assign(value);
  markDirty(v);
}

// dirtyCount_ counts keys, not writes, so a key set ten times before a flush adds 1. The time is
// taken only when the count leaves 0: the delay runs from the oldest unsaved change, and a value
// that changes every frame cannot put the flush off forever.
void PrefStore::markDirty(Value& v) {
  v.warned = false;
  if (v.dirty) return;
  v.dirty = true;
  if (dirtyCount_++ == 0) oldestDirty_ = clock_ ? clock_() : std::chrono::steady_clock::now();
}

// Costs one comparison while nothing is dirty, so it can run every frame.
void PrefStore::tick() {
  if (dirtyCount_ == 0) return;
  const TimePoint now = clock_ ? clock_() : std::chrono::steady_clock::now();
  if (now - oldestDirty_ >= kFlushDelay) flush();
}

void PrefStore::flush() {
  if (dirtyCount_ == 0) return;
  // Opened without a file to write: the writes wait in memory, and the loss is logged at the end.
  if (!db_ && !status_.why.empty()) return;
  std::string why;
  if (writeDirty(why)) {
    for (auto& [key, v] : values_) v.dirty = false;
    dirtyCount_ = 0;
    ++flushes_;
    if (flushFailing_) {
      Log::info("progress store " + file_.string() + ": writing again");
      status_.why.clear();
    }
    flushFailing_ = false;
    return;
  }
  // Keep the keys dirty and retry a second later; say so once, not every second. What is on
  // disk stays as the last good flush left it: a failed transaction is rolled back whole.
  oldestDirty_ = clock_ ? clock_() : std::chrono::steady_clock::now();
  if (!flushFailing_) {
    Log::error("progress store " + file_.string() + ": cannot write (" + why + "); will retry");
    status_.why = "cannot write (" + why + ")";
    ++statusChanges_;
  }
  flushFailing_ = true;
}

bool PrefStore::writeDirty(std::string& why) {
  if (!db_) return true;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    why = sqlError(db_, rc);
    return false;
  }
  for (const auto& [key, v] : values_) {
    if (!v.dirty) continue;
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (v.type == Entry::Type::String)
      sqlite3_bind_text(upsert_, 2, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
    else sqlite3_bind_int(upsert_, 2, v.intValue);
    rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) break;
  }
  if (rc == SQLITE_DONE || rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  why = sqlError(db_, rc);
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// Returns copies, so later sets do not alter the list. For a damaged entry stringValue holds the
// description of what was found.
std::vector<PrefStore::Entry> PrefStore::entries() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, v] : values_) {
    Entry e;
    e.key = key;
    e.type = v.type;
    e.intValue = v.intValue;
    e.stringValue = v.text;
    out.push_back(std::move(e));
  }
  return out;
}

// Gives one line such as {"a": 1, "b": "x"}. A damaged value is written as null, which keeps its
// key visible.
std::string PrefStore::toJson() const {
  std::string out = "{";
  for (const auto& [key, v] : values_) {
    // Longer than the opening brace means that an entry came before, so a separator is due.
    if (out.size() > 1) out += ", ";
    out += jsonString(key);
    out += ": ";
    switch (v.type) {
      case Entry::Type::Int: out += std::to_string(v.intValue); break;
      case Entry::Type::String: out += jsonString(v.text); break;
      case Entry::Type::Damaged: out += "null"; break;
    }
  }
  return out + "}";
}

}  // namespace farm
