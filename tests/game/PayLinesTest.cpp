// Pay lines and the pay table: which cells each line reads, what every row of
// the table pays on every line, and how lines add up within one spin.
#include <gtest/gtest.h>

#include <vector>

#include "game/slot/LineEvaluation.h"
#include "game/slot/SpinEvaluation.h"

using namespace slot;

namespace {

constexpr int kTop = 0, kMid = 1, kBot = 2;

// Each line's cells as (row, column), written out from the line table's
// shapes: rows, the two diagonals, then the columns read middle, bottom, top.
const std::vector<std::vector<GridCell>> kExpectedCells = {
    {{kMid, 0}, {kMid, 1}, {kMid, 2}}, {{kBot, 0}, {kBot, 1}, {kBot, 2}}, {{kTop, 0}, {kTop, 1}, {kTop, 2}},
    {{kTop, 0}, {kMid, 1}, {kBot, 2}}, {{kBot, 0}, {kMid, 1}, {kTop, 2}}, {{kMid, 0}, {kBot, 0}, {kTop, 0}},
    {{kMid, 1}, {kBot, 1}, {kTop, 1}}, {{kMid, 2}, {kBot, 2}, {kTop, 2}},
};

// Plain symbols per cell so that no line reads the same filler twice.
constexpr int kFiller[9] = {1, 2, 3, 5, 7, 8, 9, 1, 2};

SymbolGrid fillerGrid() {
  SymbolGrid grid;
  for (int c = 0; c < 9; ++c) grid.cells[static_cast<std::size_t>(c)] = kFiller[c];
  return grid;
}

struct PayRow {
  int symbol;
  int count;
  int pay;  // per credit bet
  int freeSpins;
};

// The pay table as the help screen shows it.
const std::vector<PayRow> kPayRows = {
    {0, 3, 1500, 0}, {1, 3, 600, 0}, {2, 3, 500, 0}, {3, 3, 400, 0}, {4, 3, 300, 0}, {4, 2, 0, 1},  {5, 3, 200, 0},
    {6, 3, 150, 0},  {6, 2, 5, 0},   {6, 1, 2, 0},   {7, 3, 100, 0}, {8, 3, 50, 0},  {9, 3, 25, 0},
};

}  // namespace

TEST(PayLines, EachLineReadsTheCellsOfItsShape) {
  for (int n = 0; n < kLineCount; ++n)
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(lineCell(n, p), kExpectedCells[static_cast<std::size_t>(n)][static_cast<std::size_t>(p)])
          << "line " << n + 1 << " position " << p;
}

TEST(PayLines, EveryPayRowPaysOnEveryPlayedLineInAnyPositions) {
  for (const PayRow& row : kPayRows)
    for (int n = 0; n < kLineCount; ++n)
      for (unsigned positions = 1; positions < 8; ++positions) {
        if (std::popcount(positions) != row.count) continue;
        SymbolGrid grid = fillerGrid();
        for (int p = 0; p < 3; ++p)
          if ((positions >> p) & 1u) grid.cells[static_cast<std::size_t>(kLineCellIndices[n][p])] = row.symbol;
        for (int bet : {1, 3, 8}) {
          SCOPED_TRACE(testing::Message() << "symbol " << row.symbol << " x" << row.count << " line " << n + 1
                                          << " positions " << positions << " bet " << bet);
          float jackpot = 0.0f;
          const SpinResult played = payLines(grid, n + 1, bet, jackpot);
          const LineWin& line = played.line(n + 1);
          EXPECT_EQ(line.credits(), row.pay);
          EXPECT_EQ(line.freeSpins, row.freeSpins);
          EXPECT_TRUE(played.lineWon(n + 1));
          EXPECT_EQ(line.winningCells, positions);
          EXPECT_EQ(played.freeSpinsAwarded, row.freeSpins);
          if (row.symbol != 6) {
            // No other line shows a paying combination.
            EXPECT_EQ(played.total, row.pay * bet);
            EXPECT_EQ(played.winningLines, 1u << n);
          }
          // The same grid with the line not played pays nothing for it.
          const SpinResult unplayed = payLines(grid, n, bet, jackpot);
          EXPECT_FALSE(unplayed.lineWon(n + 1));
          if (row.symbol != 6) {
            EXPECT_EQ(unplayed.total, 0);
            EXPECT_EQ(unplayed.freeSpinsAwarded, 0);
          }
        }
      }
}

