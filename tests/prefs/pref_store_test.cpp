// The progress store: persistence, flush timing, kills, damaged files and values, JSON dump.
#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "engine/core/log.h"

namespace farm {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh folder per test: ctest runs tests as parallel processes.
class TempDir {
 public:
  // mkdtemp creates the folder and replaces the six X's in place, so it needs a writable string.
  // Failure throws, because gtest's ASSERT macros return from the function and cannot be used in a
  // constructor.
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "farm-prefs-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  // The error_code overload keeps a failed removal from throwing; an exception leaving a
  // destructor would end the whole test process.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode keeps the bytes as they are, NULs included. A file that cannot be opened gives an
// empty string and no error.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Raw SQL against a store file, for the damage a game never writes.
void execSql(const fs::path& file, const std::string& sql) {
  // sqlite3_open creates a missing file, so this also builds a store file from nothing in a
  // freshly emptied folder. A failed ASSERT here returns from this helper only; the calling test
  // goes on with the failure recorded.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // The message is copied before sqlite3_free releases it, and the database is closed before the
  // final check, so a failing statement does not leave the file open or locked.
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

std::vector<fs::path> asideFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // A "-wal" journal lying beside a set-aside database is not counted, so one damaged store
    // gives one entry.
    if (name.find(".damaged-") != std::string::npos && name.find("-wal") == std::string::npos) out.push_back(e.path());
  }
  // Directory order is unspecified. Sorting also puts a plain dated name before the same name with
  // "-2" added, which the overwrite test relies on.
  std::sort(out.begin(), out.end());
  return out;
}

// <file>.damaged-YYYYMMDD-HHMMSS
bool isDatedAsideName(const std::string& name) {
  // The prefix is 24 characters and the stamp 15: eight digits, a dash and six digits. A good name
  // is therefore 39 long, with its dash at index 32. The digits are not checked to be a real date,
  // and a name with a counter such as "-2" is refused.
  const std::string prefix = "progress.sqlite.damaged-";
  if (name.size() != prefix.size() + 15 || name.rfind(prefix, 0) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const bool dash = i == prefix.size() + 8;
    // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
    if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// gtest builds a new fixture for each test, so folder and captured log start empty. Stores are
// locals of the test body and close before dir removes the folder.
class PrefStoreTest : public testing::Test {
 protected:
  void SetUp() override { Log::setQuiet(true); }
  void TearDown() override { Log::setQuiet(false); }
  fs::path file() const { return dir.path() / "progress.sqlite"; }

  TempDir dir;
  Log::Capture log;
};

TEST_F(PrefStoreTest, ValuesSurviveReopenWithAnyKeyBytes) {
  // Keys reach SQLite only as bound parameters, so none of these can change the SQL.
  const std::vector<std::string> keys = {
      "levels", "Gun Pass", "a'); DROP TABLE prefs; --", "\"quoted\"", "", std::string("nul\0key", 7), "ключ"};
  {
    // Nothing here calls save() or flush(): the values must reach the file when the store is
    // destroyed at the end of this block, before the reopen below.
    auto store = PrefStore::open(file());
    ASSERT_FALSE(store->inMemory());
    for (size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int>(i) * 7 - 3);
    store->setInt("min", INT_MIN);
    store->setInt("max", INT_MAX);
    store->setString("GunName", "Tractor");
    store->setString("blank", "");
    // The explicit length 9 keeps the NUL and the 0xff byte; without it the string would stop at
    // the NUL, after 7 characters.
    store->setString("odd", std::string("x'); --\0\xff", 9));
  }
  auto store = PrefStore::open(file());
  // The stored values run -3, 4, 11 up to 39, so none equals the fallback 99 and a lost key cannot
  // pass unnoticed.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store->getInt(keys[i], 99), static_cast<int>(i) * 7 - 3) << i;
  EXPECT_EQ(store->getInt("min"), INT_MIN);
  EXPECT_EQ(store->getInt("max"), INT_MAX);
  EXPECT_EQ(store->getString("GunName"), "Tractor");
  EXPECT_TRUE(store->hasKey("blank"));
  EXPECT_EQ(store->getString("blank"), "");
  EXPECT_EQ(store->getString("odd"), std::string("x'); --\0\xff", 9));
  EXPECT_FALSE(store->hasKey("Score"));
  // Seven keys from the list plus min, max, GunName, blank and odd make 12 entries. A key cut at
  // its NUL or merged with another would change the count or fail its own read.
  EXPECT_EQ(store->entries().size(), keys.size() + 5);
  // gtest evaluates the streamed part only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.messages().empty()) << log.messages().front();
}

TEST_F(PrefStoreTest, ReadingTheOtherTypeGivesTheReadersDefault) {
  // The same checks run on the store that made the writes and on one reopened from disk, so values
  // in memory and loaded values must behave alike.
  auto check = [](PrefStore& s) {
    EXPECT_EQ(s.getInt("GunName"), 0);
    // The second wrong read returns its own default, 5, but adds no warning: the expected list
    // below has just the first one, "reading 0".
    EXPECT_EQ(s.getInt("GunName", 5), 5);
    EXPECT_EQ(s.getString("levels"), "");
    EXPECT_EQ(s.getInt("levels", 5), 2);
    EXPECT_EQ(s.getInt("absent", -4), -4);
    EXPECT_EQ(s.getString("absent"), "");
    // The last write decides the type.
    EXPECT_EQ(s.getInt("flip", 9), 9);
    EXPECT_EQ(s.getString("flip"), "now text");
  };
  {
    auto store = PrefStore::open(file());
    store->setInt("levels", 2);
    store->setString("GunName", "Tractor");
    store->setInt("flip", 1);
    store->setString("flip", "now text");
    check(*store);
  }
  auto reopened = PrefStore::open(file());
  // Drops the warnings from the first check. The reopened store has to give its own, which shows
  // that what has been said is remembered per store object and not on disk.
  log.clear();
  check(*reopened);
  // Each wrong-kind read is said once per key, naming the key and what it held.
  const std::vector<std::string> expected = {
      "warning: progress store " + file().string() + ": key \"GunName\" holds the text \"Tractor\", not a 32-bit int; reading 0",
      "warning: progress store " + file().string() + ": key \"levels\" holds the int 2, not text; reading \"\"",
      "warning: progress store " + file().string() + ": key \"flip\" holds the text \"now text\", not a 32-bit int; reading 9",
  };
  // Compares the whole list, so order and count matter too: absent keys must log nothing, and no
  // key may appear twice.
  EXPECT_EQ(log.messages(), expected);
  // Writing the key the right kind ends the warning; a later wrong read warns again.
  reopened->setInt("GunName", 4);
  log.clear();
  EXPECT_EQ(reopened->getInt("GunName"), 4);
  EXPECT_TRUE(log.messages().empty());
  EXPECT_EQ(reopened->getString("GunName"), "");
  EXPECT_TRUE(log.hasMessage("key \"GunName\" holds the int 4, not text"));
}

TEST_F(PrefStoreTest, TickFlushesOnceTheOldestWriteIsOneSecondOld) {
  // The store's clock reads this variable by reference, so the test moves time by assigning to it.
  // It is declared before the store and therefore outlives it.
  PrefStore::TimePoint now{};
  auto store = PrefStore::open(file());
  store->setClock([&] { return now; });
  // Opens a second store on the file to see what has been flushed. nullopt tells a key that is not
  // on disk from one that holds 0.
  auto onDisk = [&](std::string_view key) {
    auto other = PrefStore::open(file());
    return other->hasKey(key) ? std::optional<int>(other->getInt(key)) : std::nullopt;
  };

  // One write a frame: rewriting keeps the first write's age, so the flush is not put off.
  int frame = 0;
  // 1000ms / 60 is whole milliseconds, 16, so the 59 steps end at 944 ms, short of a flush. The
  // value is 0 for frames 0 to 29 and 1 from frame 30, so it really changes at 480 ms.
  for (; frame < 60; ++frame) {
    store->setInt("Seconds", frame / 30);
    store->tick();
    if (frame < 59) now += 1000ms / 60;
  }
  // Age counts from the first write at 0: at 999 ms nothing is due, at 1000 ms it is. Were it
  // counted from the change at 480 ms, the flush would come at 1480 ms and the check below would
  // fail.
  now = PrefStore::TimePoint{} + 999ms;
  store->tick();
  EXPECT_EQ(onDisk("Seconds"), std::nullopt);
  EXPECT_EQ(store->getInt("Seconds"), 1) << "reads see writes at once";
  now = PrefStore::TimePoint{} + 1000ms;
  store->tick();
  EXPECT_EQ(onDisk("Seconds"), 1);
  EXPECT_EQ(store->dirtyCount(), 0u);

  // The same value again is no write at all.
  store->setInt("Seconds", 1);
  EXPECT_EQ(store->dirtyCount(), 0u);

  // save() and flush() do not wait.
  store->setInt("level", 4);
  store->save();
  EXPECT_EQ(onDisk("level"), 4);
  store->setInt("level", 5);
  store->flush();
  EXPECT_EQ(onDisk("level"), 5);
}

TEST_F(PrefStoreTest, FailedFlushKeepsTheWritesAndRetriesASecondLater) {
  PrefStore::TimePoint now{};
  auto store = PrefStore::open(file());
  store->setClock([&] { return now; });
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock without changing anything, so the store's own writes
  // fail until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);  // another instance

  store->setInt("Score", 1000);
  now += 1s;
  store->tick();
  EXPECT_EQ(store->dirtyCount(), 1u);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].rfind("error: progress store " + file().string() + ": cannot write", 0), 0u) << log.messages()[0];
  now += 500ms;
  store->tick();  // not yet: a retry waits a second
  // Replaces the waiting 1000. There is still one dirty key, and the value that finally lands must
  // be the newer 2000.
  store->setInt("Score", 2000);
  now += 500ms;
  store->tick();  // still locked: no second error
  EXPECT_EQ(log.messages().size(), 1u);

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The clock has now gone 1 s (failed), 1.5 s (too early), 2 s (failed again) and reaches 3 s,
  // where the retry succeeds.
  now += 1s;
  store->tick();
  EXPECT_EQ(store->dirtyCount(), 0u);
  EXPECT_TRUE(log.hasMessage("info: progress store " + file().string() + ": writing again"));
  EXPECT_EQ(PrefStore::open(file())->getInt("Score"), 2000);
}

// Killed at any moment, the store keeps every write it had flushed. The child says through a
// file what its last flush held, so the kill lands mid-play however loaded the machine is.
TEST_F(PrefStoreTest, AKilledProcessKeepsEveryFlushedWrite) {
  // Kept outside the store, so the parent can follow the child's progress without opening the
  // database the child is using.
  const fs::path said = dir.path() / "flushed";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The game's pattern: "Seconds" rewritten every frame, one string early on.
    auto store = PrefStore::open(file());
    store->setString("GunName", "Tractor");
    for (int frame = 1; frame < 100000; ++frame) {
      store->setInt("Seconds", frame);
      const bool wasDirty = store->dirtyCount() > 0;
      store->tick();
      // Dirty before tick() and clean after it means this tick flushed, so the number noted is a
      // frame known to be in the store.
      if (wasDirty && store->dirtyCount() == 0) {
        // The temporary stream closes at the end of this statement, so the number is written out
        // before the rename. The rename swaps the file in one step, and the parent cannot read
        // half a number.
        std::ofstream(dir.path() / "flushed.tmp") << frame;
        fs::rename(dir.path() / "flushed.tmp", said);
      }
      std::this_thread::sleep_for(16ms);
    }
    // _exit keeps the child from running the rest of the test program. The loop lasts about 1600 s
    // while the parent waits about 60 s, so getting here means the kill did not come.
    _exit(3);
  }
  // If the file does not exist yet, the read does nothing and n stays -1, which the loop below
  // takes as "no flush so far".
  auto lastSaid = [&] {
    int n = -1;
    std::ifstream(said) >> n;
    return n;
  };
  // Two flushes: the kill comes with writes both on disk and waiting in memory.
  int first = -1;
  // Waits for a first number, then until a different one appears. At most 6000 rounds of 10 ms,
  // about a minute, so a stuck child fails the test instead of hanging it.
  for (int i = 0; i < 6000 && (first < 0 || lastSaid() == first); ++i) {
    if (first < 0) first = lastSaid();
    std::this_thread::sleep_for(10ms);
  }
  // SIGKILL cannot be caught, so no destructor or final flush runs in the child.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited early with " << WEXITSTATUS(status);
  const int flushed = lastSaid();
  // If nothing was flushed both numbers are -1, and if one flush was seen they are equal; either
  // way the check fails and the test proves nothing.
  ASSERT_GT(flushed, first) << "the child never flushed twice";

