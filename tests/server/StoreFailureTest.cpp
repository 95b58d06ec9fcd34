// A store that fails is answered as one: 503 {"status":"failed","error":
// "unavailable"} on every route, never a refusal ("unknown device", "please
// log in", "valid":"no") or an empty success; /health names it; and a failure
// in the middle of any writing request leaves nothing half-written.
#include "TestServer.h"
#include "server/auth/Secrets.h"
#include "server/store/SqliteStore.h"
#include "tests/server/support/FailingStore.h"
#include "tests/server/support/PostgresServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace ornaly::testing {
namespace {

struct Route {
  std::string path;
  std::string body;
};

// One valid request for every route, for a device key and a login token that
// exist (and that the server has not looked up yet, so no cache answers).
std::vector<Route> everyRoute(TestServer& s, const std::string& did, const std::string& pid) {
  const std::string game = R"("game":"orvane",)";
  return {
      {"/Score.svc/Rest/devid", R"({"game":"orvane"})"},
      {"/Score.svc/Rest/myrank", "{" + game + R"("devID":")" + did + R"(","asc":0,"ahead":2,"report":"all"})"},
      {"/Score.svc/Rest/topscores",
       "{" + game + R"("report":"all","did":")" + did + R"(","count":10,"asc":0,"cat":2})"},
      {"/Score.svc/Rest/topscores", "{" + game + R"("report":"all","did":"","count":10,"asc":0,"cat":1})"},
      {"/users.svc/Rest/richest", R"({"pid":")" + pid + R"("})"},
      {"/Score.svc/Rest/score", "{" + game + R"("did":")" + did + R"(","scr":5.0,"ahead":0})"},
      {"/Score.svc/Rest/backup",
       "{" + game + R"("did":")" + did + R"(","name":"Ann","city":"Oslo","cont":"NO","data":"QUJD","scr":5.0})"},
      {"/Score.svc/Rest/activate", "{" + game + R"("did":")" + did + R"(","pid":")" + pid + R"("})"},
      {"/Score.svc/Rest/restore", "{" + game + R"("pid":")" + pid + R"("})"},
      {"/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})"},
      {"/users.svc/Rest/credits",
       R"({"pid":")" + pid + R"(","crd":"1","op":1,"opid":")" + std::string(32, 'a') + R"("})"},
      {"/users.svc/Rest/valid1", R"({"uid":")" + s.enc("annie") + R"(","pass":")" + s.enc("secret1") + R"("})"},
      {"/users.svc/Rest/password1", R"({"email":")" + s.enc("ann@example.org") + R"("})"},
      {"/users.svc/Rest/account1", R"({"name":"Bob","email":")" + s.enc("") + R"(","uid":")" + s.enc("bobby") +
                                       R"(","pass":")" + s.enc("secret2") + R"(","type":1})"},
      {"/users.svc/Rest/profile1", R"({"pid":")" + pid + R"("})"},
      {"/users.svc/Rest/updateprofile1", R"({"name":"Ann","email":")" + s.enc("ann@example.org") + R"(","pid":")" +
                                             pid + R"(","pass":")" + s.enc("") + R"(","city":"Rome","cont":"IT"})"},
      {"/Message.svc/Rest/messages", R"({"game":"967390","type":1,"thid":0,"pid":0,"index":0,"count":10})"},
      {"/Message.svc/Rest/message", R"({"game":"967390","pid":")" + pid + R"(","message":"hi","type":1,"thid":0})"},
  };
}

struct Player {
  std::string did;
  std::string pid;
};

// A player with a device key and a login, and a board and a forum with
// someone else on them, so lists have rows to read.
Player setUp(TestServer& server) {
  std::string other = server.registerDevice();
  EXPECT_TRUE(
      server.post("/Score.svc/Rest/score", R"({"game":"orvane","did":")" + other + R"(","scr":9.0,"ahead":0})").ok());
  server.createAccount("carol", "secret3", "", "Carol");
  std::string carol = server.login("carol", "secret3");
  EXPECT_TRUE(server.post("/users.svc/Rest/credits", R"({"pid":")" + carol + R"(","crd":"4","op":1})").ok());
  EXPECT_TRUE(server
                  .post("/Message.svc/Rest/message",
                        R"({"game":"967390","pid":")" + carol + R"(","message":"hello","type":1,"thid":0})")
                  .ok());
  Player p{server.registerDevice(), ""};
  server.createAccount("annie", "secret1", "ann@example.org", "Ann");
  p.pid = server.login("annie", "secret1");
  return p;
}

