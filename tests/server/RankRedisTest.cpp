// What the Redis backend adds: instances sharing one Redis agree, it agrees
// with the in-process index, an instance that missed changes or lost Redis
// mends itself, and while Redis is away it answers from its index and says
// it is stale.
#include "server/log/ServerLog.h"
#include "server/rank/MemoryRanks.h"
#include "server/rank/RedisPool.h"
#include "server/rank/SharedRanks.h"
#include "tests/server/support/RankBackends.h"
#include "tests/server/support/RedisServer.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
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

std::unique_ptr<SharedRanks> instance(const RankSettings& settings) {
  return SharedRanks::connect(settings, fixedClock());
}

// Waits until every instance holds every change any of them wrote.
bool settle(std::initializer_list<SharedRanks*> instances) {
  std::uint64_t last = 0;
  for (SharedRanks* ranks : instances) last = std::max(last, ranks->lastWritten());
  for (SharedRanks* ranks : instances)
    if (!ranks->waitApplied(last, std::chrono::seconds(10))) return false;
  return true;
}

// Polls until `done` holds, for at most `seconds`.
template <typename Done>
bool eventually(Done done, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

redisReply* command(redisContext* context, const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& word : words) {
    argv.push_back(word.data());
    lengths.push_back(word.size());
  }
  return static_cast<redisReply*>(
      redisCommandArgv(context, static_cast<int>(words.size()), argv.data(), lengths.data()));
}

// Runs one command on the Redis at `port` and answers whether it succeeded.
bool redisDo(int port, const std::vector<std::string>& words) {
  redisContext* context = redisConnect("127.0.0.1", port);
  if (!context || context->err) return false;
  redisReply* reply = command(context, words);
  const bool ok = reply && reply->type != REDIS_REPLY_ERROR;
  if (reply) freeReplyObject(reply);
  redisFree(context);
  return ok;
}

TEST_F(RankRedis, TwoInstancesOnOneRedisAnswerTheSameRanks) {
  const RankSettings shared = redisRankSettings();
  std::unique_ptr<SharedRanks> first = instance(shared);
  std::unique_ptr<SharedRanks> second = instance(shared);
  ASSERT_TRUE(first && second);
  std::mt19937 rng(7);
  for (PlayerId p = 1; p <= 200; ++p) {
    Ranks& writer = p % 2 ? *first : *second;  // like requests spread by a load balancer
    ASSERT_TRUE(writer.setScore(p, static_cast<double>(rng() % 50)));
    ASSERT_TRUE(writer.set(Board::coins, p, static_cast<double>(rng() % 20)));
  }
  ASSERT_TRUE(second->erase(Board::allTime, 17));
  ASSERT_TRUE(settle({first.get(), second.get()}));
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
  ASSERT_TRUE(settle({first.get(), second.get()}));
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
  std::unique_ptr<SharedRanks> running = instance(shared);
  std::unique_ptr<SharedRanks> starting = instance(shared);
  ASSERT_TRUE(running && starting);
  ASSERT_TRUE(running->set(Board::allTime, 1, 700));  // newer than the store's row below
  ASSERT_TRUE(starting->load(Board::allTime, std::vector<RankRow>{{1, 500, 0}, {2, 600, 0}}));
  ASSERT_TRUE(settle({running.get(), starting.get()}));
  EXPECT_EQ(running->top(Board::allTime, 5), (std::vector<RankEntry>{{1, 700, 1}, {2, 600, 2}}));
  // An absent board is created whole, and keeps no expiry left by the load.
  ASSERT_TRUE(starting->load(Board::coins, std::vector<RankRow>{{3, 9, 0}}));
  ASSERT_TRUE(settle({running.get(), starting.get()}));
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
      {settings.redisKeyPrefix + ":daily:" + std::to_string(periodOf(Board::daily, wednesday2026_12_23)), 36 * 3600 - 5,
       36 * 3600},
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

// Redis gone: reads answer from the index, writes fail but are kept here,
// the instance says it is stale; Redis back (empty): the boards are refilled
// from the index, the kept write is sent, and the instance is current again.
TEST_F(RankRedis, ALostRedisLeavesTheIndexAnsweringAndFlaggedStale) {
  testing::RedisServer own;
  ASSERT_TRUE(own.running()) << own.failure();
  RankSettings settings = redisRankSettings();
  settings.redisPort = own.port();
  settings.redisTimeoutMs = 300;
  std::unique_ptr<SharedRanks> ranks = instance(settings);
  ASSERT_TRUE(ranks && ranks->set(Board::allTime, 1, 10) && ranks->set(Board::allTime, 3, 30));
  EXPECT_FALSE(ranks->health().stale);
  own.kill();
  EXPECT_FALSE(ranks->set(Board::allTime, 2, 20)) << "Redis did not take the write";
  EXPECT_EQ(ranks->rank(Board::allTime, 1), (Standing{3, 10}));
  EXPECT_EQ(ranks->rank(Board::allTime, 2), (Standing{2, 20})) << "the write is kept in the index";
  EXPECT_EQ(ranks->top(Board::allTime, 5)->size(), 3u);
  const RankHealth away = ranks->health();
  EXPECT_TRUE(away.stale);
  EXPECT_STREQ(away.state, "unreachable");
  EXPECT_EQ(away.pendingWrites, 1u);
  EXPECT_FALSE(instance(settings)) << "nothing answers on that port any more";

  ASSERT_TRUE(own.restart());
  EXPECT_TRUE(eventually([&] { return !ranks->health().stale && ranks->health().pendingWrites == 0; }))
      << ranks->health().state;
  std::unique_ptr<SharedRanks> later = instance(settings);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->top(Board::allTime, 5), (std::vector<RankEntry>{{3, 30, 1}, {2, 20, 2}, {1, 10, 3}}))
      << "Redis holds the boards again, with the write made while it was away";
}