  auto store = PrefStore::open(file());
  EXPECT_FALSE(store->inMemory());
  EXPECT_TRUE(log.messages().empty()) << log.messages().front();
  EXPECT_EQ(store->getString("GunName"), "Tractor");
  // Not equality: the child may have flushed once more before it could note the frame or before
  // the signal arrived.
  EXPECT_GE(store->getInt("Seconds", -1), flushed);
}

TEST_F(PrefStoreTest, DamagedFileIsSetAsideAndAFreshStoreStarts) {
  // The store closes when the lambda returns, so the file is complete before it is damaged. With
  // 300 keys of 40 characters the values alone take 12000 bytes, enough for several pages.
  auto validStore = [&](int keys) {
    auto s = PrefStore::open(file());
    for (int i = 0; i < keys; ++i) s->setString("key" + std::to_string(i), std::string(40, 'a' + i % 26));
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    // Text that the log message must contain as the reason.
    const char* why;
  };
  const std::vector<Case> cases = {
      {"not a database", [&] { writeBytes(file(), "levels=2\nScore=1000\n"); }, "not a database"},
      {"foreign schema", [&] { execSql(file(), "CREATE TABLE scores (name TEXT, points INT)"); }, "schema"},
      {"prefs table of another shape", [&] { execSql(file(), "CREATE TABLE prefs (k, v, extra); PRAGMA user_version = 1;"); },
       "wrong schema"},
      {"newer schema version",
       [&] {
         validStore(1);
         execSql(file(), "PRAGMA user_version = 7");
       },
       "schema version 7"},
      {"torn b-tree page",
       [&] {
         validStore(300);
         std::string bytes = readBytes(file());
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Page 1, with the file header and the schema, stays whole. The overwritten bytes 8 to
         // 599 of the second 4096-byte page hit its tree structure, so reading the header alone
         // would not show the damage.
         for (size_t i = 4096 + 8; i < 4096 + 600; ++i) bytes[i] = '\xff';
         writeBytes(file(), bytes);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before leaves a set-aside file and a fresh store behind; either would upset the
    // count of one below or the damage about to be done.
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    c.damage();
    // Taken after the damage and before open(), which moves the file away.
    const std::string before = readBytes(file());
    log.clear();

    auto store = PrefStore::open(file());
    ASSERT_FALSE(store->inMemory());
    const auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(isDatedAsideName(aside[0].filename().string())) << aside[0];
    // Compared with == inside EXPECT_TRUE, so a failure does not print whole binary files.
    EXPECT_TRUE(readBytes(aside[0]) == before) << "kept as it was";
    ASSERT_EQ(log.messages().size(), 1u);
    const std::string& msg = log.messages()[0];
    EXPECT_EQ(msg.rfind("warning: ", 0), 0u) << msg;
    EXPECT_NE(msg.find(file().string() + " is damaged"), std::string::npos) << msg;
    EXPECT_NE(msg.find(aside[0].string()), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.why), std::string::npos) << msg;
    EXPECT_EQ(store->status().setAsideAs, aside[0]) << "for the player's notice";

    EXPECT_TRUE(store->entries().empty());
    store->setInt("levels", 1);
    // Closes the store first, so the reopen reads what was written to disk and finds the folder
    // free.
    store.reset();
    EXPECT_EQ(PrefStore::open(file())->getInt("levels"), 1);
  }
}

TEST_F(PrefStoreTest, SetAsideNeverOverwritesAnEarlierOne) {
  // Damage twice within the same second: the second copy gets a counter.
  writeBytes(file(), "first");
  // The returned store is destroyed at the end of the statement, leaving a fresh file that the
  // next writeBytes replaces with new damage.
  PrefStore::open(file());
  const auto first = asideFiles(dir.path());
  ASSERT_EQ(first.size(), 1u);
  // The last 15 characters are the date and time, as no counter has been added yet.
  const std::string stamp = first[0].string().substr(first[0].string().size() - 15);
  writeBytes(file(), "second");
  PrefStore::open(file());
  const auto both = asideFiles(dir.path());
  ASSERT_EQ(both.size(), 2u);
  std::vector<std::string> contents{readBytes(both[0]), readBytes(both[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
  // The clock may pass into the next second between the two opens. The second copy then has its
  // own stamp and needs no counter, so the suffix is checked only when the stamps match.
  if (both[1].string().find(stamp) != std::string::npos) {
    EXPECT_EQ(both[1].string(), first[0].string() + "-2");
  }
}

TEST_F(PrefStoreTest, OutOfRangeStoredValueReadsAsDefaultWithOneWarning) {
  // Creates the prefs table and, as the temporary store goes at once, closes the file before the
  // raw SQL touches it.
  PrefStore::open(file())->setInt("levels", 3);
  // Four kinds of bad value: 2^40, one below INT_MIN, a fraction, and a blob.
  execSql(file(), "INSERT INTO prefs VALUES ('Score', 1099511627776), ('Seconds', -2147483649), ('tg', 0.5), ('tg1', x'00ff')");
  auto store = PrefStore::open(file());
  ASSERT_TRUE(asideFiles(dir.path()).empty()) << "a bad value is not a bad file";
  EXPECT_EQ(store->getInt("levels"), 3);
  EXPECT_EQ(store->getInt("Score", 1000), 1000);
  EXPECT_EQ(store->getInt("Score"), 0);
  EXPECT_EQ(store->getInt("Seconds", 7), 7);
  EXPECT_EQ(store->getInt("tg"), 0);
  EXPECT_EQ(store->getString("tg1"), "");
  EXPECT_TRUE(store->hasKey("Score"));
  EXPECT_EQ(store->getString("tg1"), "");
  // Six reads went wrong, two of Score, one of Seconds, one of tg and two of tg1, yet there are
  // four messages. hasKey() adds none, although it says true for a value that cannot be read.
  EXPECT_EQ(log.messages().size(), 4u) << "once per key, not per read";
  EXPECT_TRUE(log.hasMessage("key \"tg1\" holds a blob of 2 bytes, not text"));
  EXPECT_TRUE(log.hasMessage("warning: progress store " + file().string() + ": key \"Score\" holds 1099511627776"));
  EXPECT_TRUE(log.hasMessage("key \"Seconds\" holds -2147483649"));
  // Unreadable values become null, so the dump stays valid JSON and still names the key. Capitals
  // sort before small letters.
  EXPECT_EQ(store->toJson(), R"({"Score": null, "Seconds": null, "levels": 3, "tg": null, "tg1": null})");

  // Writing the key repairs it, on disk too.
  store->setInt("Score", 2000);
  store.reset();
  EXPECT_EQ(PrefStore::open(file())->getInt("Score"), 2000);
}

TEST_F(PrefStoreTest, UnusableLocationFallsBackToMemory) {
  writeBytes(dir.path() / "plain-file", "x");
  fs::create_directories(dir.path() / "folder-named-like-the-store");
  // The first path needs a folder beneath a plain file, the second a file where a folder stands.
  // Both fail for root too, which missing permissions would not.
  const std::vector<fs::path> places = {dir.path() / "plain-file" / "sub" / "progress.sqlite",
                                        dir.path() / "folder-named-like-the-store"};
  for (const fs::path& place : places) {
    SCOPED_TRACE(place);
    log.clear();
    auto store = PrefStore::open(place);
    EXPECT_TRUE(store->inMemory());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].rfind("error: progress store " + place.string() + ": ", 0), 0u) << log.messages()[0];
    EXPECT_NE(log.messages()[0].find("memory only"), std::string::npos);
    // Writes, ticks and saves must still work with no file behind the store, and the value must
    // read back in the same run.
    store->setInt("levels", 2);
    store->tick();
    store->save();
    EXPECT_EQ(store->getInt("levels"), 2);
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder-named-like-the-store")) << "not set aside";
  EXPECT_TRUE(asideFiles(dir.path()).empty());
}

// A small tmpfs of our own: the only way to make a disk full or read-only under a test that
// runs as root. Where mounting is refused the tests that need it skip, saying why.
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at);
    // The error is kept as text instead of thrown, so a test can ask refused() and skip.
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
      refused_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "); run the tests as root";
  }
  ~SmallDisk() {
    // Unmounts only what was mounted. MNT_DETACH works even while files on the disk are open. This
    // runs before the fixture removes its folder, since the disk is a local of the test body.
    if (refused_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  const std::string& refused() const { return refused_; }
  // Linux refuses this remount while a file on the disk is open for writing, so close the store
  // before calling it.
  bool makeReadOnly() { return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Fills what is left of the disk; removing the file frees it again.
  void fill(const fs::path& filler) {
    std::ofstream out(filler, std::ios::binary);
    // Flushing after each block makes a full disk show up at once: the failed flush marks the
    // stream bad, and the next write ends the loop.
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) out.flush();
  }

 private:
  fs::path at_;
  std::string refused_;
};

// What another reader sees of a store file, straight through SQLite.
// `asLies`: on a read-only disk, where there is no index of the journal to share.
std::optional<int> storedInt(const fs::path& file, const std::string& key, bool asLies = false) {
  sqlite3* db = nullptr;
  std::optional<int> out;
  // immutable=1 makes SQLite read the file without locks or journal files, so it suits a file that
  // nothing is changing, not one with a live store.
  const std::string uri = "file:" + file.string() + (asLies ? "?immutable=1" : "");
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE \"key\" = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_STATIC);
      // No row, no table or no file leaves the result at nullopt. SQLite converts other types to
      // int here, so use this for keys known to hold one.
      if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int(st, 0);
    }
    // The statement must go first: sqlite3_close refuses to close a connection that still has one.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// A read-only data folder: the stored progress is played with, the player is told it is not
// saved, and what could not be written is logged at the end.
TEST_F(PrefStoreTest, AReadOnlyFolderIsReadAndPlayedWith) {
  SmallDisk disk(dir.path() / "disk", "1m");
  if (!disk.refused().empty()) GTEST_SKIP() << disk.refused();
  const fs::path store = dir.path() / "disk" / "progress.sqlite";
  {
    auto s = PrefStore::open(store);
    s->setInt("levels", 5);
    s->setInt("Score", 3000);
    s->setString("GunName", "Tractor");
  }
  // The store above has closed by now, so its three values are in the file and no open file blocks
  // the remount.
  ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
  log.clear();
  {
    auto s = PrefStore::open(store);
    EXPECT_TRUE(s->status().readOnly);
    EXPECT_NE(s->status().why.find("Read-only file system"), std::string::npos) << s->status().why;
    EXPECT_EQ(s->statusChanges(), 1);
    EXPECT_EQ(s->getInt("levels"), 5) << "the progress on disk, not a blank profile";
    EXPECT_EQ(s->getInt("Score"), 3000);
    EXPECT_EQ(s->getString("GunName"), "Tractor");
    s->setInt("Score", 4000);
    s->flush();
    EXPECT_EQ(s->getInt("Score"), 4000) << "this run plays on with what it earns";
    // Still the one message from opening: neither the write nor the flush that could not reach the
    // disk added another.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].rfind("error: progress store " + store.string() + ": ", 0), 0u) << log.messages()[0];
  }
  // Logged as the store was destroyed. One value, because Score alone was changed in this run;
  // levels and GunName still match the disk.
  EXPECT_TRUE(log.hasMessage("progress store " + store.string() + ": 1 value(s) could not be saved")) << log.messages().back();
  EXPECT_TRUE(log.hasMessage(": \"Score\"")) << log.messages().back();
  EXPECT_EQ(storedInt(store, "Score", true), 3000);
}

// A full disk mid-game: the store keeps retrying, says so once, damages nothing on disk, and
// writes everything once there is room again.
TEST_F(PrefStoreTest, AFullDiskIsRetriedAndDamagesNothing) {
  SmallDisk disk(dir.path() / "disk", "2m");
  if (!disk.refused().empty()) GTEST_SKIP() << disk.refused();
  const fs::path store = dir.path() / "disk" / "progress.sqlite";
  PrefStore::TimePoint now{};
  auto s = PrefStore::open(store);
  s->setClock([&] { return now; });
  // Flushed while there is room, so there is a known good value to find after the failed flush.
  s->setInt("Score", 3000);
  s->flush();
  ASSERT_EQ(s->dirtyCount(), 0u);
  disk.fill(dir.path() / "disk" / "filler");
  log.clear();

  s->setInt("Score", 4000);
  s->setString("big", std::string(200000, 'b'));
  s->flush();
  // Both keys stay dirty, and the disk still holds 3000 below: the flush lands as a whole or not
  // at all.
  EXPECT_EQ(s->dirtyCount(), 2u);
  EXPECT_NE(s->status().why.find("full"), std::string::npos) << s->status().why;
  const int told = s->statusChanges();
  // Three retries, at 1, 2 and 3 s, all on a full disk. None may add a log line or a status
  // change.
  for (int i = 0; i < 3; ++i) {
    now += 1s;
    s->tick();
  }
  EXPECT_EQ(s->dirtyCount(), 2u);
  EXPECT_EQ(s->statusChanges(), told) << "told once";
  EXPECT_EQ(log.messages().size(), 1u) << "logged once";
  EXPECT_EQ(storedInt(store, "Score"), 3000) << "the last good flush, whole";

  fs::remove(dir.path() / "disk" / "filler");
  // The last try was at 3 s, so the next is due at 4 s, now with the filler gone.
  now += 1s;
  s->tick();
  EXPECT_EQ(s->dirtyCount(), 0u);
  EXPECT_TRUE(s->status().why.empty());
  EXPECT_EQ(storedInt(store, "Score"), 4000);
}

// The first game on a folder holds it; a second plays read-only and never overwrites the
// first one's progress.
TEST_F(PrefStoreTest, ASecondGameOnTheFolderPlaysReadOnly) {
  auto first = PrefStore::open(file());
  first->setInt("Score", 5000);
  first->flush();
  log.clear();
  {
    // Both stores live in one process here, so the hold must tell apart two stores and not just
    // two processes.
    auto second = PrefStore::open(file());
    EXPECT_TRUE(second->status().readOnly);
    EXPECT_NE(second->status().why.find("another game is using the data folder " + dir.path().string()), std::string::npos)
        << second->status().why;
    EXPECT_EQ(second->getInt("Score"), 5000);
    second->setInt("Score", 100);
    second->flush();
    // Written while the second store still has its 100 waiting. The second closes after this, so
    // if closing wrote that value, 6000 would be lost.
    first->setInt("Score", 6000);
    first->flush();
  }
  EXPECT_TRUE(log.hasMessage("could not be saved"));
  EXPECT_EQ(storedInt(file(), "Score"), 6000);
  EXPECT_TRUE(first->status().why.empty());
  first.reset();
  // Once the first game has gone, the folder is free again.
  EXPECT_FALSE(PrefStore::open(file())->status().readOnly);
}

TEST_F(PrefStoreTest, OpenCreatesMissingFolders) {
  const fs::path nested = dir.path() / "a" / "b" / "progress.sqlite";
  PrefStore::open(nested)->setInt("levels", 1);
  EXPECT_EQ(PrefStore::open(nested)->getInt("levels"), 1);
  EXPECT_TRUE(log.messages().empty());
}

TEST_F(PrefStoreTest, ToJsonSortsKeysAndEscapes) {
  auto store = PrefStore::openInMemory();
  EXPECT_EQ(store->toJson(), "{}");
  store->setInt("levels", 2);
  store->setString("GunName", "Tractor");
  store->setInt("Seconds", -1);
  store->setString("esc", "q\" b\\ n\n t\t c\x01");
  store->setString("utf8", "ключ");
  store->setString("bad", "\xff");
  // Keys come in byte order, GunName and Seconds before bad. The invalid byte becomes U+FFFD,
  // while valid UTF-8 passes through unescaped. The literal is in pieces because a raw string
  // would not read the \x escapes.
  EXPECT_EQ(store->toJson(),
            R"({"GunName": "Tractor", "Seconds": -1, "bad": ")"
            "\xEF\xBF\xBD"  // U+FFFD
            R"(", "esc": "q\" b\\ n\n t\t c\u0001", )"
            "\"levels\": 2, \"utf8\": \"ключ\"}");
}

