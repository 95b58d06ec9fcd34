// The exact slot maths against independent counts, and the seeded simulator
// against the exact return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/slot/LineEvaluation.h"
#include "game/slot/SlotOdds.h"
#include "game/slot/SlotReturn.h"
#include "game/slot/SlotSimulator.h"

using namespace slot;

namespace {

// Plain enumeration of every symbol on every cell the lines use.
std::vector<EvaluationOdds> bruteForceOdds(const std::vector<int>& lines) {
  // Cells shared by several lines are listed once, so no grid is counted twice: three lines
  // meeting only in the centre need 9 - 2 = 7 cells and 10^7 grids, not 10^9.
  std::vector<int> cells;
  for (int n : lines)
    for (int p = 0; p < 3; ++p) {
      const int cell = kLineCellIndices[static_cast<std::size_t>(n)][static_cast<std::size_t>(p)];
      if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
    }
  // Entry k describes play on the first k + 1 lines of the list, not line k alone.
  std::vector<EvaluationOdds> sums(lines.size());
  std::array<int, 9> symbol{};
  long long grids = 1;
  for (std::size_t i = 0; i < cells.size(); ++i) grids *= 10;
  for (long long g = 0; g < grids; ++g) {
    // The decimal digits of g are the symbols, lowest first: 407 puts 7, 0 and 4 on the first
    // three cells and 0 on the rest. Counting g up therefore visits each combination once.
    long long rest = g;
    for (int cell : cells) {
      symbol[static_cast<std::size_t>(cell)] = static_cast<int>(rest % 10);
      rest /= 10;
    }
    // These run on from line to line, so each entry includes the wins of the lines before it. Once
    // a jackpot is seen it stays set, and a grid with two jackpot lines counts once.
    double w = 0, f = 0;
    bool jackpot = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const auto& c = kLineCellIndices[static_cast<std::size_t>(lines[k])];
      const LineWin& line = kLineWins[static_cast<std::size_t>(tripleIndex(symbol[c[0]], symbol[c[1]], symbol[c[2]]))];
      w += line.credits();
      f += line.freeSpins;
      jackpot |= line.jackpot;
      EvaluationOdds& s = sums[k];
      s.meanWin += w;
      s.meanWinSquared += w * w;
      s.meanFreeSpins += f;
      s.meanWinTimesFreeSpins += w * f;
      s.meanFreeSpinsSquared += f * f;
      s.hitChance += w > 0;
      s.freeSpinChance += f > 0;
      s.awardChance += w > 0 || f > 0;
      s.jackpotChance += jackpot;
    }
  }
  // Dividing by the number of grids turns sums into means and counts into chances. The grids field
  // is not filled in, and expectSameOdds does not compare it.
  for (EvaluationOdds& s : sums) {
    for (double* v : {&s.meanWin, &s.meanWinSquared, &s.meanFreeSpins, &s.meanWinTimesFreeSpins,
                      &s.meanFreeSpinsSquared, &s.hitChance, &s.freeSpinChance, &s.awardChance, &s.jackpotChance})
      *v /= static_cast<double>(grids);
  }
  return sums;
}

void expectSameOdds(const EvaluationOdds& a, const EvaluationOdds& b) {
  // The tolerance is absolute up to 1 and relative above it: for an expected 5000 it is 5e-6.
  const auto near = [](double x, double y) { EXPECT_NEAR(x, y, 1e-9 * std::max(1.0, std::fabs(y))); };
  near(a.meanWin, b.meanWin);
  near(a.meanWinSquared, b.meanWinSquared);
  near(a.meanFreeSpins, b.meanFreeSpins);
  near(a.meanWinTimesFreeSpins, b.meanWinTimesFreeSpins);
  near(a.meanFreeSpinsSquared, b.meanFreeSpinsSquared);
  near(a.hitChance, b.hitChance);
  near(a.freeSpinChance, b.freeSpinChance);
  near(a.awardChance, b.awardChance);
  near(a.jackpotChance, b.jackpotChance);
}

}  // namespace

// Usable at compile time, as the help screen needs it.
static_assert(returnToPlayer(kLineCount, 1) > 0.0);

TEST(SlotMath, LineMeansFollowFromThePayTable) {
  // Threes: 1500+600+500+400+300+200+150+100+50+25 = 3825 over the 1000
  // triples; two 6s: 27 triples x 5; one 6: 243 triples, 3 of them with a
  // pair of 4s (a free spin instead), 240 x 2.
  EXPECT_EQ(kLinePaySum, 3825 + 27 * 5 + 240 * 2);
  // Exactly two 4s: 3 places for the odd symbol x 9 symbols.
  EXPECT_EQ(kLineFreeSpinSum, 27);
}