// A write kept back while Redis was away is sent once Redis returns, after
// the refill; a newer write of the same player made in between (Redis is
// already back, the refill is slow) must not be undone by it.
TEST_F(RankRedis, AWriteKeptBackNeverLandsOverANewerOne) {
  testing::RedisServer own;
  ASSERT_TRUE(own.running()) << own.failure();
  RankSettings settings = redisRankSettings();
  settings.redisPort = own.port();
  settings.redisTimeoutMs = 300;
  std::unique_ptr<SharedRanks> ranks = instance(settings);
  ASSERT_TRUE(ranks && ranks->set(Board::allTime, 1, 10));
  std::atomic<bool> refilling{false}, release{false};
  const std::vector<RankRow> store = {{1, 10, wednesday2026_12_23}, {2, 20, wednesday2026_12_23}};
  ranks->setHooks({[&] {
                     refilling = true;
                     while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                     return ranks->load(Board::allTime, store);
                   },
                   {}});
  own.kill();
  EXPECT_FALSE(ranks->set(Board::allTime, 2, 20)) << "kept back until Redis returns";
  ASSERT_TRUE(own.restart());
  ASSERT_TRUE(eventually([&] { return refilling.load(); })) << "the emptied Redis is refilled";
  EXPECT_TRUE(eventually([&] { return ranks->set(Board::allTime, 2, 25); })) << "Redis takes writes again";
  release = true;
  EXPECT_TRUE(eventually([&] { return !ranks->health().stale && ranks->health().pendingWrites == 0; }))
      << ranks->health().state;
  EXPECT_EQ(ranks->rank(Board::allTime, 2), (Standing{1, 25}));
  std::unique_ptr<SharedRanks> later = instance(settings);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->rank(Board::allTime, 2), (Standing{1, 25})) << "Redis holds the newer write";
  ranks->setHooks({});
}

