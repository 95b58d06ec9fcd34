/*
 * Exercises the SQLite-backed store through its getters and setters and, where a test must see or
 * damage the file itself, through sqlite3 and raw bytes. Each test has its own temporary folder,
 * and many open the same path again to prove that values came from disk. Two tests fork a child,
 * one to kill it while it writes and one to limit its file size, and the parent then examines what
 * is left. LogCapture and asideFiles separate a quiet opening from one that gave up the old file.
 */
#include "engine/platform/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "tests/engine/FileBytes.h"

namespace fs = std::filesystem;
using engine::KeyValueStore;
using enginetest::readBytes;
using enginetest::writeBytes;

namespace {

// Owns a new folder and deletes it with its contents at the end of the scope. Declare it before
// the stores that use it: they are then destroyed first and close their files before the folder
// goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kvstore-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Collects error messages while it lives and puts the previous sink back afterwards. The sink
// holds `this`, so the object must stay where it was built, and overlapping captures must end in
// reverse order.
struct LogCapture {
  std::vector<std::string> errors;
  engine::LogSink previous;
  LogCapture() {
    previous = engine::setLogSink([this](engine::LogLevel level, std::string_view, std::string_view text) {
      // Lower levels are dropped, so an empty list means no errors, not that nothing was logged.
      if (level == engine::LogLevel::Error) errors.emplace_back(text);
    });
  }
  ~LogCapture() { engine::setLogSink(std::move(previous)); }
};

std::vector<fs::path> asideFiles(const std::string& folder, const std::string& storeName) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // rfind from position 0 can match only at the start, which makes it a prefix test. Names with
    // "-wal" are left out so that a log lying beside a moved file is not counted as a second
    // store.
    if (name.rfind(storeName + ".corrupt-", 0) == 0 && name.find("-wal") == std::string::npos)
      found.push_back(entry.path());
  }
  return found;
}

TEST(KeyValueStore, AbsentKeysGiveTheirDefaults) {
  TempFolder folder;
  KeyValueStore store(folder.file("s.sqlite"));
  ASSERT_TRUE(store.isOpen());
  EXPECT_EQ(store.getInt("none", 100), 100);
  EXPECT_EQ(store.getBool("none", true), true);
  EXPECT_EQ(store.getFloat("none", 0.5f), 0.5f);
  EXPECT_EQ(store.getDouble("none", 500.0), 500.0);
  EXPECT_EQ(store.getString("none", "x"), "x");
  // Also shows that the reads above did not store their defaults.
  EXPECT_FALSE(store.has("none"));
}

TEST(KeyValueStore, EveryValueSurvivesReopeningBitForBit) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  const std::vector<int> ints = {0, -1, 1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  const std::vector<double> doubles = {0.1,
                                       500.25,
                                       -0.0,
                                       1e308,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::bit_cast<double>(0x7ff8dead0000beefULL),
                                       std::bit_cast<double>(0xfff0000000000001ULL)};
  // The two strings with an explicit length need it: without it the first would stop at its first
  // nul. Its 13 bytes are 8 letters, a nul, 3 letters and a nul.
  const std::vector<std::string> strings = {
      "",
      "héllo wörld 🎰 日本語",
      "it's a \"quoted\" text",
      "'); DROP TABLE entries; --",
      std::string("embedded\0nul\0", 13),
      std::string("\xff\xfe invalid \xc3", 12),
      std::string(100000, 'z'),
  };
  {
    // This store is destroyed at the end of the block, so the one opened below has to read
    // everything from the file.
    KeyValueStore store(path);
    for (size_t i = 0; i < ints.size(); ++i) ASSERT_TRUE(store.setInt("i" + std::to_string(i), ints[i]));
    for (size_t i = 0; i < doubles.size(); ++i) ASSERT_TRUE(store.setDouble("d" + std::to_string(i), doubles[i]));
    for (size_t i = 0; i < strings.size(); ++i) ASSERT_TRUE(store.setString("s" + std::to_string(i), strings[i]));
    ASSERT_TRUE(store.setBool("on", true));
    ASSERT_TRUE(store.setBool("off", false));
    ASSERT_TRUE(store.setFloat("vol", 0.3f));
    ASSERT_TRUE(store.setString("key with 'quote'", "v"));
  }
  KeyValueStore store(path);
  // The defaults 7, 7.0 and "?" are not among the stored values, so a lost entry cannot pass for a
  // kept one.
  for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store.getInt("i" + std::to_string(i), 7), ints[i]) << i;
  // Compares bits because == takes -0.0 for 0.0 and never matches a NaN; the two NaNs in the list
  // must keep their payload bits too.
  for (size_t i = 0; i < doubles.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(store.getDouble("d" + std::to_string(i), 7.0)),
              std::bit_cast<uint64_t>(doubles[i]))
        << i;
  for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(store.getString("s" + std::to_string(i), "?"), strings[i]) << i;
  EXPECT_TRUE(store.getBool("on", false));
  EXPECT_FALSE(store.getBool("off", true));
  EXPECT_EQ(store.getFloat("vol", 0.0f), 0.3f);
  EXPECT_EQ(store.getString("key with 'quote'"), "v");
}