void expectEveryRouteUnavailable(TestServer& server, const Player& player) {
  for (const auto& route : everyRoute(server, player.did, player.pid)) {
    Reply r = server.post(route.path, route.body);
    EXPECT_EQ(r.http, 503) << route.path << " " << r.body;
    EXPECT_EQ(r.body, R"({"status":"failed","error":"unavailable"})") << route.path;
  }
  Reply health = server.raw("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(health.http, 503);
  EXPECT_EQ(health.text("store"), "failed") << health.body;
  EXPECT_EQ(health.text("ranks"), "ok");
}

TEST(StoreFailure, AFailingStoreIsUnavailableOnEveryRoute) {
  FailingStore* failing = nullptr;
  TestServer server({}, [&](std::unique_ptr<store::Store> real) {
    auto wrapped = std::make_unique<FailingStore>(std::move(real));
    failing = wrapped.get();
    return wrapped;
  });
  Player player = setUp(server);
  Reply healthy = server.raw("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(healthy.http, 200);
  EXPECT_EQ(healthy.body, R"({"status":"success","store":"ok","ranks":"ok"})");
  failing->failEverything();
  expectEveryRouteUnavailable(server, player);
  failing->heal();
  EXPECT_TRUE(server.post("/users.svc/Rest/coins", R"({"pid":")" + player.pid + R"("})").ok()) << "and back";
}

// One connection thread and one store thread: a score write stuck in its
// commit holds up neither a rank read from memory nor the thread's other
// connections, and once the store's queue is full more store work is turned
// away as "unavailable" at once instead of waiting behind it.
TEST(StoreFailure, AStalledCommitHoldsUpNoRankReadAndAFullQueueIsRefused) {
  FailingStore* failing = nullptr;
  TestServer server(
      [](config::Settings& s) {
        s.threads = 1;
        s.storeThreads = 1;
        s.storeQueue = 2;
      },
      [&](std::unique_ptr<store::Store> real) {
        auto wrapped = std::make_unique<FailingStore>(std::move(real));
        failing = wrapped.get();
        return wrapped;
      });
  const std::string did = server.registerDevice();
  const std::string myrank =
      R"({"game":"orvane","devID":")" + did + R"(","asc":0,"ahead":0,"report":"all"})";
  ASSERT_TRUE(server.post("/Score.svc/Rest/myrank", myrank).ok()) << "the device is now in memory";
  auto post = [&](int score) {
    return std::async(std::launch::async, [&server, &did, score] {
      return server
          .post("/Score.svc/Rest/score",
                R"({"game":"orvane","did":")" + did + R"(","scr":)" + std::to_string(score) + R"(,"ahead":0})")
          .http;
    });
  };
  failing->holdScores();
  auto first = post(10);
  for (int i = 0; i < 500 && failing->heldScores() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(failing->heldScores(), 1);
  auto second = post(20);  // waits for the store thread: the queue is now full
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  auto read = std::async(std::launch::async, [&] { return server.post("/Score.svc/Rest/myrank", myrank); });
  const bool answered = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  Reply refused = server.post("/Score.svc/Rest/devid", R"({"game":"orvane"})");
  failing->releaseScores();
  ASSERT_TRUE(answered) << "a rank read waited behind a commit";
  Reply rank = read.get();
  EXPECT_TRUE(rank.ok()) << rank.body;
  EXPECT_EQ(rank.text("rank"), "") << "nothing posted yet";
  EXPECT_EQ(refused.http, 503);
  EXPECT_EQ(refused.body, R"({"status":"failed","error":"unavailable"})");

  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  auto stored = server.store().findScore(server.store().findDevice(auth::tokenHash(did))->id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->score, 20);
  EXPECT_EQ(server.post("/Score.svc/Rest/myrank", myrank).text("rank"), "1");
}

TEST(StoreFailure, AStoppedPostgresIsUnavailableOnEveryRoute) {
  PostgresServer postgres;
  if (!postgres.missing().empty()) GTEST_SKIP() << postgres.missing();
  ASSERT_TRUE(postgres.running()) << postgres.failure();
  std::string conninfo = postgres.conninfo(postgres.freshDatabase()) + " connect_timeout=2";
  TestServer server([&](config::Settings& s) {
    s.store = "postgres";
    s.postgresUrl = conninfo;
  });
  Player player = setUp(server);
  postgres.kill();
  expectEveryRouteUnavailable(server, player);
}

// Overwrites every byte of the file, as a broken disk or a careless copy would.
void damage(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  off_t size = ::lseek(fd, 0, SEEK_END);
  std::string junk(static_cast<std::size_t>(size), '\x5a');
  ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), 0), size);
  ::close(fd);
}

