// Score backup and restore end to end: a backup made on one data folder
// brought back on a fresh one through the account, against a real
// ornaly-server; a damaged or missing backup changes nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/e2e/EndToEnd.h"
#include "tests/e2e/Shots.h"
#include "tests/e2e/Taps.h"

namespace {

using e2e::closedPort;
using e2e::query;
using e2e::runGame;
using e2e::ServerProcess;
using e2e::state;
using e2e::texts;

// Waits for answers end when the answer shows (until), not after a guess of
// the server's speed.
constexpr const char* kRegistered = "until \"state.rank!=[POST SCORE]\" 10\n";  // the device key came, then its rank
constexpr const char* kOpenLeaderboard = "tap 590 810\nuntil state.screen=LeaderboardScene 10\n";  // the trophy
constexpr const char* kSpin = "tap 670 1100\nwait 1.8\n";
constexpr const char* kBackup = "tap 305 1067\nframes 2\n";
constexpr const char* kRestore = "tap 480 1067\nframes 2\n";
const e2e::taps::Account kNoor{"Noor", "noor", "s3cret", "noor@example.com"};
const std::string kSignUp = e2e::taps::signUp(kNoor) + e2e::taps::kCloseSignUp;
// Logs in; the action waiting for the login (backup or restore) follows it.
const std::string kLogin = e2e::taps::logIn(kNoor);

bool contains(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

void execute(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 2000);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(BackupRestoreEndToEnd, ABackupRestoredOnAFreshDataFolderBringsBackCreditsAndGames) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0) << "ornaly-server did not start";

  // Play two spins, then back up: the login comes first and the backup follows it.
  const std::string backup = std::string(kRegistered) + kSpin + kSpin + kOpenLeaderboard + kBackup + kSignUp + kLogin +
                             "until \"Score backedup Successfully!\" 10\ndump @DATA@/backedup\nquit\n";
  auto played = runGame(backup, server.url(), &server, "", "--credits 4321");
  ASSERT_EQ(played.status, 0) << played.output;
  auto backedup = played.dump("backedup");
  EXPECT_TRUE(contains(texts(backedup, "Label"), "Score backedup Successfully!")) << played.output;
  const double credits = std::stod(state(backedup, "credits"));
  EXPECT_NE(credits, 4321) << "the spins changed the credits";
  EXPECT_EQ(query(server.store(), "SELECT COUNT(*) FROM account_backups")[0][0], "1");
  const auto stored = query(server.store(), "SELECT device, score, data FROM scores ORDER BY device");

  // The server unreachable: the backup shows the connection error, the game
  // goes on and nothing changes on either side.
  const std::string offline = std::string("until state.screen=gameScene 10\n") + kOpenLeaderboard + kBackup +
                              "until \"Error! unable to connect\" 10\n" +
                              "dump @DATA@/offline\ntap 655 1067\nframes 30\ndump @DATA@/machine\nquit\n";
  auto gone = runGame(offline, "http://127.0.0.1:" + std::to_string(closedPort()), &server, played.dataFolder);
  ASSERT_EQ(gone.status, 0) << gone.output;
  auto unreachable = gone.dump("offline");
  EXPECT_TRUE(contains(texts(unreachable, "Label"), "Error! unable to connect")) << gone.output;
  EXPECT_EQ(std::stod(state(unreachable, "credits")), credits);
  EXPECT_EQ(state(gone.dump("machine"), "screen"), "gameScene");
  EXPECT_EQ(query(server.store(), "SELECT device, score, data FROM scores ORDER BY device"), stored);

  // A fresh data folder: 500 credits and no games until the restore.
  const std::string restore = std::string(kRegistered) + kOpenLeaderboard + "dump @DATA@/before\n" + kRestore + kLogin +
                              "until \"Score restored Successfully!\" 10\ndump @DATA@/restored\n" +
                              e2e::shot("submit-after-restore") + "quit\n";
  auto fresh = runGame(restore, server.url(), &server);
  ASSERT_EQ(fresh.status, 0) << fresh.output;
  EXPECT_EQ(std::stod(state(fresh.dump("before"), "credits")), 500);
  auto restored = fresh.dump("restored");
  EXPECT_TRUE(contains(texts(restored, "Label"), "Score restored Successfully!")) << fresh.output;
  EXPECT_EQ(std::stod(state(restored, "credits")), credits);
  char shown[64];
  std::snprintf(shown, sizeof shown, "My Score:     %.0f", credits);
  EXPECT_TRUE(contains(texts(restored, "Label"), shown));
  EXPECT_EQ(fresh.stored("games"), played.stored("games")) << "the games played come back too";
  EXPECT_FALSE(fresh.stored("games").empty());

  // The backup damaged on the server: the restore says Error! and nothing changes.
  execute(server.store(), "UPDATE scores SET data = 'bm90IGpzb24=' WHERE data <> ''");
  const std::string again = std::string(kRegistered) + kOpenLeaderboard + kRestore + kLogin +
                            "until Error! 10\ndump @DATA@/damaged\nquit\n";
  auto other = runGame(again, server.url(), &server);
  ASSERT_EQ(other.status, 0) << other.output;
  auto damaged = other.dump("damaged");
  EXPECT_TRUE(contains(texts(damaged, "Label"), "Error!")) << other.output;
  EXPECT_EQ(std::stod(state(damaged, "credits")), 500);

  // No backup at all for the account.
  execute(server.store(), "DELETE FROM account_backups");
  auto none = runGame(again, server.url(), &server);
  ASSERT_EQ(none.status, 0) << none.output;
  auto missing = none.dump("damaged");
  EXPECT_TRUE(contains(texts(missing, "Label"), "Error!"));
  EXPECT_EQ(std::stod(state(missing, "credits")), 500);
}

}  // namespace
