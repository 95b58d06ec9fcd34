// Several server instances behind a load balancer: one PostgreSQL database
// and one Redis shared by all, requests landing on any instance. Every
// instance must answer the same ranks and lists, also one started later.
#include "TestServer.h"
#include "server/rank/SharedRanks.h"
#include "tests/server/support/PostgresServer.h"
#include "tests/server/support/RankBackends.h"
#include "tests/server/support/RedisServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace ornaly::testing {
namespace {

std::string backupBody(const std::string& did, const std::string& name, int score) {
  return R"({"game":"orvane","did":")" + did + R"(","name":")" + name +
         R"(","city":"Oslo","cont":"NO","data":"","scr":)" + std::to_string(score) + ".0}";
}

std::string rankBody(const std::string& did, const std::string& report) {
  return R"({"game":"orvane","devID":")" + did + R"(","asc":0,"ahead":2,"report":")" + report + R"("})";
}

std::string listBody(const std::string& did, int cat) {
  return R"({"game":"orvane","report":"all","did":")" + did + R"(","count":10,"asc":0,"cat":)" + std::to_string(cat) +
         "}";
}

// The names of a list answer, in order.
std::vector<std::string> names(const Reply& reply) {
  std::vector<std::string> out;
  if (reply.has("list") && reply.json["list"].IsArray())
    for (const auto& row : reply.json["list"].GetArray()) out.push_back(row["name"].GetString());
  return out;
}

// Waits until every instance's ranks hold every change any of them wrote (a
// change reaches the other instances through Redis a moment later).
void settle(std::initializer_list<TestServer*> instances) {
  std::uint64_t last = 0;
  for (TestServer* at : instances) last = std::max(last, dynamic_cast<rank::SharedRanks&>(at->ranks()).lastWritten());
  for (TestServer* at : instances)
    ASSERT_TRUE(dynamic_cast<rank::SharedRanks&>(at->ranks()).waitApplied(last, std::chrono::seconds(10)));
}

class RankShared : public ::testing::Test {
 protected:
  void SetUp() override {
    PostgresServer& postgres = *PostgresServer::shared();
    RedisServer& redis = *RedisServer::shared();
    for (const std::string* missing : {&postgres.missing(), &redis.missing()})
      if (!missing->empty()) GTEST_SKIP() << *missing;
    ASSERT_TRUE(postgres.running()) << postgres.failure();
    ASSERT_TRUE(redis.running()) << redis.failure();
    database = postgres.freshDatabase();
    ASSERT_FALSE(database.empty());
  }

  // Settings of instances sharing this test's database and a Redis (the
  // process's own unless a port is given).
  std::function<void(config::Settings&)> sharedBy(int redisPort = 0) {
    const rank::RankSettings ranks = rank::redisRankSettings();
    return [=, this](config::Settings& s) {
      s.store = "postgres";
      s.postgresUrl = PostgresServer::shared()->conninfo(database);
      s.rankBackend = "redis";
      s.redisPort = redisPort ? redisPort : ranks.redisPort;
      s.redisKeyPrefix = ranks.redisKeyPrefix;
      s.rankStaleMs = 300;
    };
  }

  std::string database;
};

