// Reel stops, strips, holds and nudges without pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "engine/core/Seams.h"
#include "game/slot/ReelStrips.h"

using namespace slot;

TEST(Reels, StopsAreUniformOverTheStrip) {
  // Chi-square over 100,000 seeded draws, 9 degrees of freedom: the 0.999
  // quantile is 27.88, so only a real bias (an off-by-one, a wrong modulus)
  // fails this fixed seed.
  engine::seedRandom(20240601);
  std::array<int, kSymbolCount> counts{};
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const int stop = drawStop(kSymbolCount);
    // The bounds are asserted before the draw is used as an index, so a bad stop ends the test
    // instead of writing outside counts.
    ASSERT_GE(stop, 0);
    ASSERT_LT(stop, kSymbolCount);
    counts[static_cast<std::size_t>(stop)] += 1;
  }
  const double expected = kDraws / static_cast<double>(kSymbolCount);
  double chiSquare = 0;
  // Each symbol adds its squared distance from the expected count, divided by that count. With 10
  // symbols 10,000 are expected, so a count of 10,100 adds 100 * 100 / 10,000 = 1.
  for (int c : counts) chiSquare += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chiSquare, 27.88);
  engine::useSystemRandom();
}

// The resting index is the stop minus one, modulo the strip length. Stop 0 is the edge case: a
// plain subtraction would give -1.
TEST(Reels, ASpinRestsOnTheItemBeforeItsStop) {
  EXPECT_EQ(shownIndexAfterSpin(0, 10), 9);  // wraps to the last item
  EXPECT_EQ(shownIndexAfterSpin(1, 10), 0);
  EXPECT_EQ(shownIndexAfterSpin(9, 10), 8);
}

TEST(Reels, TwoNudgesMoveTwoItemsBackAndWrap) {
  int index = 1;
  index = shownIndexAfterNudge(index, 10);
  EXPECT_EQ(index, 0);
  index = shownIndexAfterNudge(index, 10);
  EXPECT_EQ(index, 9);
}

TEST(Reels, EveryStripIsAPermutationOfTheSymbols) {
  engine::seedRandom(7);
  for (int i = 0; i < 1000; ++i) {
    ReelStrip strip = getSuffledItems();
    // Once sorted, a full permutation has symbol s at position s. A strip with two 3s and no 4
    // would show a 3 at position 4 and fail there.
    std::sort(strip.begin(), strip.end());
    for (int s = 0; s < kSymbolCount; ++s) ASSERT_EQ(strip[static_cast<std::size_t>(s)], s);
  }
  engine::useSystemRandom();
}

TEST(Reels, StripsDifferBetweenReels) {
  // The seed is fixed because two honest shuffles can come out equal by chance.
  engine::seedRandom(11);
  const ReelSet reels = ReelSet::build();
  EXPECT_NE(reels.strip(0, 0), reels.strip(2, 2));
  engine::useSystemRandom();
}

TEST(Reels, TheGridShowsEachReelsStripItem) {
  engine::seedRandom(3);
  ReelSet reels = ReelSet::build();
  for (int spin = 0; spin < 50; ++spin) {
    reels.spin();
    const SymbolGrid grid = reels.grid();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(grid.at(r, c), reels.strip(r, c)[static_cast<std::size_t>(reels.shownIndex(r, c))]);
  }
  engine::useSystemRandom();
}

TEST(Reels, AHeldReelKeepsItsSymbolAndTakesNoDraw) {
  engine::seedRandom(42);
  ReelSet reels = ReelSet::build();
  for (int column = 0; column < 3; ++column) {
    const int before = reels.shownIndex(1, column);
    const SymbolGrid gridBefore = reels.grid();
    // The mask has one bit per column and holds the middle row's reel only, so column 2 gives mask
    // 4 and the other eight reels still turn.
    for (int spin = 0; spin < 20; ++spin) reels.spin(1u << column);
    EXPECT_EQ(reels.shownIndex(1, column), before);
    EXPECT_EQ(reels.grid().at(1, column), gridBefore.at(1, column));
  }
  // Eight reels spin: eight draws, so the sequence after them is the same as
  // after eight plain draws.
  engine::seedRandom(77);
  reels.spin(1u << 1);
  const uint32_t next = engine::random32();
  // Seeding again with the same value replays the sequence, so the ninth number must equal the one
  // drawn after the spin. A draw made for the held reel would shift it by one.
  engine::seedRandom(77);
  for (int i = 0; i < 8; ++i) engine::random32();
  EXPECT_EQ(engine::random32(), next);
  engine::useSystemRandom();
}

TEST(Reels, ANudgeMovesOnlyItsReelOneItemBack) {
  engine::seedRandom(8);
  ReelSet reels = ReelSet::build();
  reels.spin();
  // The nudges build on one another without a spin between them, so the grid is taken afresh for
  // each column.
  for (int column = 0; column < 3; ++column) {
    const SymbolGrid before = reels.grid();
    const int index = reels.shownIndex(1, column);
    reels.nudge(column);
    EXPECT_EQ(reels.shownIndex(1, column), index == 0 ? kSymbolCount - 1 : index - 1);
    const SymbolGrid after = reels.grid();
    for (int cell = 0; cell < 9; ++cell)
      if (cell != 3 + column) {
        EXPECT_EQ(after.cells[static_cast<std::size_t>(cell)], before.cells[static_cast<std::size_t>(cell)]);
      }
    EXPECT_EQ(after.at(1, column), reels.strip(1, column)[static_cast<std::size_t>(reels.shownIndex(1, column))]);
  }
  engine::useSystemRandom();
}