TEST(KeyValueStore, NumbersConvertAndStringsStaySeparate) {
  TempFolder folder;
  KeyValueStore store(folder.file("s.sqlite"));
  store.setDouble("credits", 1234.75);
  store.setDouble("huge", 1e300);
  store.setDouble("nan", std::nan(""));
  store.setInt("count", 3);
  store.setBool("flag", true);
  store.setString("text", "42");

  // The fraction is cut off, not rounded: 1234.75 gives 1234.
  EXPECT_EQ(store.getInt("credits", 0), 1234);
  // A double beyond the range of int is held at the limit; a plain cast would be undefined.
  EXPECT_EQ(store.getInt("huge", 0), std::numeric_limits<int>::max());
  // NaN has no integer counterpart, so the caller's default comes back.
  EXPECT_EQ(store.getInt("nan", 9), 9);
  EXPECT_EQ(store.getDouble("count", 0), 3.0);
  EXPECT_EQ(store.getInt("flag", 0), 1);
  EXPECT_TRUE(store.getBool("count", false));
  // Texts are not parsed: "42" read as a number gives the default, and in the same way a number
  // does not read as a text.
  EXPECT_EQ(store.getInt("text", -1), -1);
  EXPECT_EQ(store.getString("count", "none"), "none");

  // A key holds one entry whatever its type, so this text replaces the 3 and the number getter
  // falls back to its default.
  store.setString("count", "now a text");
  EXPECT_EQ(store.getInt("count", -5), -5);
  EXPECT_EQ(store.getString("count"), "now a text");
}

// Rows another writer left that no getter can read: each gives every
// getter's default, yet the key is there, so a caller can report the damage.
TEST(KeyValueStore, AnUnreadableEntryGivesDefaultsButIsThere) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  KeyValueStore store(path);
  ASSERT_TRUE(store.setInt("seed", 1));
  sqlite3* db = nullptr;
  // A second connection adds the rows while the store is open, so the store has to find entries
  // written behind its back.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Even '12', which could be parsed, has to read as the default 7 below and not as 12.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO entries VALUES('int as text', 1, '12');"
                         "INSERT INTO entries VALUES('double as text', 3, 'lots');"
                         "INSERT INTO entries VALUES('bool as null', 2, NULL);"
                         "INSERT INTO entries VALUES('unknown kind', 9, 5);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  for (const char* key : {"int as text", "double as text", "bool as null", "unknown kind"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(store.has(key));
    EXPECT_EQ(store.getInt(key, 7), 7);
    EXPECT_EQ(store.getDouble(key, 2.5), 2.5);
    EXPECT_TRUE(store.getBool(key, true));
    EXPECT_EQ(store.getString(key, "x"), "x");
    // Both finds come back empty although has() is true; that combination is what tells damage
    // from an absent key.
    EXPECT_FALSE(store.findNumber(key));
    EXPECT_FALSE(store.findString(key));
  }
  EXPECT_FALSE(store.has("absent"));
}