TEST_F(RankShared, InstancesSharingRedisAndPostgresAnswerTheSameRanks) {
  const auto shared = sharedBy();
  TestServer first(shared), second(shared);
  TestServer* instances[] = {&first, &second};

  // Registrations and scores spread over both instances. Eve then moves up
  // through the other instance to tie with Dan, who registered first and so
  // ranks first of the two. `rank` is the final rank.
  struct Player {
    std::string name;
    int score;
    std::string rank;
    std::string did = {};
  };
  std::vector<Player> players = {
      {"Ann", 500, "5"}, {"Bob", 900, "1"}, {"Cid", 700, "4"}, {"Dan", 800, "2"}, {"Eve", 100, "3"}};
  for (std::size_t i = 0; i < players.size(); ++i) {
    TestServer& at = *instances[i % 2];
    players[i].did = at.registerDevice();
    ASSERT_TRUE(at.post("/Score.svc/Rest/backup", backupBody(players[i].did, players[i].name, players[i].score)).ok());
  }
  ASSERT_TRUE(second.post("/Score.svc/Rest/backup", backupBody(players[4].did, "Eve", 800)).ok());
  settle({&first, &second});

  // A third instance started now rebuilds its ranks from the shared store.
  TestServer third(shared);
  for (const Player& p : players)
    for (TestServer* at : {&first, &second, &third}) {
      Reply rank = at->post("/Score.svc/Rest/myrank", rankBody(p.did, "all"));
      ASSERT_TRUE(rank.ok()) << rank.body;
      EXPECT_EQ(rank.text("rank"), p.rank) << p.name;
      EXPECT_EQ(at->post("/Score.svc/Rest/myrank", rankBody(p.did, "daily")).text("rank"), p.rank) << p.name;
    }
  const std::vector<std::string> top = names(first.post("/Score.svc/Rest/topscores", listBody(players[0].did, 1)));
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(top.front(), "Bob");
  EXPECT_EQ(top.back(), "Ann");
  for (TestServer* at : {&second, &third}) {
    EXPECT_EQ(names(at->post("/Score.svc/Rest/topscores", listBody(players[0].did, 1))), top);
    EXPECT_EQ(names(at->post("/Score.svc/Rest/topscores", listBody(players[0].did, 2))),
              names(first.post("/Score.svc/Rest/topscores", listBody(players[0].did, 2))));
  }

  // A new name sent through one instance shows in the lists of the others,
  // whose rows of that player were read before.
  ASSERT_TRUE(third.post("/Score.svc/Rest/backup", backupBody(players[1].did, "Bea", 950)).ok());
  settle({&first, &second, &third});
  for (TestServer* at : {&first, &second, &third}) {
    const std::vector<std::string> now = names(at->post("/Score.svc/Rest/topscores", listBody(players[0].did, 1)));
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now.front(), "Bea");
  }
}

// Redis killed under running instances: ranks and lists answer from each
// instance's copy and /health and /metrics say it is stale; a backup still
// succeeds (the store has it) and its rank shows everywhere once Redis is back.
TEST_F(RankShared, RedisKilledLeavesRanksAnsweringFlaggedStaleAndBackAfterARestart) {
  RedisServer own;
  ASSERT_TRUE(own.running()) << own.failure();
  const auto shared = sharedBy(own.port());
  TestServer first(shared), second(shared);
  const std::string ann = first.registerDevice();
  const std::string bob = second.registerDevice();
  ASSERT_TRUE(first.post("/Score.svc/Rest/backup", backupBody(ann, "Ann", 500)).ok());
  ASSERT_TRUE(second.post("/Score.svc/Rest/backup", backupBody(bob, "Bob", 400)).ok());
  settle({&first, &second});
  EXPECT_EQ(first.post("/health", "").text("ranks"), "current");

  own.kill();
  for (TestServer* at : {&first, &second}) {
    Reply rank = at->post("/Score.svc/Rest/myrank", rankBody(bob, "all"));
    EXPECT_TRUE(rank.ok()) << rank.body;
    EXPECT_EQ(rank.text("rank"), "2") << "never a success with an empty rank";
    EXPECT_EQ(names(at->post("/Score.svc/Rest/topscores", listBody(ann, 1))), (std::vector<std::string>{"Ann", "Bob"}));
  }
  ASSERT_TRUE(second.post("/Score.svc/Rest/backup", backupBody(bob, "Bob", 900)).ok()) << "the store took it";
  EXPECT_EQ(second.post("/Score.svc/Rest/myrank", rankBody(bob, "all")).text("rank"), "1");
  for (TestServer* at : {&first, &second}) {
    Reply health = at->post("/health", "");
    EXPECT_EQ(health.text("ranks"), "unreachable") << health.body;
    EXPECT_NE(at->raw("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                  .body.find("ornaly_rank_stale{state=\"unreachable\"} 1"),
              std::string::npos);
  }

  // Back, empty: the boards are refilled from the store, the write kept by
  // the second instance is sent, and both agree again.
  ASSERT_TRUE(own.restart());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool agreed = false;
  while (!agreed && std::chrono::steady_clock::now() < deadline) {
    agreed = first.post("/health", "").text("ranks") == "current" &&
             second.post("/health", "").text("ranks") == "current" &&
             first.post("/Score.svc/Rest/myrank", rankBody(bob, "all")).text("rank") == "1";
    if (!agreed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(agreed);
  EXPECT_EQ(names(first.post("/Score.svc/Rest/topscores", listBody(ann, 1))), (std::vector<std::string>{"Bob", "Ann"}));
}

}  // namespace
}  // namespace ornaly::testing