TEST(PayLines, LinesWithoutAPayingCombinationPayNothing) {
  const std::vector<std::array<int, 3>> losing = {{1, 2, 3}, {0, 0, 1}, {1, 1, 2}, {4, 0, 9},
                                                  {9, 9, 8}, {0, 4, 0}, {2, 5, 2}, {3, 3, 7}};
  for (const auto& s : losing) {
    const LineWin w = determineLineWin(s[0], s[1], s[2]);
    EXPECT_FALSE(w.isWinning()) << s[0] << s[1] << s[2];
    EXPECT_EQ(w.credits(), 0);
    EXPECT_EQ(w.winningCells, 0);
  }
  float jackpot = 0.0f;
  EXPECT_EQ(payLines(fillerGrid(), kLineCount, 8, jackpot).total, 0);
}

TEST(PayLines, MixedLinesResolveAsTheTableSays) {
  struct Case {
    std::array<int, 3> symbols;
    int credits, freeSpins;
    uint8_t cells;
  };
  const std::vector<Case> cases = {
      {{6, 3, 6}, 5, 0, 0b101},  // two 6s pay 5, framed at both ends
      {{4, 4, 6}, 0, 1, 0b011},  // the free-spin pair ends the search: the 6 is not paid
      {{6, 4, 4}, 0, 1, 0b110}, {{4, 4, 4}, 300, 0, 0b111},
      {{6, 6, 4}, 5, 0, 0b011},                              // a single 4 pays nothing, the 6s pay
      {{1, 6, 1}, 2, 0, 0b010}, {{2, 2, 2}, 500, 0, 0b111},  // all three cells of a three-of-a-kind are framed
  };
  for (const Case& c : cases) {
    const LineWin w = determineLineWin(c.symbols[0], c.symbols[1], c.symbols[2]);
    EXPECT_EQ(w.credits(), c.credits) << c.symbols[0] << c.symbols[1] << c.symbols[2];
    EXPECT_EQ(w.freeSpins, c.freeSpins) << c.symbols[0] << c.symbols[1] << c.symbols[2];
    EXPECT_EQ(w.winningCells, c.cells) << c.symbols[0] << c.symbols[1] << c.symbols[2];
    EXPECT_TRUE(w.isWinning());
  }
}

TEST(PayLines, TwoWinningLinesPayBoth) {
  SymbolGrid grid = fillerGrid();
  // Top row three 9s (line 3, 25) and bottom row three 5s (line 2, 200).
  for (int c = 0; c < 3; ++c) {
    grid.at(0, c) = 9;
    grid.at(2, c) = 5;
  }
  float jackpot = 0.0f;
  const SpinResult spin = payLines(grid, 3, 4, jackpot);
  EXPECT_EQ(spin.total, (25 + 200) * 4);
  EXPECT_EQ(spin.winningLines, 0b110);
  // With two lines played only the bottom row counts.
  EXPECT_EQ(payLines(grid, 2, 4, jackpot).total, 200 * 4);
}

TEST(PayLines, FreeSpinPairsOnSeveralLinesAddUp) {
  SymbolGrid grid = fillerGrid();
  grid.at(1, 0) = 4;  // middle row and left column share this cell
  grid.at(1, 1) = 4;  // middle row, both diagonals, centre column
  grid.at(2, 0) = 4;  // bottom-left: bottom row, diagonal 5, left column
  float jackpot = 0.0f;
  const SpinResult spin = payLines(grid, kLineCount, 2, jackpot);
  // Pairs of 4 on line 1 (middle row), line 5 (bottom-left diagonal) and line 6 (left column).
  EXPECT_EQ(spin.freeSpinsAwarded, 3);
  EXPECT_TRUE(spin.freeSpinsWon);
  EXPECT_EQ(spin.total, 0);
  EXPECT_EQ(spin.winningLines, (1u << 0) | (1u << 4) | (1u << 5));
}
