// The rank engine's behaviour, run over every backend.
#include "tests/server/support/RankBackends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <unordered_map>

namespace ornaly::rank {
namespace {

// Midnight UTC in Unix seconds. The value is 20808 whole days, and as day 0 was a Thursday and
// 20808 leaves 4 when divided by 7, it falls on a Monday. The week cases below rely on that.
constexpr std::int64_t monday2026_12_21 = 1797811200;
constexpr std::int64_t day = 86400;

// Runs each test once per backend, against an instance built for that test. Time comes from `now`
// and not from the system clock, so a test crosses midnight or a week's end by assigning to it,
// without waiting.
class RankSuite : public ::testing::TestWithParam<RankBackend> {
 protected:
  void SetUp() override {
    if (std::string why = GetParam().unavailable(); !why.empty()) GTEST_SKIP() << why;
    // The callback reads `now` at each call, so a later assignment is seen by ranks that already
    // exist. It holds a pointer to the fixture, so the ranks must not outlive it.
    ranks = GetParam().make([this] { return now.load(); });
    ASSERT_NE(ranks, nullptr) << "the " << GetParam().name << " backend did not start (see the log above)";
  }

  // A failed ASSERT here returns from `fill` only; the calling test is marked failed but goes on.
  void fill(Board board, std::initializer_list<std::pair<PlayerId, double>> scores) {
    for (auto [player, score] : scores) ASSERT_TRUE(ranks->set(board, player, score));
  }
  // Keeps two outcomes apart: an empty optional means the query failed and fails the test, while
  // rank 0 is a valid answer for a player not on the board. A test expecting 0 therefore can't
  // pass on a failed query.
  std::uint64_t rankOf(Board board, PlayerId player) {
    auto standing = ranks->rank(board, player);
    EXPECT_TRUE(standing.has_value());
    return standing ? standing->rank : 0;
  }
  std::vector<PlayerId> playersOf(const std::optional<std::vector<RankEntry>>& entries) {
    EXPECT_TRUE(entries.has_value());
    std::vector<PlayerId> out;
    if (entries)
      for (const RankEntry& e : *entries) out.push_back(e.player);
    return out;
  }

