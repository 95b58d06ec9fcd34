// What only the in-process backend promises: many threads at once, and a
// board rebuilt from a large set of rows matches the same rows set one by one.
#include "server/rank/MemoryRanks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace ornaly::rank {
namespace {

TEST(RankMemory, ConcurrentWritersAndReadersLeaveAConsistentBoard) {
  MemoryRanks ranks;
  constexpr int writers = 4, perWriter = 3000;
  std::vector<std::thread> threads;
  std::atomic<bool> readerSawBadRank{false};
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&ranks, w] {
      for (int i = 0; i < perWriter; ++i) {
        const PlayerId player = static_cast<PlayerId>(w * perWriter + i);
        ranks.set(Board::allTime, player, static_cast<double>(i % 97));
        if (i % 3 == 0) ranks.set(Board::allTime, player, static_cast<double>(player));
      }
    });
  for (int r = 0; r < 3; ++r)
    threads.emplace_back([&ranks, &readerSawBadRank] {
      for (int i = 0; i < 3000; ++i) {
        // Writers only add players, so a rank read first never exceeds the
        // size read after it.
        auto standing = ranks.rank(Board::allTime, static_cast<PlayerId>(i));
        auto size = ranks.size(Board::allTime);
        if (!size || !standing || standing->rank > *size) readerSawBadRank = true;
        ranks.top(Board::allTime, 10);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(readerSawBadRank);
  ASSERT_EQ(ranks.size(Board::allTime), static_cast<std::uint64_t>(writers * perWriter));
  // The highest score is the largest id whose last write was its own id.
  const PlayerId best = writers * perWriter - 3;
  EXPECT_EQ(ranks.rank(Board::allTime, best), (Standing{1, static_cast<double>(best)}));
}

TEST(RankMemory, ARebuiltBoardEqualsOneBuiltBySettingEachRow) {
  std::mt19937_64 rng(99);
  std::vector<RankRow> rows;
  for (PlayerId p = 0; p < 20000; ++p) rows.push_back({p * 7919 % 100003, static_cast<double>(rng() % 500), 0});
  MemoryRanks rebuilt, incremental;
  ASSERT_TRUE(rebuilt.load(Board::coins, rows));
  for (const RankRow& row : rows) ASSERT_TRUE(incremental.set(Board::coins, row.player, row.score));
  EXPECT_EQ(rebuilt.top(Board::coins, rows.size()), incremental.top(Board::coins, rows.size()));
  for (std::size_t i = 0; i < rows.size(); i += 997)
    EXPECT_EQ(rebuilt.rank(Board::coins, rows[i].player), incremental.rank(Board::coins, rows[i].player));
  // Updates after a rebuild go through the same paths as after inserts.
  for (std::size_t i = 0; i < rows.size(); i += 3) {
    rebuilt.erase(Board::coins, rows[i].player);
    incremental.erase(Board::coins, rows[i].player);
  }
  EXPECT_EQ(rebuilt.top(Board::coins, rows.size()), incremental.top(Board::coins, rows.size()));
}

TEST(RankMemory, AClockSteppedBackDoesNotEmptyTheDay) {
  constexpr std::int64_t tuesdayMidnight = 1797811200 + 86400;
  std::atomic<std::int64_t> now{tuesdayMidnight + 5};
  MemoryRanks ranks([&now] { return now.load(); });
  ASSERT_TRUE(ranks.setScore(1, 10));
  now = tuesdayMidnight - 2;  // corrected back into Monday
  EXPECT_EQ(ranks.rank(Board::daily, 1), (Standing{1, 10}));
  now = tuesdayMidnight + 6;
  EXPECT_EQ(ranks.rank(Board::daily, 1), (Standing{1, 10}));
  now = tuesdayMidnight + 86400;
  EXPECT_EQ(ranks.rank(Board::daily, 1), Standing{}) << "the next day still starts empty";
  EXPECT_EQ(ranks.rank(Board::weekly, 1), (Standing{1, 10}));
}

TEST(RankMemory, ALoadReplacesWhatTheBoardHeld) {
  MemoryRanks ranks;
  ASSERT_TRUE(ranks.set(Board::allTime, 99, 1));
  ASSERT_TRUE(ranks.load(Board::allTime, std::vector<RankRow>{{1, 5, 0}}));
  EXPECT_EQ(ranks.rank(Board::allTime, 99), Standing{});
  EXPECT_EQ(ranks.rank(Board::allTime, 1), (Standing{1, 5}));
  ASSERT_TRUE(ranks.load(Board::allTime, {}));
  EXPECT_EQ(ranks.size(Board::allTime), 0u);
}

}  // namespace
}  // namespace ornaly::rank
