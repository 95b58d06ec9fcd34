// The in-memory board's block structure with blocks small enough that every
// operation splits, merges and drops blocks, checked against an ordered set.
#include "server/rank/SortedBlocks.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_map>

namespace ornaly::rank {
namespace {

// Drives SortedBlocks and a plain reference board through the same seeded operations and compares
// their answers. The reference pairs a sorted set, whose positions give ranks, with a map from
// player to score that finds a player's pair in that set. Both containers must change together,
// since lookups in one rely on the other. A second test empties the blocks, refills them and
// clears them through build.
class Model {
 public:
  void set(PlayerId p, double s) {
    // The old pair can only be found through the old score, so it goes first. Otherwise a player
    // moving from 5 to 9 would be ranked twice, as (-5, p) and (-9, p).
    erase(p);
    order_.insert({-s, p});
    scores_[p] = s;
  }
  void erase(PlayerId p) {
    if (auto it = scores_.find(p); it != scores_.end()) {
      // Must precede the map erase, which invalidates the iterator that supplies the score.
      order_.erase({-it->second, p});
      scores_.erase(it);
    }
  }
  Standing standing(PlayerId p) const {
    auto it = scores_.find(p);
    if (it == scores_.end()) return {};
    auto at = order_.find({-it->second, p});
    return {static_cast<std::uint64_t>(std::distance(order_.begin(), at)) + 1, it->second};
  }
  std::vector<RankEntry> range(std::uint64_t first, std::size_t count) const {
    std::vector<RankEntry> out;
    std::uint64_t rank = 1;
    for (const auto& [negated, player] : order_) {
      // Rank 0 as a start yields nothing; first 3 with count 2 yields ranks 3 and 4.
      if (rank >= first && out.size() < count && first > 0) out.push_back({player, -negated, rank});
      ++rank;
    }
    return out;
  }
  std::size_t size() const { return scores_.size(); }

 private:
  std::set<std::pair<double, PlayerId>> order_;  // (-score, player) sorts in rank order
  std::unordered_map<PlayerId, double> scores_;
};

class RankBlocks : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RankBlocks, AgreesWithAnOrderedSetThroughSplitsAndMerges) {
  const std::size_t capacity = GetParam();
  std::mt19937_64 rng(capacity * 31 + 7);
  SortedBlocks blocks(capacity);
  Model model;
  std::vector<RankRow> start;
  for (PlayerId p = 1; p <= 200; ++p) {
    const double s = static_cast<double>(rng() % 30);
    // Ids ascend while scores are random, so build receives rows out of rank order.
    start.push_back({p * 3, s, 0});
    model.set(p * 3, s);
  }
  blocks.build(start);
  // Phases: grow, churn, shrink to nearly nothing (merges and dropped
  // blocks), grow again.
  struct Phase {
    int steps;
    int setShare;  // of 10 operations
    PlayerId players;
  };
  // With one set in ten operations, the third phase drifts towards about 90 of 900 players.
  for (const Phase& phase : {Phase{3000, 8, 900}, Phase{3000, 5, 900}, Phase{6000, 1, 900}, Phase{2000, 7, 400}}) {
    for (int step = 0; step < phase.steps; ++step) {
      const PlayerId p = static_cast<PlayerId>(rng() % static_cast<std::uint64_t>(phase.players));
      if (static_cast<int>(rng() % 10) < phase.setShare) {
        // Scores run from -10 to 19.25 in few distinct values, which forces ties; quarters are
        // exact in binary, so equality checks are sound.
        const double s = static_cast<double>(rng() % 30) - 10 + (rng() % 4 == 0 ? 0.25 : 0);
        blocks.set(p, s);
        model.set(p, s);
      } else {
        // The model is erased only afterwards, because its standing tells whether the player was
        // present.
        EXPECT_EQ(blocks.erase(p), model.standing(p).rank > 0) << "step " << step;
        model.erase(p);
      }
      ASSERT_EQ(blocks.standing(p), model.standing(p)) << "player " << p << ", step " << step;
      ASSERT_EQ(blocks.size(), model.size());
      if (step % 97 == 0) {
        ASSERT_EQ(blocks.range(1, model.size() + 5), model.range(1, model.size() + 5)) << "step " << step;
        // Covers 0 to size + 2, so invalid and past-the-end starts occur, and the divisor is never
        // zero.
        const std::uint64_t first = rng() % (model.size() + 3);
        const std::size_t count = rng() % (3 * capacity);
        ASSERT_EQ(blocks.range(first, count), model.range(first, count)) << "from " << first << ", step " << step;
        // Merging keeps the blocks from thinning out: on average each holds
        // at least an eighth of a block.
        EXPECT_LE(blocks.blockCount(), 8 * model.size() / capacity + 2) << "step " << step;
      }
    }
  }
}

TEST_P(RankBlocks, EmptiedAndRefilledLikeNew) {
  SortedBlocks blocks(GetParam());
  for (PlayerId p = 0; p < 100; ++p) blocks.set(p, static_cast<double>(p % 7));
  for (PlayerId p = 0; p < 100; ++p) ASSERT_TRUE(blocks.erase(p));
  EXPECT_EQ(blocks.size(), 0u);
  EXPECT_EQ(blocks.blockCount(), 0u);
  EXPECT_TRUE(blocks.range(1, 10).empty());
  EXPECT_EQ(blocks.standing(5), Standing{});
  EXPECT_FALSE(blocks.erase(5));
  blocks.set(42, 1.5);
  blocks.set(7, 1.5);
  // Equal scores rank by lower id, not by insertion order.
  EXPECT_EQ(blocks.range(1, 10), (std::vector<RankEntry>{{7, 1.5, 1}, {42, 1.5, 2}}));
  blocks.build({});
  EXPECT_EQ(blocks.size(), 0u);
  EXPECT_EQ(blocks.standing(42), Standing{});
}

INSTANTIATE_TEST_SUITE_P(Capacities, RankBlocks, ::testing::Values(4, 5, 16, SortedBlocks::kDefaultBlockCapacity),
                         [](const auto& param) { return "capacity" + std::to_string(param.param); });

}  // namespace
}  // namespace ornaly::rank