TEST(SlotMath, JackpotChanceCountsSharedCellsOnce) {
  // A jackpot on one line fixes 3 of the 9 cells, leaving 10^6 fillings for the other six.
  EXPECT_EQ(jackpotGridCount(1), 1'000'000);
  // Rows 1 and 2 share no cell: 2 x 10^6 - 10^3 grids show at least one.
  EXPECT_EQ(jackpotGridCount(2), 2'000'000 - 1'000);
}

TEST(SlotMath, EnumerationAgreesWithBruteForceOnOverlappingLines) {
  // Middle row, centre column and a diagonal all meet in the centre cell.
  for (const std::vector<int>& lines : {std::vector<int>{0}, std::vector<int>{0, 1}, std::vector<int>{0, 6, 3}}) {
    const std::vector<EvaluationOdds> exact = exactOdds(lines);
    const std::vector<EvaluationOdds> brute = bruteForceOdds(lines);
    ASSERT_EQ(exact.size(), brute.size());
    for (std::size_t k = 0; k < exact.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "lines " << lines.size() << " prefix " << k);
      expectSameOdds(exact[k], brute[k]);
    }
  }
}

TEST(SlotMath, EnumerationCoversEveryGridAndMatchesTheClosedForms) {
  const auto odds = exactOddsByLines();
  for (int lines = 1; lines <= kLineCount; ++lines) {
    const EvaluationOdds& o = odds[static_cast<std::size_t>(lines - 1)];
    EXPECT_DOUBLE_EQ(o.grids, 1e9);
    // Means add up over lines even when these share cells, so a plain product is enough; the
    // jackpot chance has no such shortcut.
    EXPECT_NEAR(o.meanWin, lines * kLineMeanPay, 1e-9);
    EXPECT_NEAR(o.meanFreeSpins, meanFreeSpins(lines), 1e-12);
    EXPECT_NEAR(o.jackpotChance, jackpotHitChance(lines), 1e-12);
    const RoundFigures round = roundFigures(o, lines);
    // A free spin can award more free spins, so one paid spin leads to 1 / (1 - mean) evaluations
    // on average: with 27 free spins per 1000 on one line that is 1 / 0.973, about 1.028. The last
    // division, by the stake of bet 3 times the lines, gives the return per credit.
    const double progressive = meanProgressivePay(lines, 3) / (1.0 - meanFreeSpins(lines)) / (3 * lines);
    EXPECT_NEAR(returnToPlayer(lines, 3), round.meanReturn + progressive, 1e-12);
    EXPECT_GT(round.standardDeviation, 0.0);
  }
}

TEST(SlotMath, SimulatorAgreesWithTheExactReturn) {
  struct Case {
    int lines, bet;
    uint64_t spins;
  };
  const auto odds = exactOddsByLines();
  for (const Case& c : {Case{8, 1, 600'000}, Case{1, 8, 600'000}, Case{4, 8, 400'000}}) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, bet " << c.bet);
    const SimulationFigures f = simulateSpins(c.spins, c.lines, c.bet, 1234);
    EXPECT_EQ(f.paidSpins, c.spins);
    // The fixed seed makes the run repeatable; four standard errors are the margin by which its
    // figures may differ from the exact ones.
    EXPECT_NEAR(f.returnPerCredit(), returnToPlayer(c.lines, c.bet), 4 * f.standardError());
    // Hit and free-spin frequencies per evaluation, binomial standard errors.
    const EvaluationOdds& o = odds[static_cast<std::size_t>(c.lines - 1)];
    // The chances are per evaluation, free spins included, so the counts are divided by this and
    // not by the paid spins.
    const double n = static_cast<double>(f.evaluations);
    EXPECT_NEAR(f.hits / n, o.hitChance, 4 * std::sqrt(o.hitChance * (1 - o.hitChance) / n));
    EXPECT_NEAR(f.freeSpinAwards / n, o.freeSpinChance, 4 * std::sqrt(o.freeSpinChance * (1 - o.freeSpinChance) / n));
    EXPECT_NEAR(static_cast<double>(f.evaluations) / f.paidSpins, roundFigures(o, c.lines).evaluations, 0.01);
  }
}