TEST(KeyValueStore, EraseRemovesAndAbsentEraseSucceeds) {
  TempFolder folder;
  KeyValueStore store(folder.file("s.sqlite"));
  store.setString("pwd", "x");
  EXPECT_TRUE(store.has("pwd"));
  EXPECT_TRUE(store.erase("pwd"));
  EXPECT_FALSE(store.has("pwd"));
  // The result reports success, not whether there was something to remove.
  EXPECT_TRUE(store.erase("pwd"));
}

TEST(KeyValueStore, FileIsInWalModeAndFullySynced) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  KeyValueStore store(path);
  ASSERT_TRUE(store.setInt("a", 1));
  // Checked while the store is open, because SQLite normally removes the log when the last
  // connection closes.
  EXPECT_TRUE(fs::exists(path + "-wal"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  // WAL mode is recorded in the database file, so a fresh connection that never asked for it
  // reports it too.
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  // Has to follow the comparison, since the column text belongs to the statement, and precede the
  // close, which SQLite refuses while a statement is open.
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(KeyValueStore, TransactionCommitsAllOrNothing) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  KeyValueStore store(path);
  store.setInt("a", 1);

  // A false result undoes both kinds of change: the overwritten "a" returns to 1 and the new "b"
  // disappears.
  EXPECT_FALSE(store.transaction([&] {
    store.setInt("a", 2);
    store.setInt("b", 2);
    return false;
  }));
  EXPECT_EQ(store.getInt("a", 0), 1);
  EXPECT_FALSE(store.has("b"));

  EXPECT_FALSE(store.transaction([&] {
    store.setInt("a", 3);
    // The inner failure becomes the outer result, so the 3 already set outside the inner call is
    // undone as well.
    return store.transaction([&] { return false; });
  }));
  EXPECT_EQ(store.getInt("a", 0), 1);

  EXPECT_TRUE(store.transaction(
      [&] { return store.setInt("a", 4) && store.transaction([&] { return store.setString("b", "in"); }); }));
  // Reads through a second store, so the values must have been committed and not merely be visible
  // to the writer.
  KeyValueStore reopened(path);
  EXPECT_EQ(reopened.getInt("a", 0), 4);
  EXPECT_EQ(reopened.getString("b"), "in");
}

// The child stores values one by one and reports each set that returned; the
// parent kills it with SIGKILL at an arbitrary moment. Every reported value
// must be in the file afterwards.
TEST(KeyValueStore, ReturnedSetsSurviveKillNine) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    KeyValueStore store(path);
    for (int i = 0;; ++i) {
      // The index is reported only after all three sets of the round returned true, so each number
      // in the pipe vouches for three entries.
      bool ok = store.setInt("n" + std::to_string(i), i) && store.setDouble("d" + std::to_string(i), i + 0.125) &&
                store.setString("s" + std::to_string(i), "v" + std::to_string(i));
      // _exit ends the child at once, without running the test framework's code a second time in
      // the forked copy.
      if (!ok || write(channel[1], &i, sizeof i) != sizeof i) _exit(3);
    }
  }
  // The parent has to give up its own write end; otherwise the draining loop below would wait
  // forever instead of seeing the end of the pipe.
  close(channel[1]);
  // Waits for index 40, which means at least 41 finished rounds or 123 sets before the kill. If
  // the child gives up early, the pipe ends and the read fails the assertion instead of hanging.
  int last = -1;
  while (last < 40) ASSERT_EQ(read(channel[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Makes sure the child died from the signal and did not leave through its own _exit(3).
  ASSERT_TRUE(WIFSIGNALED(status));
  // Sets the child finished before it died but had not yet reported count too.
  while (read(channel[0], &last, sizeof last) == static_cast<ssize_t>(sizeof last)) {
  }
  close(channel[0]);

  LogCapture log;
  KeyValueStore store(path);
  for (int i = 0; i <= last; ++i) {
    ASSERT_EQ(store.getInt("n" + std::to_string(i), -1), i);
    ASSERT_EQ(store.getDouble("d" + std::to_string(i), -1), i + 0.125);
    ASSERT_EQ(store.getString("s" + std::to_string(i)), "v" + std::to_string(i));
  }
  // Opening after the kill must also be quiet: no error logged and no file given up.
  EXPECT_TRUE(log.errors.empty());
  EXPECT_TRUE(asideFiles(folder.path(), "s.sqlite").empty());
}

// A write the file system refuses (here: the file size limit, as a full disk
// would) returns false and leaves the earlier value and the file intact.
TEST(KeyValueStore, RefusedWriteFailsAndKeepsThePreviousValue) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  { KeyValueStore(path).setString("big", "before"); }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going over the size limit raises SIGXFSZ, which would end the process; once it is ignored,
    // the write fails with an error that the store can return.
    signal(SIGXFSZ, SIG_IGN);
    KeyValueStore store(path);
    std::error_code ignored;
    // The limit is the present size of the main file and holds for each file the child writes, the
    // log included. The value below has 4 << 20 = 4194304 bytes, so it cannot fit.
    rlimit limit{static_cast<rlim_t>(fs::file_size(path, ignored)), RLIM_INFINITY};
    // Set in the child only, so the parent can go on writing files of any size.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    bool refused = !store.setString("big", std::string(4 << 20, 'x'));
    bool kept = store.getString("big") == "before";
    // 0 means refused and kept, 1 that one of the two failed, and 2 above that the limit could not
    // be set.
    _exit(refused && kept ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  LogCapture log;
  KeyValueStore store(path);
  EXPECT_EQ(store.getString("big"), "before");
  EXPECT_TRUE(log.errors.empty());
  EXPECT_TRUE(asideFiles(folder.path(), "s.sqlite").empty());
}

// Returns the bytes of a healthy store file and leaves the path free again. The store is closed
// before the file is read, because closing the last connection moves the log's contents into the
// main file.
std::string validStoreBytes(const std::string& path, int entries) {
  {
    KeyValueStore store(path);
    store.transaction([&] {
      for (int i = 0; i < entries; ++i) store.setString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
      return true;
    });
  }
  std::string bytes = readBytes(path);
  fs::remove(path);
  return bytes;
}

// Makes a sound SQLite file whose table has the store's table name but other columns, so looking
// for the name alone would not expose it.
std::string foreignDatabaseBytes(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE entries(id INTEGER, note TEXT); INSERT INTO entries VALUES(1, 'x');", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  std::string bytes = readBytes(path);
  fs::remove(path);
  return bytes;
}

TEST(KeyValueStore, UnreadableFileIsMovedAsideAndStoreStartsEmpty) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  // 300 texts of 200 characters make 60000 bytes, enough to pass the size check below and leave
  // room for damage in the middle.
  std::string valid = validStoreBytes(path, 300);
  ASSERT_GT(valid.size(), 16384u);
  std::string damagedPage = valid;
  // Leaves the first 4096 bytes as they were, so the file header is still good and only content
  // further in is spoiled.
  for (size_t i = 4096; i < 8192; ++i) damagedPage[i] = static_cast<char>(i * 7);

  struct Case {
    const char* name;
    std::string bytes;
  };
  // The 40-byte case ends inside SQLite's 100-byte file header, the half-length one well after it.
  const std::vector<Case> cases = {
      {"garbage", std::string(5000, '\x5a')},           {"truncated header", valid.substr(0, 40)},
      {"truncated", valid.substr(0, valid.size() / 2)}, {"damaged page", damagedPage},
      {"foreign database", foreignDatabaseBytes(path)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path, c.bytes);
    {
      LogCapture log;
      KeyValueStore store(path);
      ASSERT_TRUE(store.isOpen());
      // "key1" was in the store that some of these files were cut from; nothing is salvaged, the
      // new store starts empty.
      EXPECT_FALSE(store.has("key1"));
      EXPECT_TRUE(store.setInt("fresh", 5));
      ASSERT_EQ(log.errors.size(), 1u);
      EXPECT_NE(log.errors[0].find("moved aside"), std::string::npos);
    }
    auto aside = asideFiles(folder.path(), "s.sqlite");
    ASSERT_EQ(aside.size(), 1u);
    // The old file must be kept byte for byte. EXPECT_TRUE avoids printing binary data on a
    // failure.
    EXPECT_TRUE(readBytes(aside[0].string()) == c.bytes);
    LogCapture log;
    // The replacement has to open like a normal store: value present, no second error.
    EXPECT_EQ(KeyValueStore(path).getInt("fresh", 0), 5);
    EXPECT_TRUE(log.errors.empty());
    // Clears the moved file too, since the next case expects to find exactly one.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry.path());
  }
}

// The log's frames carry checksums: a damaged log is ignored and the store
// reads what the main file holds.
TEST(KeyValueStore, DamagedWriteAheadLogIsIgnored) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  { KeyValueStore(path).setInt("kept", 5); }
  // Written after the first store has closed, so the 5 is already in the main file and does not
  // depend on the log.
  writeBytes(path + "-wal", std::string(10000, '\x77'));
  LogCapture log;
  KeyValueStore store(path);
  EXPECT_EQ(store.getInt("kept", 0), 5);
  EXPECT_TRUE(store.setInt("next", 6));
  EXPECT_EQ(KeyValueStore(path).getInt("next", 0), 6);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_TRUE(asideFiles(folder.path(), "s.sqlite").empty());
}