TEST(StoreFailure, ADamagedSqliteFileIsUnavailableOnEveryRouteAndRefusedAtStart) {
  TestServer server;
  Player player = setUp(server);
  const std::string path = server.dataDir() + "/ornaly.db";
  {
    // Everything into the database file, so the damage reaches all of it;
    // then a commit from beside the server, so its connections stop trusting
    // the pages they hold and read the file again.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // (A connection checkpoints only a log it has opened by reading.)
    ASSERT_EQ(sqlite3_exec(raw, "SELECT 1 FROM meta", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE; UPDATE meta SET value = value", nullptr, nullptr, nullptr),
              SQLITE_OK);
    damage(path);
    ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  expectEveryRouteUnavailable(server, player);
  EXPECT_FALSE(store::openSqliteStore(path)) << "a damaged file does not open";
}

// Everything the store holds, as text, read beside the server.
std::string contents(const std::string& path) {
  sqlite3* raw = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "cannot open";
  std::vector<std::string> tables;
  sqlite3_exec(
      raw, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name",
      [](void* list, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(list)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const auto& table : tables) {
    out += "[" + table + "]\n";
    sqlite3_exec(
        raw, ("SELECT * FROM " + table + " ORDER BY 1").c_str(),
        [](void* text, int n, char** values, char**) {
          for (int i = 0; i < n; ++i)
            *static_cast<std::string*>(text) += std::string(values[i] ? values[i] : "NULL") + "|";
          *static_cast<std::string*>(text) += "\n";
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(raw);
  return out;
}

std::string boards(TestServer& server) {
  std::string out;
  for (auto board : rank::allBoards) {
    for (const auto& entry : server.ranks().top(board, 100).value_or(std::vector<rank::RankEntry>{})) {
      out += std::to_string(entry.player) + "=" + std::to_string(entry.score) + " ";
    }
    out += "\n";
  }
  return out;
}

// Every writing request, failed at each of its store calls in turn: each
// failure is answered 503 and leaves the store and the ranks exactly as they
// were; once no call fails, the same request goes through.
TEST(StoreFailure, AFailureAtAnyStoreCallOfAWriteLeavesNothingHalfWritten) {
  FailingStore* failing = nullptr;
  TestServer server({}, [&](std::unique_ptr<store::Store> real) {
    auto wrapped = std::make_unique<FailingStore>(std::move(real));
    failing = wrapped.get();
    return wrapped;
  });
  Player player = setUp(server);
  const std::string path = server.dataDir() + "/ornaly.db";
  const std::vector<std::string> writers = {"/Score.svc/Rest/devid",          "/Score.svc/Rest/score",
                                            "/Score.svc/Rest/backup",         "/Score.svc/Rest/activate",
                                            "/users.svc/Rest/credits",        "/users.svc/Rest/valid1",
                                            "/users.svc/Rest/password1",      "/users.svc/Rest/account1",
                                            "/users.svc/Rest/updateprofile1", "/Message.svc/Rest/message"};
  for (const auto& route : everyRoute(server, player.did, player.pid)) {
    if (std::find(writers.begin(), writers.end(), route.path) == writers.end()) continue;
    bool through = false;
    for (int nth = 1; nth <= 20 && !through; ++nth) {
      std::string before = contents(path);
      std::string ranksBefore = boards(server);
      failing->failCall(nth);
      Reply r = server.post(route.path, route.body);
      if (!failing->tripped()) {
        through = true;
        EXPECT_TRUE(r.ok()) << route.path << " with no failure: " << r.body;
        EXPECT_NE(contents(path), before) << route.path << " wrote something";
        break;
      }
      EXPECT_EQ(r.http, 503) << route.path << " failing at call " << nth << ": " << r.body;
      EXPECT_EQ(contents(path), before) << route.path << " failing at call " << nth;
      EXPECT_EQ(boards(server), ranksBefore) << route.path << " failing at call " << nth;
    }
    EXPECT_TRUE(through) << route.path;
    failing->heal();
  }
}

}  // namespace
}  // namespace ornaly::testing
