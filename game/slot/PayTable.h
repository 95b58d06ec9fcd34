#pragma once
// The machine's fixed tables: the ten symbols and what they pay, and the eight
// pay lines over the 3 x 3 grid. Everything that pays, draws or explains a win
// (the machine screen, the help screen, the slot-math tool) reads them here.
#include <array>
#include <cstddef>
#include <cstdint>

namespace slot {

inline constexpr int kSymbolCount = 10;
inline constexpr int kJackpotSymbol = 0;   // three on a line: base pay plus the progressive
inline constexpr int kFreeSpinSymbol = 4;  // exactly two on a line: one free spin
inline constexpr int kJackpotBase = 1500;  // the jackpot's fixed part, per credit bet
inline constexpr int kMinBet = 1;
inline constexpr int kMaxBet = 8;
inline constexpr int kLineCount = 8;

// One pay entry: `count` symbols of a kind on a line pay `pay` times the bet
// (for the free-spin symbol's pair, `pay` is the number of free spins).
struct winCount {
  int32_t count = 0;
  int32_t pay = 0;
};

// A symbol's pay entries, looked up in order by an exact count.
struct SymbolPayouts {
  std::array<winCount, 3> payouts{};
  int size = 0;

  // Position of the first entry whose count equals `count`, or -1.
  constexpr int find(int count) const {
    for (int i = 0; i < size; ++i)
      if (payouts[static_cast<std::size_t>(i)].count == count) return i;
    return -1;
  }
};

inline constexpr std::array<SymbolPayouts, kSymbolCount> kPayTable = {{
    {{{{3, kJackpotBase}}}, 1},         // 0: jackpot symbol
    {{{{3, 600}}}, 1},                  // 1
    {{{{3, 500}}}, 1},                  // 2
    {{{{3, 400}}}, 1},                  // 3
    {{{{3, 300}, {2, 1}}}, 2},          // 4: a pair gives one free spin
    {{{{3, 200}}}, 1},                  // 5
    {{{{3, 150}, {2, 5}, {1, 2}}}, 3},  // 6: pays for one, two or three
    {{{{3, 100}}}, 1},                  // 7
    {{{{3, 50}}}, 1},                   // 8
    {{{{3, 25}}}, 1},                   // 9
}};

// Row codes as the line table stores them: note the order.
enum RowCode : int32_t { kMiddleRow = 0, kBottomRow = 1, kTopRow = 2 };

// Grid rows top to bottom (the machine's reel rows); row code 2 is the top row.
constexpr int gridRowOfCode(int rowCode) { return rowCode == kTopRow ? 0 : rowCode == kMiddleRow ? 1 : 2; }

struct LineColour {
  uint8_t r, g, b;
};

struct PayLine {
  int number;                       // 1..8
  std::array<int32_t, 5> rowCodes;  // only the first three are read
  LineColour colour;
};

// Lines 1-3 are the rows, 4-5 the diagonals, 6-8 the columns.
inline constexpr std::array<PayLine, kLineCount> kPayLines = {{
    {1, {0, 0, 0, 0, 0}, {0, 255, 0}},
    {2, {1, 1, 1, 1, 1}, {255, 0, 0}},
    {3, {2, 2, 2, 2, 2}, {0, 0, 255}},
    {4, {2, 0, 1, 1, 1}, {255, 0, 255}},
    {5, {1, 0, 2, 1, 1}, {255, 255, 0}},
    {6, {0, 1, 2, 1, 1}, {252, 219, 8}},
    {7, {0, 1, 2, 0, 1}, {255, 127, 0}},
    {8, {0, 1, 2, 0, 1}, {11, 248, 223}},
}};

struct GridCell {
  int row;     // 0 = top row of the grid
  int column;  // 0 = left
  friend constexpr bool operator==(GridCell, GridCell) = default;
};

// The cell read at `position` (0..2) of the line at `linePosition` (0-based,
// line n at n - 1): rows and diagonals walk the columns, lines 6-8 keep their
// own column and walk its rows.
constexpr GridCell lineCell(int linePosition, int position) {
  const PayLine& line = kPayLines[static_cast<std::size_t>(linePosition)];
  const int column = linePosition >= 5 ? linePosition - 5 : position;
  return {gridRowOfCode(line.rowCodes[static_cast<std::size_t>(position)]), column};
}

// Grid cells as one index, row * 3 + column.
constexpr int cellIndex(GridCell cell) { return cell.row * 3 + cell.column; }

// cellIndex(lineCell(...)) for every line and position.
inline constexpr std::array<std::array<int, 3>, kLineCount> kLineCellIndices = [] {
  std::array<std::array<int, 3>, kLineCount> cells{};
  for (int n = 0; n < kLineCount; ++n)
    for (int p = 0; p < 3; ++p)
      cells[static_cast<std::size_t>(n)][static_cast<std::size_t>(p)] = cellIndex(lineCell(n, p));
  return cells;
}();

}  // namespace slot
