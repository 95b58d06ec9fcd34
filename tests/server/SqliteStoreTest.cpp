// The store suite over the SQLite backend, plus what only a file can show.
#include "StoreSuite.h"
#include "server/store/SqliteStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace ornaly::testing {
namespace {

std::unique_ptr<store::Store> openSqlite(const std::string& dir) { return store::openSqliteStore(dir + "/ornaly.db"); }

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreSuite, ::testing::Values(StoreBackend{"Sqlite", &openSqlite, &openSqlite}),
                         backendName);

TEST(SqliteStore, ANonDatabaseFileIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir.file("ornaly.db");
  {
    std::ofstream junk(path, std::ios::binary);
    junk << std::string(8192, 'z');
  }
  EXPECT_FALSE(store::openSqliteStore(path));
  std::ifstream kept(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string(8192, 'z')) << "a refused file is left untouched";
}

// The tables a store of the first release holds, with one account that has
// coins, an audit row and a linked backup.
constexpr const char* kFirstReleaseStore = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE devices(id INTEGER PRIMARY KEY, game TEXT NOT NULL, key_hash TEXT NOT NULL UNIQUE,
  alias TEXT NOT NULL UNIQUE, created INTEGER NOT NULL);
CREATE TABLE scores(device INTEGER PRIMARY KEY REFERENCES devices(id), name TEXT NOT NULL, city TEXT NOT NULL,
  country TEXT NOT NULL, score REAL NOT NULL, posted INTEGER NOT NULL, data TEXT NOT NULL DEFAULT '');
CREATE TABLE accounts(id INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE COLLATE NOCASE, pass_hash TEXT NOT NULL,
  email TEXT NOT NULL, name TEXT NOT NULL, city TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '',
  alias TEXT NOT NULL UNIQUE, coins INTEGER NOT NULL DEFAULT 0 CHECK(coins >= 0), created INTEGER NOT NULL);
CREATE TABLE account_backups(account INTEGER NOT NULL REFERENCES accounts(id), game TEXT NOT NULL,
  device INTEGER NOT NULL REFERENCES devices(id), PRIMARY KEY(account, game));
CREATE TABLE coin_audit(id INTEGER PRIMARY KEY, account INTEGER NOT NULL REFERENCES accounts(id),
  delta INTEGER NOT NULL, balance_after INTEGER NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL);
INSERT INTO meta VALUES('schema', '1');
INSERT INTO devices VALUES(1, 'orvane', 'k', 'a', 1);
INSERT INTO scores VALUES(1, 'Ann', 'Oslo', 'NO', 500, 2, 'QUJD');
INSERT INTO accounts(id, uid, pass_hash, email, name, alias, coins, created) VALUES(1, 'ann', 'h', 'a@b.c', 'Ann', 'p1', 7, 1);
INSERT INTO account_backups VALUES(1, 'orvane', 1);
INSERT INTO coin_audit VALUES(1, 1, 7, 7, 'cashout', 3);
)sql";

TEST(SqliteStore, AStoreOfTheFirstReleaseIsUpgradedInPlace) {
  TempDir dir;
  const std::string path = dir.file("ornaly.db");
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, kFirstReleaseStore, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  auto db = store::openSqliteStore(path);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->findAccount(1).value_or(store::Account{}).coins, 7);
  EXPECT_EQ(db->accountBackup(1, "orvane").value_or(""), "QUJD");
  auto audit = db->coinAudit(1);
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0].opid, "");
  const std::string opid(32, 'f');
  EXPECT_EQ(db->changeCoins(1, coinOp(2, 4, opid)).balance, 9);
  EXPECT_TRUE(db->changeCoins(1, coinOp(2, 5, opid)).replayed);
  EXPECT_EQ(db->unusualAccounts(0, 1000, 1).size(), 1u) << "the linked device is counted";
  db.reset();
  EXPECT_TRUE(store::openSqliteStore(path)) << "an upgraded store opens again";
}

TEST(SqliteStore, AStoreOfANewerServerIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir.file("ornaly.db");
  ASSERT_TRUE(store::openSqliteStore(path));
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE meta SET value = '999' WHERE key = 'schema'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  EXPECT_FALSE(store::openSqliteStore(path));
}

TEST(SqliteStore, ReadsGoOnWhileAWriteWaits) {
  TempDir dir;
  const std::string path = dir.file("ornaly.db");
  auto db = store::openSqliteStore(path);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->addDevice("orvane", "k0", "a0", 1));
  // Another process holds the database's write lock: the store's next write
  // waits for it, holding the store's own lock meanwhile.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    db->addDevice("orvane", "k1", "a1", 2);
    written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A read needs neither lock (WAL readers read beside the writer).
  EXPECT_TRUE(db->findDevice("k0"));
  EXPECT_FALSE(written.load()) << "the read was answered while the write still waited";
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  writer.join();
  EXPECT_TRUE(db->findDevice("k1"));
}

TEST(SqliteStore, AMissingFolderIsAClearFailure) {
  TempDir dir;
  EXPECT_FALSE(store::openSqliteStore(dir.file("no/such/folder/ornaly.db")));
}

}  // namespace
}  // namespace ornaly::testing