TEST(KeyValueStore, EmptyFileIsAnEmptyStore) {
  TempFolder folder;
  const std::string path = folder.file("s.sqlite");
  // To SQLite a file of zero length is a new database, so unlike the damaged files above it is
  // used in place.
  writeBytes(path, "");
  LogCapture log;
  KeyValueStore store(path);
  EXPECT_TRUE(store.setInt("a", 1));
  EXPECT_EQ(store.getInt("a", 0), 1);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_TRUE(asideFiles(folder.path(), "s.sqlite").empty());
}

TEST(KeyValueStore, UnopenablePathGivesDefaultsAndFailedSets) {
  TempFolder folder;
  LogCapture log;
  // The folders in between do not exist and the store does not create them.
  KeyValueStore store(folder.file("missing/sub/s.sqlite"));
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(store.getInt("a", 8), 8);
  EXPECT_FALSE(store.setInt("a", 1));
  // The callback would agree to commit, so the false comes from the store not being open.
  EXPECT_FALSE(store.transaction([] { return true; }));
  EXPECT_FALSE(log.errors.empty());
}

TEST(KeyValueStore, SharedStoreFollowsTheDataFolder) {
  TempFolder first, second;
  engine::setDataFolder(first.path());
  // shared() is asked again after each change of folder, and no reference is kept across one.
  ASSERT_TRUE(KeyValueStore::shared().setInt("where", 1));
  EXPECT_EQ(KeyValueStore::shared().path(), first.file(KeyValueStore::kFileName));
  engine::setDataFolder(second.path());
  EXPECT_FALSE(KeyValueStore::shared().has("where"));
  engine::setDataFolder(first.path());
  // Back in the first folder the earlier value is found again: each folder has its own store, and
  // switching away loses nothing.
  EXPECT_EQ(KeyValueStore::shared().getInt("where", 0), 1);
}

}  // namespace
