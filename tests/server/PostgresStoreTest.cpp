// The store suite over the PostgreSQL backend, on a private server, plus what
// only a database server can show: migrations, several instances, a lost
// connection.
#include "StoreSuite.h"
#include "server/store/PostgresSchema.h"
#include "server/store/PostgresStore.h"
#include "tests/server/support/PostgresServer.h"

#include <map>
#include <pqxx/pqxx>
#include <string>
#include <thread>

namespace ornaly::testing {
namespace {

// One server is shared by the suite and the PostgresStore fixture. Tests that kill or restart a
// server create their own PostgresServer, as doing that here would break the others.
PostgresServer& server() { return *PostgresServer::shared(); }

// Each test's folder stands for one database of its own on the shared server.
std::map<std::string, std::string>& databaseOf() {
  // The suite takes plain function pointers, which can't carry state, so the folder-to-database
  // mapping lives in a static that openPostgres fills and reopenPostgres reads.
  static std::map<std::string, std::string> databases;
  return databases;
}

// Each call makes a new database and replaces the folder's entry, so opening the same folder twice
// does not lead back to the first data; reopenPostgres does that. A null result tells the caller
// that no store could be opened.
std::unique_ptr<store::Store> openPostgres(const std::string& dir) {
  if (!server().running()) {
    ADD_FAILURE() << server().failure();
    return nullptr;
  }
  const std::string database = server().freshDatabase();
  if (database.empty()) return nullptr;
  databaseOf()[dir] = database;
  return store::openPostgresStore({server().conninfo(database), 4});
}

std::unique_ptr<store::Store> reopenPostgres(const std::string& dir) {
  // openPostgres must have run for `dir` first: operator[] would otherwise insert an empty
  // database name and connect with that.
  return store::openPostgresStore({server().conninfo(databaseOf()[dir]), 4});
}

std::string postgresUnavailable() { return server().missing(); }

INSTANTIATE_TEST_SUITE_P(Postgres, StoreSuite,
                         ::testing::Values(StoreBackend{"Postgres", &openPostgres, &reopenPostgres,
                                                        &postgresUnavailable}),
                         backendName);

class PostgresStore : public ::testing::Test {
 protected:
  // A machine without PostgreSQL skips the test, while a server that is present but did not start
  // fails it. The order matters, since asking for running() first would turn every skip into a
  // failure.
  void SetUp() override {
    if (!server().missing().empty()) GTEST_SKIP() << server().missing();
    ASSERT_TRUE(server().running()) << server().failure();
    database_ = server().freshDatabase();
    ASSERT_FALSE(database_.empty());
  }
  std::string conninfo() const { return server().conninfo(database_); }
  std::string database_;
};

TEST_F(PostgresStore, MigrationsRunOnceEvenWhenInstancesStartTogether) {
  // The vector gets its full size before any thread starts, so each thread writes to its own slot
  // and the captured references stay valid. The slots are read only after all joins.
  std::vector<std::unique_ptr<store::Store>> stores(4);
  std::vector<std::thread> starters;
  for (auto& s : stores) starters.emplace_back([&s, this] { s = store::openPostgresStore({conninfo(), 2}); });
  for (auto& t : starters) t.join();
  for (const auto& s : stores) ASSERT_TRUE(s);
  pqxx::connection connection(conninfo());
  pqxx::work t(connection);
  // The table holds one row per migration. Four instances started together must leave as many rows
  // as one instance would, so a step recorded twice would show up here as a higher count.
  EXPECT_EQ(t.exec("SELECT COUNT(*) FROM schema_migrations")[0][0].as<int>(), store::postgresSchemaVersion());
  // What one instance writes, another reads.
  auto device = stores[0]->addDevice("orvane", "key", "alias", 1);
  ASSERT_TRUE(device);
  EXPECT_EQ(stores[3]->findDevice("key").value_or(store::Device{}).id, *device);
}

TEST_F(PostgresStore, ASchemaNewerThanTheServerIsRefusedAndLeftAlone) {
  // This first open only creates the schema; the temporary store is destroyed at the end of the
  // statement.
  ASSERT_TRUE(store::openPostgresStore({conninfo(), 1}));
  {
    // The rows are written over a plain connection, behind the store's back. Version 999 plays the
    // newer schema, and the device is a witness that the refused open neither dropped nor rebuilt
    // the tables. Without the commit both rows would be rolled back.
    pqxx::connection connection(conninfo());
    pqxx::work t(connection);
    t.exec("INSERT INTO schema_migrations(version, applied) VALUES(999, 0)");
    t.exec("INSERT INTO devices(game, key_hash, alias, created) VALUES('orvane', 'k', 'a', 1)");
    t.commit();
  }
  EXPECT_FALSE(store::openPostgresStore({conninfo(), 1}));
  pqxx::connection connection(conninfo());
  pqxx::work t(connection);
  EXPECT_EQ(t.exec("SELECT COUNT(*) FROM devices")[0][0].as<int>(), 1);
}

TEST_F(PostgresStore, AnUnreachableServerIsAClearFailure) {
  // Two failures are covered: a running server without that database, and no server at all. In the
  // second, connect_timeout=1 keeps the attempt short.
  EXPECT_FALSE(store::openPostgresStore({server().conninfo("no_such_database"), 1}));
  EXPECT_FALSE(store::openPostgresStore({"host=/nonexistent port=1 user=ornaly connect_timeout=1", 1}));
}

TEST_F(PostgresStore, ConcurrentCoinChangesNeverLoseOrOverdraw) {
  auto db = store::openPostgresStore({conninfo(), 8});
  ASSERT_TRUE(db);
  auto account = db->createAccount({"ann", "h", "a@example.org", "Ann", "p1", 1});
  ASSERT_TRUE(account);
  ASSERT_EQ(db->changeCoins(*account, coinOp(50, 1)).outcome, store::CoinOutcome::ok);
  // 8 threads each take 1 coin 10 times: 80 attempts on 50 coins.
  std::atomic<int> taken{0};
  // The threads only count their successes in an atomic; the checks wait until all have joined. Of
  // the 80 attempts 50 must succeed and 30 must be turned down, whatever the interleaving.
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 10; ++n)
        if (db->changeCoins(*account, coinOp(-1, 2)).outcome == store::CoinOutcome::ok) ++taken;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(taken, 50);
  EXPECT_EQ(db->findAccount(*account)->coins, 0);
  // 51 entries are the opening grant of 50 coins plus 50 single takes; the 30 refused takes leave
  // no entry.
  EXPECT_EQ(db->coinAudit(*account).size(), 51u);
}

TEST_F(PostgresStore, TextWithANulByteIsRefusedNotCut) {
  auto db = store::openPostgresStore({conninfo(), 1});
  ASSERT_TRUE(db);
  // The explicit length keeps all five bytes; built from the literal alone, the string would end
  // at the zero byte as "ab". That is also why "ab" is looked up next: finding it would mean the
  // name had been cut and stored.
  const std::string withNul("ab\0cd", 5);
  EXPECT_FALSE(db->createAccount({withNul, "h", "a@example.org", "Ann", "p1", 1}));
  EXPECT_FALSE(db->findAccountByUid("ab"));
  auto device = db->addDevice("orvane", "k", "a", 1);
  ASSERT_TRUE(device);
  EXPECT_FALSE(db->saveScore(*device, {withNul, "c", "k", 1, "", 1}));
  EXPECT_FALSE(db->findScore(*device));
}

TEST(PostgresStoreLost, ALostServerIsAFailureNotACrash) {
  PostgresServer own;
  if (!own.missing().empty()) GTEST_SKIP() << own.missing();
  ASSERT_TRUE(own.running()) << own.failure();
  const std::string database = own.freshDatabase();
  auto db = store::openPostgresStore({own.conninfo(database), 2});
  ASSERT_TRUE(db);
  auto device = db->addDevice("orvane", "k", "a", 1);
  ASSERT_TRUE(device);
  own.kill();
  // A lost server is a failure, never "not found" or an empty list.
  EXPECT_THROW(db->saveScore(*device, {"n", "c", "k", 5, "", 2}), store::Unavailable);
  EXPECT_THROW(db->findDevice("k"), store::Unavailable);
  // No account 1 was ever created here, yet the answer must be Unavailable: without its server the
  // store can't know whether the account exists.
  EXPECT_THROW(db->changeCoins(1, coinOp(1, 2)), store::Unavailable);
  EXPECT_THROW(db->allScores("orvane"), store::Unavailable);
  // probe() reports the loss through its return value, where the calls above throw.
  EXPECT_FALSE(db->probe());
}

TEST(PostgresStoreLost, ARestartedServerIsUsedAgainWithoutReopeningTheStore) {
  PostgresServer own;
  if (!own.missing().empty()) GTEST_SKIP() << own.missing();
  ASSERT_TRUE(own.running()) << own.failure();
  const std::string database = own.freshDatabase();
  auto db = store::openPostgresStore({own.conninfo(database), 3});
  ASSERT_TRUE(db);
  // Three pooled connections, all idle when the server goes away.
  std::vector<std::thread> users;
  for (int i = 0; i < 3; ++i)
    users.emplace_back([&db, i] { db->addDevice("orvane", "k" + std::to_string(i), "a" + std::to_string(i), 1); });
  // All users are joined before the restart, so no call is in flight when the connections break.
  for (auto& t : users) t.join();
  ASSERT_TRUE(own.restart()) << own.failure();
  // The device was written before the restart, so this also shows that its row is still there.
  EXPECT_TRUE(db->findDevice("k0")) << "the first call after the restart finds a live connection";
  EXPECT_TRUE(db->addDevice("orvane", "k9", "a9", 2));
  EXPECT_TRUE(db->findDevice("k9"));
}

}  // namespace
}  // namespace ornaly::testing