// The same across instances: a write kept back on one instance while Redis
// was away is in the store, so once the emptied Redis is refilled from the
// store it is not sent again over what another instance wrote since.
TEST_F(RankRedis, AWriteKeptBackOnOneInstanceNeverLandsOverAnotherInstancesNewerOne) {
  testing::RedisServer own;
  ASSERT_TRUE(own.running()) << own.failure();
  RankSettings settings = redisRankSettings();
  settings.redisPort = own.port();
  settings.redisTimeoutMs = 300;
  std::unique_ptr<SharedRanks> first = instance(settings);
  std::unique_ptr<SharedRanks> second = instance(settings);
  ASSERT_TRUE(first && second && first->set(Board::allTime, 1, 10));
  std::mutex storeLock;
  std::vector<RankRow> store = {{1, 10, wednesday2026_12_23}};
  std::atomic<bool> release{false};
  auto refillFrom = [&](SharedRanks* ranks, bool wait) {
    return [&, ranks, wait] {
      while (wait && !release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::vector<RankRow> rows;
      {
        std::lock_guard guard(storeLock);
        rows = store;
      }
      return ranks->load(Board::allTime, rows);
    };
  };
  first->setHooks({refillFrom(first.get(), true), {}});
  second->setHooks({refillFrom(second.get(), false), {}});
  auto save = [&](SharedRanks& ranks, double score) {  // as the API does: the store first, then the ranks
    {
      std::lock_guard guard(storeLock);
      store = {{1, 10, wednesday2026_12_23}, {2, score, wednesday2026_12_23}};
    }
    return ranks.set(Board::allTime, 2, score);
  };
  own.kill();
  EXPECT_FALSE(save(*first, 20)) << "kept back on the first instance";
  ASSERT_TRUE(own.restart());
  EXPECT_TRUE(eventually([&] { return !second->health().stale; })) << second->health().state;
  EXPECT_TRUE(eventually([&] { return save(*second, 25); })) << "the second instance writes once Redis is back";
  release = true;
  EXPECT_TRUE(eventually([&] { return !first->health().stale && first->health().pendingWrites == 0; }))
      << first->health().state;
  ASSERT_TRUE(settle({first.get(), second.get()}));
  for (SharedRanks* ranks : {first.get(), second.get()}) EXPECT_EQ(ranks->rank(Board::allTime, 2), (Standing{1, 25}));
  std::unique_ptr<SharedRanks> later = instance(settings);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->rank(Board::allTime, 2), (Standing{1, 25})) << "Redis holds the newer write";
  first->setHooks({});
  second->setHooks({});
}

// Redis restarted empty (or flushed) while instances run: the counter of
// changes went back, so each instance has the boards refilled from the store
// through its hook and reads them back.
TEST_F(RankRedis, AnEmptiedRedisIsRefilledFromTheStore) {
  testing::RedisServer own;
  ASSERT_TRUE(own.running()) << own.failure();
  RankSettings settings = redisRankSettings();
  settings.redisPort = own.port();
  std::unique_ptr<SharedRanks> first = instance(settings);
  std::unique_ptr<SharedRanks> second = instance(settings);
  ASSERT_TRUE(first && second);
  const std::vector<RankRow> store = {{1, 10, wednesday2026_12_23}, {2, 20, wednesday2026_12_23}};
  std::atomic<int> refills{0};
  for (SharedRanks* ranks : {first.get(), second.get()}) {
    ranks->setHooks({[ranks, &store, &refills] {
                       ++refills;
                       for (Board board : allBoards)
                         if (!ranks->load(board, board == Board::coins ? std::span<const RankRow>{} : store))
                           return false;
                       return true;
                     },
                     {}});
    ASSERT_TRUE(ranks->load(Board::allTime, store));
  }
  ASSERT_TRUE(first->set(Board::allTime, 3, 30));
  ASSERT_TRUE(settle({first.get(), second.get()}));

  for (bool restart : {false, true}) {
    const int before = refills.load();
    if (restart)
      ASSERT_TRUE(own.restart());
    else
      ASSERT_TRUE(redisDo(own.port(), {"FLUSHALL"}));
    // The store never saw player 3 (this test's store is fixed): after the
    // refill only the store's players are ranked.
    for (SharedRanks* ranks : {first.get(), second.get()}) {
      EXPECT_TRUE(eventually([&] { return refills.load() > before && ranks->size(Board::allTime) == 2u; }))
          << (restart ? "restart" : "flush");
      EXPECT_EQ(ranks->rank(Board::daily, 2), (Standing{1, 20})) << "timed boards are refilled too";
    }
    EXPECT_TRUE(eventually([&] { return !first->health().stale && !second->health().stale; }));
    ASSERT_TRUE(second->set(Board::allTime, 4, 40)) << "writes go on afterwards";
    ASSERT_TRUE(settle({first.get(), second.get()}));
    EXPECT_EQ(first->rank(Board::allTime, 4), (Standing{1, 40}));
    ASSERT_TRUE(second->erase(Board::allTime, 4));
    ASSERT_TRUE(settle({first.get(), second.get()}));
  }
  for (SharedRanks* ranks : {first.get(), second.get()}) ranks->setHooks({});
}