  // Starts at Monday noon, 12 hours from the nearest day or week boundary.
  std::atomic<std::int64_t> now{monday2026_12_21 + 12 * 3600};
  // Declared after `now`, so it is destroyed first and the clock callback stays valid while a
  // backend shuts down.
  std::unique_ptr<Ranks> ranks;
};

TEST_P(RankSuite, HigherScoresRankFirstAndTiesGoToTheSmallerId) {
  // Player 30 is set before 20 with the same score, so an order by arrival would put them the
  // wrong way round. Zero and negative scores are ranked like others.
  fill(Board::allTime, {{30, 500}, {10, 900}, {20, 500}, {40, 0}, {5, -3}});
  struct Case {
    PlayerId player;
    std::uint64_t rank;
    double score;
  };
  for (const Case& c : std::initializer_list<Case>{{10, 1, 900}, {20, 2, 500}, {30, 3, 500}, {40, 4, 0}, {5, 5, -3}}) {
    auto standing = ranks->rank(Board::allTime, c.player);
    ASSERT_TRUE(standing);
    EXPECT_EQ(standing->rank, c.rank) << "player " << c.player;
    EXPECT_EQ(standing->score, c.score) << "player " << c.player;
  }
  EXPECT_EQ(ranks->size(Board::allTime), 5u);
  EXPECT_EQ(ranks->rank(Board::allTime, 99), Standing{}) << "a player not on the board has rank 0";
}

TEST_P(RankSuite, UpdatesMoveAPlayerAndEraseRemovesOnlyThatPlayer) {
  fill(Board::allTime, {{1, 100}, {2, 200}, {3, 300}});
  ASSERT_TRUE(ranks->set(Board::allTime, 1, 1000));
  EXPECT_EQ(rankOf(Board::allTime, 1), 1u);
  EXPECT_EQ(rankOf(Board::allTime, 3), 2u);
  // Must not add a second entry for the player; the size check that follows would then give 4.
  ASSERT_TRUE(ranks->set(Board::allTime, 1, 1000)) << "setting the same score again";
  EXPECT_EQ(ranks->size(Board::allTime), 3u);
  ASSERT_TRUE(ranks->set(Board::allTime, 3, 50));
  EXPECT_EQ(playersOf(ranks->top(Board::allTime, 10)), (std::vector<PlayerId>{1, 2, 3}));

  ASSERT_TRUE(ranks->erase(Board::allTime, 2));
  EXPECT_TRUE(ranks->erase(Board::allTime, 2)) << "erasing an absent player succeeds";
  EXPECT_EQ(rankOf(Board::allTime, 2), 0u);
  EXPECT_EQ(rankOf(Board::allTime, 3), 2u);
  EXPECT_EQ(ranks->size(Board::allTime), 2u);
}

TEST_P(RankSuite, TopAndAheadReturnRunsInRankOrder) {
  for (PlayerId p = 1; p <= 8; ++p) ASSERT_TRUE(ranks->set(Board::allTime, p, static_cast<double>(p) * 10));
  // Ranks: 8 is first, 1 is last.
  struct Case {
    const char* what;
    std::optional<std::vector<RankEntry>> got;
    std::vector<PlayerId> want;
  };
  const Case cases[] = {
      {"top 3", ranks->top(Board::allTime, 3), {8, 7, 6}},
      {"top more than the board", ranks->top(Board::allTime, 20), {8, 7, 6, 5, 4, 3, 2, 1}},
      {"top 0", ranks->top(Board::allTime, 0), {}},
      {"two ahead of the last", ranks->ahead(Board::allTime, 1, 2), {3, 2}},
      {"two ahead of the third", ranks->ahead(Board::allTime, 6, 2), {8, 7}},
      {"five ahead of the second", ranks->ahead(Board::allTime, 7, 5), {8}},
      {"ahead of the leader", ranks->ahead(Board::allTime, 8, 2), {}},
      {"ahead of an absent player", ranks->ahead(Board::allTime, 42, 2), {}},
      {"ahead of an empty board", ranks->ahead(Board::coins, 1, 2), {}},
      {"top of an empty board", ranks->top(Board::coins, 5), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(playersOf(c.got), c.want) << c.what;

  // Player 4 has rank 5, so the two ahead hold ranks 3 and 4. The entries carry ranks on the whole
  // board, not positions within the run.
  auto run = ranks->ahead(Board::allTime, 4, 2);
  ASSERT_TRUE(run);
  ASSERT_EQ(run->size(), 2u);
  EXPECT_EQ((*run)[0], (RankEntry{6, 60, 3}));
  EXPECT_EQ((*run)[1], (RankEntry{5, 50, 4}));
}

TEST_P(RankSuite, BoardsAreIndependent) {
  ASSERT_TRUE(ranks->setScore(7, 300));
  fill(Board::allTime, {{8, 500}});
  fill(Board::coins, {{7, 5}, {9, 10}});
  EXPECT_EQ(rankOf(Board::daily, 7), 1u);
  EXPECT_EQ(rankOf(Board::weekly, 7), 1u);
  EXPECT_EQ(rankOf(Board::allTime, 7), 2u);
  EXPECT_EQ(rankOf(Board::coins, 7), 2u);
  EXPECT_EQ(rankOf(Board::daily, 8), 0u);
  ASSERT_TRUE(ranks->erase(Board::coins, 7));
  EXPECT_EQ(rankOf(Board::allTime, 7), 2u);
}

TEST_P(RankSuite, NonFiniteScoresAreRefused) {
  fill(Board::allTime, {{1, 10}});
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(ranks->set(Board::allTime, 1, bad));
  // The refused calls must leave the earlier score in place, not drop the player.
  EXPECT_EQ(ranks->rank(Board::allTime, 1), (Standing{1, 10}));
  EXPECT_EQ(ranks->size(Board::allTime), 1u);
}

// Nothing is written between moving the clock and reading, so passing the boundary alone must
// empty a board.
TEST_P(RankSuite, DailyAndWeeklyBoardsEmptyAtTheirUtcBoundaries) {
  struct Case {
    const char* what;
    std::int64_t from, to;
    bool dailyKept, weeklyKept;
  };
  // The new year case runs from Monday 28 December to Friday 1 January, one ISO week, so a week
  // told apart by calendar year would be lost. The last case goes from Thursday 24 to Thursday 31
  // December and catches a comparison by weekday alone.
  const Case cases[] = {
      {"same day", monday2026_12_21 + 60, monday2026_12_21 + day - 1, true, true},
      {"Monday to Tuesday midnight", monday2026_12_21 + day - 1, monday2026_12_21 + day, false, true},
      {"Sunday to Monday midnight", monday2026_12_21 + 7 * day - 1, monday2026_12_21 + 7 * day, false, false},
      {"ISO week across the new year", monday2026_12_21 + 7 * day + 60, monday2026_12_21 + 11 * day, false, true},
      {"a week later on the same weekday", monday2026_12_21 + 3 * day, monday2026_12_21 + 10 * day, false, false},
  };
  // Each case starts from fresh boards and ranks its own player.
  PlayerId player = 0;
  for (const Case& c : cases) {
    ++player;
    now = c.from;
    // Made after `now` is set, so the new boards start in the case's own period. The old instance
    // is destroyed only once the new one exists, so both live for a moment.
    ranks = GetParam().make([this] { return now.load(); });
    ASSERT_NE(ranks, nullptr);
    ASSERT_TRUE(ranks->setScore(player, 100));
    ASSERT_TRUE(ranks->set(Board::coins, player, 5));
    now = c.to;
    EXPECT_EQ(rankOf(Board::daily, player), c.dailyKept ? 1u : 0u) << c.what;
    EXPECT_EQ(rankOf(Board::weekly, player) != 0, c.weeklyKept) << c.what;
    EXPECT_NE(rankOf(Board::allTime, player), 0u) << c.what;
    EXPECT_NE(rankOf(Board::coins, player), 0u) << c.what;
    // Entries of a past period must not count towards the size either.
    EXPECT_EQ(ranks->size(Board::daily), c.dailyKept ? 1u : 0u) << c.what;
  }
}

TEST_P(RankSuite, LoadFillsABoardWithTheCurrentPeriodsRows) {
  now = monday2026_12_21 + 2 * day + 12 * 3600;  // a Wednesday
  const std::int64_t today = now.load();
  const std::vector<RankRow> rows = {
      {1, 50, today - 60},      {2, 70, today - day},  // yesterday: not on today's board, still this week
      {3, 10, today},           {1, 80, today},        // the later row of player 1 wins
      {4, std::nan(""), today},
  };
  // The NaN row is left out without failing the load: player 4 appears on none of the boards.
  ASSERT_TRUE(ranks->load(Board::daily, rows));
  ASSERT_TRUE(ranks->load(Board::weekly, rows));
  ASSERT_TRUE(ranks->load(Board::allTime, rows));
  ASSERT_TRUE(ranks->load(Board::coins, {}));
  EXPECT_EQ(playersOf(ranks->top(Board::daily, 10)), (std::vector<PlayerId>{1, 3}));
  EXPECT_EQ(ranks->rank(Board::daily, 1), (Standing{1, 80}));
  EXPECT_EQ(playersOf(ranks->top(Board::weekly, 10)), (std::vector<PlayerId>{1, 2, 3}));
  EXPECT_EQ(playersOf(ranks->top(Board::allTime, 10)), (std::vector<PlayerId>{1, 2, 3}));
  EXPECT_EQ(ranks->size(Board::coins), 0u);
}

// Random operations checked against a plain ordered set after every step.
TEST_P(RankSuite, AgreesWithAReferenceModelUnderRandomOperations) {
  using Key = std::pair<double, PlayerId>;  // (-score, player) sorts in rank order
  // Finding a player's key needs the current score, so `model` and `scoreOf` must change together.
  std::set<Key> model;
  std::unordered_map<PlayerId, double> scoreOf;
  // A fixed seed repeats the same operations in each run, so a failing step number can be
  // reproduced.
  std::mt19937_64 rng(1234);
  const int steps = GetParam().steps;
  auto modelRank = [&](PlayerId p) -> std::uint64_t {
    auto it = scoreOf.find(p);
    if (it == scoreOf.end()) return 0;
    return static_cast<std::uint64_t>(std::distance(model.begin(), model.find({-it->second, p}))) + 1;
  };
  std::vector<RankRow> start;
  for (PlayerId p = 1; p <= 150; ++p) {
    // Only 40 different scores for 150 players, so ties are certain and the order by id is tested
    // throughout.
    const double s = static_cast<double>(rng() % 40);
    start.push_back({p, s, now});
    model.insert({-s, p});
    scoreOf[p] = s;
  }
  ASSERT_TRUE(ranks->load(Board::allTime, start));
  for (int step = 0; step < steps; ++step) {
    // Ids go up to 300 but only 1 to 150 were loaded, so updates, erasures and queries also hit
    // absent players.
    const PlayerId p = 1 + rng() % 300;
    // 0 to 5 set a score, 6 and 7 erase, 8 and 9 only query. Op 0 adds a half, giving scores such
    // as 12.5 that must sort between 12 and 13.
    const int op = static_cast<int>(rng() % 10);
    if (op < 6) {
      const double s = static_cast<double>(rng() % 40) + (op == 0 ? 0.5 : 0);
      ASSERT_TRUE(ranks->set(Board::allTime, p, s));
      // The old key has to go first, or the player would stand in the set twice and shift the
      // ranks behind it.
      if (auto it = scoreOf.find(p); it != scoreOf.end()) model.erase({-it->second, p});
      model.insert({-s, p});
      scoreOf[p] = s;
    } else if (op < 8) {
      ASSERT_TRUE(ranks->erase(Board::allTime, p));
      if (auto it = scoreOf.find(p); it != scoreOf.end()) {
        model.erase({-it->second, p});
        scoreOf.erase(it);
      }
    }
    ASSERT_EQ(rankOf(Board::allTime, p), modelRank(p)) << "step " << step;
    if (step % 25 == 0) {
      ASSERT_EQ(ranks->size(Board::allTime), model.size());
      std::vector<PlayerId> want;
      for (const Key& k : model) want.push_back(k.second);
      // Asks for one more than the model holds, so a surplus entry on the board would show.
      ASSERT_EQ(playersOf(ranks->top(Board::allTime, model.size() + 1)), want) << "step " << step;
      // At rank 10 the three ahead are ranks 7 to 9, `want[6]` to `want[8]`; at rank 2 only rank
      // 1. Ranks 0 and 1 expect an empty run, and the test for r > 3 keeps the unsigned
      // subtraction from wrapping.
      const std::uint64_t r = modelRank(p);
      std::vector<PlayerId> aheadWant;
      if (r > 1)
        for (std::uint64_t i = r > 3 ? r - 3 : 1; i < r; ++i) aheadWant.push_back(want[i - 1]);
      ASSERT_EQ(playersOf(ranks->ahead(Board::allTime, p, 3)), aheadWant) << "step " << step;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RankSuite, ::testing::ValuesIn(rankBackends()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace ornaly::rank
