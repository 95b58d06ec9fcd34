// The progressive jackpot: its pay on three jackpot symbols, its growth after
// every other evaluation, and its survival over a short restart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Seams.h"
#include "game/slot/SpinEvaluation.h"

using namespace slot;

namespace {

SymbolGrid plainGrid() {
  SymbolGrid grid;
  grid.cells = {1, 2, 3, 5, 7, 8, 9, 1, 2};
  return grid;
}

}  // namespace

TEST(Jackpot, ThreeJackpotSymbolsPayBaseAndProgressiveTimesBet) {
  SymbolGrid grid = plainGrid();
  for (int c = 0; c < 3; ++c) grid.at(1, c) = kJackpotSymbol;  // line 1
  float jackpot = 100.0f;
  const SpinResult spin = determinWin(grid, 1, 2, jackpot);
  EXPECT_TRUE(spin.jackpotWon);
  EXPECT_EQ(spin.total, 3000 + 200);
  EXPECT_EQ(spin.jackpotShown, 3200);
  EXPECT_EQ(jackpot, 0.0f);  // restarts and does not grow on this spin
  EXPECT_EQ(spin.jackpotIncrement, 0.0f);
}

TEST(Jackpot, SecondJackpotLineGetsTheBaseOnly) {
  SymbolGrid grid = plainGrid();
  for (int c = 0; c < 3; ++c) {
    grid.at(1, c) = kJackpotSymbol;  // line 1
    grid.at(2, c) = kJackpotSymbol;  // line 2
  }
  float jackpot = 40.5f;
  const SpinResult spin = payLines(grid, 2, 3, jackpot);
  EXPECT_EQ(spin.total, 1500 * 3 + static_cast<int>(40.5 * 3) + 1500 * 3);
  EXPECT_EQ(spin.jackpotShown, 1500 * 3);  // the celebration restarts with the second line's amount
  EXPECT_EQ(jackpot, 0.0f);
}

TEST(Jackpot, JackpotLineNotPlayedPaysNothing) {
  SymbolGrid grid = plainGrid();
  for (int r = 0; r < 3; ++r) grid.at(r, 2) = kJackpotSymbol;  // line 8, the right column
  float jackpot = 500.0f;
  const SpinResult spin = payLines(grid, 7, 1, jackpot);
  EXPECT_FALSE(spin.jackpotWon);
  EXPECT_EQ(spin.total, 0);
  EXPECT_EQ(jackpot, 500.0f);
}

TEST(Jackpot, GrowthIsLinesTimesBetOverSeventeenPlusThreeInTenBonus) {
  struct Case {
    int lines, bet;
    uint32_t r1, r2;
    float expected;
  };
  const std::vector<Case> cases = {
      {1, 1, 5, 0, 1.0f / 17.0f},     // r2 mod 10 = 0: no bonus
      {8, 8, 123, 6, 64.0f / 17.0f},  // 6 < 7: no bonus
      {8, 8, 123, 7, 64.0f / 17.0f + 3.0f}, {3, 2, 19, 1999, 6.0f / 17.0f + 9.0f},
      {4, 1, 10, 8, 4.0f / 17.0f},  // bonus of r1 mod 10 = 0
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(jackpotIncrement(c.lines, c.bet, c.r1, c.r2), c.expected) << c.lines << "x" << c.bet;
  // Never the integer quotient: a single line at bet 1 still grows.
  EXPECT_GT(jackpotIncrement(1, 1, 0, 0), 0.0f);
}

TEST(Jackpot, EveryEvaluationWithoutJackpotGrowsByTheRuleWithTwoDraws) {
  engine::seedRandom(99);
  float jackpot = 10.0f;
  for (int spin = 0; spin < 200; ++spin) {
    // Replay the two draws the evaluation is about to take.
    engine::seedRandom(1000 + spin);
    const uint32_t r1 = engine::random32();
    const uint32_t r2 = engine::random32();
    engine::seedRandom(1000 + spin);
    const float before = jackpot;
    const SpinResult result = determinWin(plainGrid(), 5, 3, jackpot);
    EXPECT_FLOAT_EQ(jackpot, before + jackpotIncrement(5, 3, r1, r2));
    EXPECT_FLOAT_EQ(result.jackpotIncrement, jackpotIncrement(5, 3, r1, r2));
  }
  engine::useSystemRandom();
}

TEST(Jackpot, GrowthStopsAtTheCeiling) {
  engine::seedRandom(5);
  float jackpot = kJackpotCeiling;
  determinWin(plainGrid(), 8, 8, jackpot);
  EXPECT_EQ(jackpot, kJackpotCeiling);
  engine::useSystemRandom();
}

TEST(Jackpot, SurvivesARestartWithinSeventyFiveSeconds) {
  const double stored = 1'700'000'000.0;
  struct Case {
    double later;
    float expected;
  };
  const std::vector<Case> cases = {{0, 321.5f},  {60, 321.5f}, {75, 321.5f},
                                   {75.5, 0.0f}, {80, 0.0f},   {-3600, 321.5f}};  // clock set back keeps it
  for (const Case& c : cases) EXPECT_EQ(restoreJackpot(stored, 321.5f, stored + c.later), c.expected) << c.later;
}

TEST(Jackpot, DamagedStoredValuesRestartFromZero) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f,
                       kJackpotCeiling * 2};
  for (float value : bad) EXPECT_EQ(restoreJackpot(100.0, value, 110.0), 0.0f) << value;
  EXPECT_EQ(sanitizedJackpot(1234.25f), 1234.25f);
}