// A board read in slices while writes move its entries: every entry no write
// touched is read, however the others moved between two slices (a rank
// counted before the move would skip or repeat one), and a moved entry read
// twice ends with its later score.
TEST_F(RankRedis, ABoardReadInSlicesKeepsEveryEntryAWriteDidNotTouch) {
  const std::int64_t now = wednesday2026_12_23;
  const std::int64_t period = periodOf(Board::allTime, now);
  const Board boards[] = {Board::allTime};
  struct Case {
    const char* what;
    PlayerId moved;
    std::optional<double> score;  // its new score; none: erased
  };
  // Players 1..10 with scores 100, 90, …, 10; the first slice reads 1..4.
  const Case cases[] = {
      {"an entry already read drops behind the cursor", 2, 5},
      {"the last entry read drops to the bottom", 4, 5},
      {"the last entry read is erased", 4, std::nullopt},
      {"an entry already read is erased", 1, std::nullopt},
      {"an entry not read yet rises above the cursor", 8, 200},
      {"the last entry read rises to the top", 4, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RedisBoards redis(redisRankSettings());
    for (PlayerId player = 1; player <= 10; ++player)
      ASSERT_TRUE(redis.write(Change::Kind::set, player, 110.0 - 10.0 * static_cast<double>(player), boards, now));
    BoardCursor cursor;
    std::optional<std::vector<RankRow>> first = redis.slice(Board::allTime, period, cursor, 4);
    ASSERT_TRUE(first && first->size() == 4u && !cursor.done);
    if (c.score)
      ASSERT_TRUE(redis.write(Change::Kind::set, c.moved, *c.score, boards, now));
    else
      ASSERT_TRUE(redis.write(Change::Kind::erase, c.moved, 0, boards, now));
    std::vector<RankRow> rows = *first;
    for (int slices = 0; !cursor.done; ++slices) {
      ASSERT_LT(slices, 10) << "the slices never end";
      std::optional<std::vector<RankRow>> part = redis.slice(Board::allTime, period, cursor, 4);
      ASSERT_TRUE(part);
      rows.insert(rows.end(), part->begin(), part->end());
    }
    std::map<PlayerId, double> read;
    for (const RankRow& row : rows) read[row.player] = row.score;  // a later read wins, as in a rebuild
    for (PlayerId player = 1; player <= 10; ++player) {
      if (player == c.moved) continue;
      EXPECT_EQ(read.count(player), 1u) << "player " << player << " was not read";
      if (read.count(player)) {
        EXPECT_EQ(read[player], 110.0 - 10.0 * static_cast<double>(player));
      }
    }
    // The moved entry itself may be read at its old place, its new one or
    // not at all: the change stream brings its latest score.
    if (read.count(c.moved)) {
      const double score = read[c.moved];
      EXPECT_TRUE(score == 110.0 - 10.0 * static_cast<double>(c.moved) || (c.score && score == *c.score)) << score;
    }
    // The cursor's own entry was put back exactly as the write left it.
    const std::optional<std::vector<RankRow>> after = redis.snapshot(Board::allTime, period);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size(), c.score ? 10u : 9u);
    const auto moved =
        std::find_if(after->begin(), after->end(), [&](const RankRow& row) { return row.player == c.moved; });
    EXPECT_EQ(moved != after->end(), c.score.has_value());
    if (moved != after->end()) {
      EXPECT_EQ(moved->score, *c.score);
    }
  }
}

// Changes an instance never received (a stream trimmed past its position,
// here a board written behind the stream's back): the gap in the numbers
// makes it rebuild from the sorted sets, and it then follows the stream on.
TEST_F(RankRedis, AnInstanceThatMissedChangesRebuildsFromTheSortedSets) {
  RankSettings settings = redisRankSettings();
  settings.streamLength = 5;
  std::unique_ptr<SharedRanks> writer = instance(settings);
  std::unique_ptr<SharedRanks> reader = instance(settings);
  ASSERT_TRUE(writer && reader);
  ASSERT_TRUE(writer->set(Board::allTime, 1, 10));
  ASSERT_TRUE(settle({writer.get(), reader.get()}));
  const std::uint64_t rebuilds = reader->health().rebuilds;
  // Player 2 appears in the board, and the change counter moves past one
  // number, as if its change had been trimmed away unread.
  const int port = settings.redisPort;
  ASSERT_TRUE(redisDo(port, {"ZADD", settings.redisKeyPrefix + ":all", "-20", "09223372036854775810"}));
  ASSERT_TRUE(redisDo(port, {"INCR", settings.redisKeyPrefix + ":sequence"}));
  for (PlayerId p = 3; p <= 12; ++p) ASSERT_TRUE(writer->set(Board::allTime, p, static_cast<double>(p)));
  ASSERT_TRUE(settle({writer.get(), reader.get()}));
  EXPECT_GT(reader->health().rebuilds, rebuilds);
  EXPECT_EQ(reader->rank(Board::allTime, 2), (Standing{1, 20}));
  EXPECT_EQ(reader->size(Board::allTime), 12u);
  ASSERT_TRUE(writer->set(Board::allTime, 1, 100));
  ASSERT_TRUE(settle({writer.get(), reader.get()}));
  EXPECT_EQ(reader->rank(Board::allTime, 1), (Standing{1, 100})) << "following the stream again";
}

