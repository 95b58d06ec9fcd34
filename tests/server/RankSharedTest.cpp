// Several server instances behind a load balancer: one PostgreSQL database
// and one Redis shared by all, requests landing on any instance. Every
// instance must answer the same ranks and lists, also one started later.
#include "TestServer.h"
#include "tests/server/support/PostgresServer.h"
#include "tests/server/support/RankBackends.h"
#include "tests/server/support/RedisServer.h"

#include <gtest/gtest.h>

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
  return R"({"game":"orvane","report":"all","did":")" + did + R"(","count":10,"asc":0,"cat":)" +
         std::to_string(cat) + "}";
}

// The names of a list answer, in order.
std::vector<std::string> names(const Reply& reply) {
  std::vector<std::string> out;
  if (reply.has("list") && reply.json["list"].IsArray())
    for (const auto& row : reply.json["list"].GetArray()) out.push_back(row["name"].GetString());
  return out;
}

TEST(RankShared, InstancesSharingRedisAndPostgresAnswerTheSameRanks) {
  PostgresServer& postgres = *PostgresServer::shared();
  RedisServer& redis = *RedisServer::shared();
  for (const std::string* missing : {&postgres.missing(), &redis.missing()})
    if (!missing->empty()) GTEST_SKIP() << *missing;
  ASSERT_TRUE(postgres.running()) << postgres.failure();
  ASSERT_TRUE(redis.running()) << redis.failure();
  const std::string database = postgres.freshDatabase();
  ASSERT_FALSE(database.empty());
  const rank::RankSettings ranks = rank::redisRankSettings();
  auto shared = [&](config::Settings& s) {
    s.store = "postgres";
    s.postgresUrl = postgres.conninfo(database);
    s.rankBackend = "redis";
    s.redisPort = ranks.redisPort;
    s.redisKeyPrefix = ranks.redisKeyPrefix;
  };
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
  std::vector<Player> players = {{"Ann", 500, "5"}, {"Bob", 900, "1"}, {"Cid", 700, "4"},
                                 {"Dan", 800, "2"}, {"Eve", 100, "3"}};
  for (std::size_t i = 0; i < players.size(); ++i) {
    TestServer& at = *instances[i % 2];
    players[i].did = at.registerDevice();
    ASSERT_TRUE(at.post("/Score.svc/Rest/backup", backupBody(players[i].did, players[i].name, players[i].score)).ok());
  }
  ASSERT_TRUE(second.post("/Score.svc/Rest/backup", backupBody(players[4].did, "Eve", 800)).ok());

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
}

}  // namespace
}  // namespace ornaly::testing
