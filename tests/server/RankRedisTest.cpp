// What the Redis backend adds: instances sharing one Redis agree, it agrees
// with the in-process index, and a lost Redis is a clear failure.
#include "server/rank/MemoryRanks.h"
#include "tests/server/support/RankBackends.h"
#include "tests/server/support/RedisServer.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <random>
#include <thread>

namespace ornaly::rank {
namespace {

constexpr std::int64_t wednesday2026_12_23 = 1797984000 + 12 * 3600;

RankClock fixedClock() {
  return [] { return wednesday2026_12_23; };
}

class RankRedis : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::RedisServer& redis = *testing::RedisServer::shared();
    if (!redis.missing().empty()) GTEST_SKIP() << redis.missing();
    ASSERT_TRUE(redis.running()) << redis.failure();
  }
};

TEST_F(RankRedis, TwoInstancesOnOneRedisAnswerTheSameRanks) {
  const RankSettings shared = redisRankSettings();
  std::unique_ptr<Ranks> first = makeRanks(shared, fixedClock());
  std::unique_ptr<Ranks> second = makeRanks(shared, fixedClock());
  ASSERT_TRUE(first && second);
  std::mt19937 rng(7);
  for (PlayerId p = 1; p <= 200; ++p) {
    Ranks& writer = p % 2 ? *first : *second;  // like requests spread by a load balancer
    ASSERT_TRUE(writer.setScore(p, static_cast<double>(rng() % 50)));
    ASSERT_TRUE(writer.set(Board::coins, p, static_cast<double>(rng() % 20)));
  }
  ASSERT_TRUE(second->erase(Board::allTime, 17));
  for (Board board : allBoards) {
    EXPECT_EQ(first->size(board), second->size(board)) << boardName(board);
    EXPECT_EQ(first->top(board, 300), second->top(board, 300)) << boardName(board);
    for (PlayerId p = 1; p <= 200; p += 9) {
      EXPECT_EQ(first->rank(board, p), second->rank(board, p)) << boardName(board) << " player " << p;
      EXPECT_EQ(first->ahead(board, p, 2), second->ahead(board, p, 2)) << boardName(board) << " player " << p;
    }
  }
  EXPECT_EQ(first->rank(Board::allTime, 17), Standing{});
  // What one instance loads is what the other reads.
  ASSERT_TRUE(first->load(Board::coins, std::vector<RankRow>{{1001, 1000, 0}, {1002, 999, 0}}));
  EXPECT_EQ(second->top(Board::coins, 2), (std::vector<RankEntry>{{1001, 1000, 1}, {1002, 999, 2}}));
}

TEST_F(RankRedis, AgreesWithTheInProcessIndexIncludingTiesAndNegativeIds) {
  std::unique_ptr<Ranks> redis = makeRanks(redisRankSettings(), fixedClock());
  MemoryRanks memory(fixedClock());
  ASSERT_TRUE(redis);
  std::mt19937 rng(11);
  std::vector<RankRow> rows;
  for (int i = 0; i < 300; ++i) {
    const PlayerId player = static_cast<PlayerId>(rng() % 1000) - 500;
    const double score = static_cast<double>(rng() % 30) * 0.25 - 2;
    rows.push_back({player, score, wednesday2026_12_23});
  }
  for (Ranks* ranks : {static_cast<Ranks*>(&memory), redis.get()}) {
    ASSERT_TRUE(ranks->load(Board::weekly, rows));
    ASSERT_TRUE(ranks->set(Board::weekly, -1, 1e300));
    ASSERT_TRUE(ranks->set(Board::weekly, 1, -1e300));
  }
  EXPECT_EQ(memory.top(Board::weekly, 400), redis->top(Board::weekly, 400));
  for (const RankRow& row : rows) {
    ASSERT_EQ(memory.rank(Board::weekly, row.player), redis->rank(Board::weekly, row.player)) << row.player;
    ASSERT_EQ(memory.ahead(Board::weekly, row.player, 3), redis->ahead(Board::weekly, row.player, 3)) << row.player;
  }
}

// An instance starting while others run loads rows read from the store a
// moment ago; the others' newer writes must survive it.
TEST_F(RankRedis, ALoadIntoABoardInUseOnlyAddsMissingPlayers) {
  const RankSettings shared = redisRankSettings();
  std::unique_ptr<Ranks> running = makeRanks(shared, fixedClock());
  std::unique_ptr<Ranks> starting = makeRanks(shared, fixedClock());
  ASSERT_TRUE(running && starting);
  ASSERT_TRUE(running->set(Board::allTime, 1, 700));  // newer than the store's row below
  ASSERT_TRUE(starting->load(Board::allTime, std::vector<RankRow>{{1, 500, 0}, {2, 600, 0}}));
  EXPECT_EQ(running->top(Board::allTime, 5), (std::vector<RankEntry>{{1, 700, 1}, {2, 600, 2}}));
  // An absent board is created whole, and keeps no expiry left by the load.
  ASSERT_TRUE(starting->load(Board::coins, std::vector<RankRow>{{3, 9, 0}}));
  EXPECT_EQ(running->top(Board::coins, 5), (std::vector<RankEntry>{{3, 9, 1}}));
  redisContext* context = redisConnect("127.0.0.1", shared.redisPort);
  ASSERT_TRUE(context && !context->err);
  auto* ttl = static_cast<redisReply*>(redisCommand(context, "TTL %s", (shared.redisKeyPrefix + ":coins").c_str()));
  ASSERT_TRUE(ttl);
  EXPECT_EQ(ttl->integer, -1);
  freeReplyObject(ttl);
  redisFree(context);
}