TEST(PrefStoreDataDir, FollowsXdgDataHomeThenHome) {
  struct Env {
    const char* name;
    std::optional<std::string> saved;
    explicit Env(const char* n) : name(n) {
      // Copied at once, since a later setenv may invalidate the pointer. An unset variable stays
      // nullopt, so the destructor unsets it again instead of leaving it empty.
      if (const char* v = std::getenv(n)) saved = v;
    }
    ~Env() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
  } xdg("XDG_DATA_HOME"), home("HOME");

  setenv("HOME", "/home/player", 1);
  struct Case {
    const char* xdg;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/xdg", "/data/xdg/farm"},
      {nullptr, "/home/player/.local/share/farm"},
      {"", "/home/player/.local/share/farm"},
      {"relative/dir", "/home/player/.local/share/farm"},  // the XDG rules ignore relative paths
  };
  for (const Case& c : cases) {
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultDataDir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  EXPECT_EQ(prefsFile("/d"), fs::path("/d/progress.sqlite"));
}

// The store fuzzer starts from these: each says by its name whether it is a store to open or
// damage to set aside, and each does what it says.
TEST(PrefStoreSeeds, EachSeedOpensOrIsSetAsideAsItsNameSays) {
  Log::setQuiet(true);
  const fs::path seeds = fs::path(FARM_SOURCE_DIR) / "fuzz/seeds/prefs";
  const std::map<std::string, bool> opens = {{"valid", true},
                                             {"empty_v1", true},
                                             {"long_value", true},
                                             {"odd_values", true},
                                             {"fresh", true},
                                             {"wal_mode", true},
                                             {"newer_version", false},
                                             {"unversioned", false},
                                             {"foreign_schema", false},
                                             {"other_shape", false},
                                             {"torn_page", false},
                                             {"not_a_database", false},
                                             {"truncated", false},
                                             // Found by the fuzzer: a header whose sizes SQLite reports as "out of memory",
                                             // and a record whose length it reports as "string or blob too big".
                                             {"absurd_header", false},
                                             {"oversized_record", false}};
  for (const auto& [name, open] : opens) {
    SCOPED_TRACE(name);
    TempDir dir;
    const fs::path file = dir.path() / "progress.sqlite";
    ASSERT_TRUE(fs::exists(seeds / (name + ".sqlite")));
    // Works on a copy, so opening and setting aside leave the seed itself untouched.
    fs::copy_file(seeds / (name + ".sqlite"), file);
    Log::Capture log;
    auto store = PrefStore::open(file);
    ASSERT_FALSE(store->inMemory());
    // The bool in the map is true for a seed that must open, and then nothing may have been set
    // aside. A damaged seed must still end in a store on disk, not in memory.
    EXPECT_EQ(asideFiles(dir.path()).empty(), open);
    if (name == "valid" || name == "wal_mode") {
      EXPECT_EQ(store->getInt("levels"), 4);
      EXPECT_EQ(store->getString("GunName"), "Tractor");
    }
  }
  Log::setQuiet(false);
}

// Mutated copies of a valid store file: every open either works (and writes) or sets the
// file aside, and nothing trips the sanitizers.
TEST(PrefStoreFuzz, MutatedFilesOpenOrAreSetAside) {
  Log::setQuiet(true);
  TempDir dir;
  const fs::path file = dir.path() / "progress.sqlite";
  {
    auto s = PrefStore::open(file);
    s->setInt("levels", 4);
    s->setInt("Score", 3000);
    s->setInt("Seconds", -1);
    s->setString("GunName", "Tractor");
    // Longer than a 4096-byte page, so the mutations can also hit the chain of pages that holds
    // the rest of a long value.
    s->setString("long", std::string(6000, 'L'));  // overflow pages
    for (int i = 0; i < 40; ++i) s->setInt("Car" + std::to_string(i), i);
  }
  const std::string valid = readBytes(file);
  ASSERT_GT(valid.size(), 4096u);

  // A fixed seed gives the same mutations in the same order on each run, so a failing iteration
  // number can be repeated. How many iterations run depends on the machine's speed.
  std::mt19937 rng(1234567);
  // n must not be 0. Cutting the file can leave it empty, which is why the mutation loop stops
  // once bytes is empty.
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  int opened = 0, setAside = 0;
  // At least 100 iterations however slow the machine, then more until two seconds are up or 5000
  // are done.
  for (int iter = 0; iter < 100 || (iter < 5000 && std::chrono::steady_clock::now() < deadline); ++iter) {
    std::string bytes = valid;
    for (size_t m = 0, count = 1 + pick(4); m < count && !bytes.empty(); ++m) {
      switch (pick(5)) {
        case 0: bytes[pick(bytes.size())] ^= static_cast<char>(1u << pick(8)); break;
        case 1: bytes[pick(std::min<size_t>(100, bytes.size()))] = static_cast<char>(rng()); break;  // header
        case 2: {
          const char interesting[] = {0, 1, 0x7f, static_cast<char>(0x80), static_cast<char>(0xff)};
          bytes[pick(bytes.size())] = interesting[pick(5)];
          break;
        }
        case 3: {
          const size_t at = pick(bytes.size());
          // Overwrites a run of 1 to 32 bytes, cut off at the end of the file.
          for (size_t i = at, end = std::min(bytes.size(), at + 1 + pick(32)); i < end; ++i) bytes[i] = static_cast<char>(rng());
          break;
        }
        case 4: bytes.resize(pick(bytes.size())); break;
      }
    }
    // Set-aside files from earlier iterations would otherwise add up and break the count of 0 or 1
    // below.
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    writeBytes(file, bytes);

    SCOPED_TRACE("iteration " + std::to_string(iter));
    Log::Capture log;
    auto store = PrefStore::open(file);
    ASSERT_FALSE(store->inMemory()) << log.messages().back();
    const bool wasDamaged = log.hasMessage(file.string() + " is damaged");
    // The log and the folder must agree: a damage message goes with exactly one set-aside file,
    // and no message with none.
    ASSERT_EQ(asideFiles(dir.path()).size(), wasDamaged ? 1u : 0u);
    (wasDamaged ? setAside : opened)++;
    // Each key is read as both types, so values the mutation has changed go through the wrong-kind
    // path too. No result is compared; the reads just have to finish.
    for (const auto& e : store->entries()) {
      store->getInt(e.key);
      store->getString(e.key);
    }
    store->toJson();
    store->setInt("fuzz", iter);
    store->flush();
    ASSERT_EQ(store->dirtyCount(), 0u) << log.messages().back();
    store.reset();
    // What was opened and written must read back cleanly.
    log.clear();
    // The default -1 cannot equal an iteration number, so a lost write fails here.
    EXPECT_EQ(PrefStore::open(file)->getInt("fuzz", -1), iter);
    ASSERT_FALSE(log.hasMessage("is damaged")) << log.messages().back();
  }
  Log::setQuiet(false);
  RecordProperty("opened", opened);
  RecordProperty("set_aside", setAside);
  // If all files opened, or all were set aside, half of the behaviour would have gone untested.
  EXPECT_GT(opened, 0);
  EXPECT_GT(setAside, 0);
}

}  // namespace
}  // namespace farm