// A change carries the period it was written in: an instance whose clock is
// still in the day before does not rank yesterday's board with it, and one
// whose clock is behind moves on to the new day with it.
TEST_F(RankRedis, ChangesKeepTheirPeriodAcrossInstances) {
  const RankSettings shared = redisRankSettings();
  std::atomic<std::int64_t> early{wednesday2026_12_23 + 12 * 3600 - 1};  // Wednesday 23:59:59
  std::atomic<std::int64_t> late{wednesday2026_12_23 + 12 * 3600};       // Thursday 00:00:00
  auto behind = SharedRanks::connect(shared, [&] { return early.load(); });
  auto ahead = SharedRanks::connect(shared, [&] { return late.load(); });
  ASSERT_TRUE(behind && ahead);
  ASSERT_TRUE(behind->setScore(1, 10));  // Wednesday's boards
  ASSERT_TRUE(ahead->setScore(2, 20));   // Thursday's
  ASSERT_TRUE(settle({behind.get(), ahead.get()}));
  EXPECT_EQ(ahead->rank(Board::daily, 1), Standing{}) << "Wednesday's score is not on Thursday's board";
  EXPECT_EQ(ahead->rank(Board::daily, 2), (Standing{1, 20}));
  EXPECT_EQ(behind->rank(Board::daily, 2), (Standing{1, 20})) << "the board moved on with the change";
  EXPECT_EQ(behind->size(Board::daily), 1u);
  EXPECT_EQ(behind->rank(Board::weekly, 1), (Standing{2, 10})) << "the same ISO week on both";
  EXPECT_EQ(ahead->rank(Board::weekly, 1), (Standing{2, 10}));
}

// What makes a shared-rank instance stop at once: closing a pool ends a call
// blocked in Redis (here one that would wait 20 s) and refuses later calls.
TEST_F(RankRedis, AClosedPoolEndsABlockingCallAtOnceAndRefusesLaterOnes) {
  RedisPool pool("127.0.0.1", testing::RedisServer::shared()->port(), 30000);
  ASSERT_TRUE(pool.run(Command{"PING"})) << "an open pool answers";
  bool answered = true;
  auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration waited{};
  std::thread blocked([&] {
    answered = static_cast<bool>(pool.run(Command{"BLPOP", "test:pool:never-filled", "20"}));
    waited = std::chrono::steady_clock::now() - started;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pool.close();
  blocked.join();
  EXPECT_FALSE(answered);
  EXPECT_LT(waited, std::chrono::seconds(10)) << "ended by the close, not by Redis after 20 s";
  EXPECT_FALSE(pool.run(Command{"PING"})) << "a closed pool refuses";
}

// A pool closed while a command is still being written (a stop under a
// large batch to a Redis that reads slowly) fails that command: the broken
// pipe of the shut-down socket does not end the process.
TEST_F(RankRedis, APoolClosedMidWriteFailsTheCommandNotTheProcess) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int peer = -1;
  std::thread accepting([&] { peer = ::accept(listener, nullptr, nullptr); });  // and never reads
  RedisPool pool("127.0.0.1", ntohs(address.sin_port), 20000);
  bool answered = true;
  std::thread writing([&] {
    // Far larger than the socket buffers: the send waits for a reader.
    answered = static_cast<bool>(pool.run(Command{"SET", "test:pool:big", std::string(64u << 20, 'x')}));
  });
  accepting.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pool.close();
  writing.join();
  EXPECT_FALSE(answered);
  ::close(peer);
  ::close(listener);
}

// An instance stopped while its follower waits on the stream stops without
// reporting Redis as failed (the read it ends is its own doing).
TEST_F(RankRedis, StoppingWhileFollowingLogsNoRedisFailure) {
  std::mutex mutex;
  std::vector<std::string> lines;
  log::Sink previous = log::setSink([&](std::string_view line) {
    std::lock_guard lock(mutex);
    lines.emplace_back(line);
  });
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<SharedRanks> ranks = instance(redisRankSettings());
    ASSERT_TRUE(ranks);
    ASSERT_TRUE(ranks->set(Board::allTime, 1, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));  // caught at different points of its loop
  }
  log::setSink(previous);
  for (const auto& line : lines) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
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