TEST_F(RankRedis, TimedBoardsLiveInKeysThatExpire) {
  const RankSettings settings = redisRankSettings();
  std::unique_ptr<Ranks> ranks = makeRanks(settings, fixedClock());
  ASSERT_TRUE(ranks && ranks->setScore(1, 10));
  redisContext* context = redisConnect("127.0.0.1", settings.redisPort);
  ASSERT_TRUE(context && !context->err);
  struct Case {
    std::string key;
    long long minTtl, maxTtl;  // -1: no expiry
  };
  // Wednesday noon: the day ends in 12 h, the ISO week on Monday, 4.5 days on.
  const Case cases[] = {
      {settings.redisKeyPrefix + ":daily:" + std::to_string(periodOf(Board::daily, wednesday2026_12_23)),
       36 * 3600 - 5, 36 * 3600},
      {settings.redisKeyPrefix + ":weekly:" + std::to_string(periodOf(Board::weekly, wednesday2026_12_23)),
       (4 * 24 + 12 + 24) * 3600 - 5, (4 * 24 + 12 + 24) * 3600},
      {settings.redisKeyPrefix + ":all", -1, -1},
  };
  for (const Case& c : cases) {
    auto* reply = static_cast<redisReply*>(redisCommand(context, "TTL %s", c.key.c_str()));
    ASSERT_TRUE(reply && reply->type == REDIS_REPLY_INTEGER) << c.key;
    EXPECT_GE(reply->integer, c.minTtl) << c.key;
    EXPECT_LE(reply->integer, c.maxTtl) << c.key;
    freeReplyObject(reply);
  }
  redisFree(context);
}

TEST_F(RankRedis, ALostRedisIsAFailureNotAWrongAnswer) {
  testing::RedisServer own;
  ASSERT_TRUE(own.running()) << own.failure();
  RankSettings settings = redisRankSettings();
  settings.redisPort = own.port();
  settings.redisTimeoutMs = 300;
  std::unique_ptr<Ranks> ranks = makeRanks(settings, fixedClock());
  ASSERT_TRUE(ranks && ranks->set(Board::allTime, 1, 10));
  own.kill();
  EXPECT_FALSE(ranks->set(Board::allTime, 2, 20));
  EXPECT_FALSE(ranks->rank(Board::allTime, 1));
  EXPECT_FALSE(ranks->top(Board::allTime, 5));
  EXPECT_FALSE(ranks->ahead(Board::allTime, 1, 2));
  EXPECT_FALSE(ranks->size(Board::allTime));
  EXPECT_FALSE(ranks->load(Board::allTime, std::vector<RankRow>{{1, 1, 0}}));
  EXPECT_FALSE(makeRanks(settings, fixedClock())) << "nothing answers on that port any more";
}

TEST_F(RankRedis, ARestartedRedisIsUsedAgainAndALoadRefillsIt) {
  testing::RedisServer own;
  ASSERT_TRUE(own.running()) << own.failure();
  RankSettings settings = redisRankSettings();
  settings.redisPort = own.port();
  std::unique_ptr<Ranks> ranks = makeRanks(settings, fixedClock());
  ASSERT_TRUE(ranks);
  // Several pooled connections, all idle when Redis goes away.
  std::vector<std::thread> users;
  for (PlayerId p = 1; p <= 4; ++p) users.emplace_back([&ranks, p] { ranks->set(Board::allTime, p, 10.0 * p); });
  for (auto& t : users) t.join();
  ASSERT_TRUE(own.restart());
  EXPECT_EQ(ranks->size(Board::allTime), 0u) << "the first call after the restart finds a live connection";
  ASSERT_TRUE(ranks->load(Board::allTime, std::vector<RankRow>{{1, 10, 0}, {2, 20, 0}}));
  EXPECT_EQ(ranks->rank(Board::allTime, 1), (Standing{2, 10}));
}

TEST(RankSettingsTest, AnUnknownBackendIsRefused) {
  RankSettings settings;
  settings.backend = "mongo";
  EXPECT_FALSE(makeRanks(settings));
  settings.backend = "memory";
  EXPECT_TRUE(makeRanks(settings));
}

}  // namespace
}  // namespace ornaly::rank
