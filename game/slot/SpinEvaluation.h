#pragma once
// The evaluation of one spin (or nudge) over the nine stopped reels: line wins
// times the bet on the played lines, free spins, the progressive jackpot's pay
// and growth. No scene: the machine screen presents what this returns.
#include <array>
#include <cstdint>

#include "game/slot/LineEvaluation.h"
#include "game/slot/PayTable.h"

namespace slot {

// The symbols the nine windows show, row 0 the top row, column 0 the left.
struct SymbolGrid {
  std::array<int, 9> cells{};  // row * 3 + column

  constexpr int at(int row, int column) const { return cells[static_cast<std::size_t>(row * 3 + column)]; }
  constexpr int& at(int row, int column) { return cells[static_cast<std::size_t>(row * 3 + column)]; }
};

// The symbol at `position` of the line at `linePosition` (0-based).
constexpr int getIndex(const SymbolGrid& grid, int linePosition, int position) {
  return grid.cells[static_cast<std::size_t>(
      kLineCellIndices[static_cast<std::size_t>(linePosition)][static_cast<std::size_t>(position)])];
}

struct SpinResult {
  int32_t total = 0;                                // credits paid by this evaluation
  int lineCount = 0;                                // lines evaluated (the played lines)
  std::array<uint16_t, kLineCount> lineOutcomes{};  // tripleIndex of each played line's symbols
  uint8_t winningLines = 0;                         // bit n-1 set: line n paid or gave free spins
  int32_t freeSpinsAwarded = 0;
  bool freeSpinsWon = false;
  bool jackpotWon = false;
  int32_t jackpotShown = 0;       // the celebration's amount when the jackpot paid, else 0
  float jackpotIncrement = 0.0f;  // what the progressive grew by (0 when it paid)

  // What played line `lineNumber` (1..lineCount) won.
  const LineWin& line(int lineNumber) const {
    return kLineWins[lineOutcomes[static_cast<std::size_t>(lineNumber - 1)]];
  }
  bool lineWon(int lineNumber) const { return (winningLines >> (lineNumber - 1)) & 1u; }
};

// Pays the played lines 1..lines at `bet` credits per line. A line with three
// jackpot symbols pays its base times the bet plus the progressive times the
// bet, and the progressive restarts from 0 (a second such line gets the base
// only). Does not grow the jackpot: determinWin does, by jackpotIncrement.
SpinResult payLines(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot);

// After an evaluation without a jackpot the progressive grows by
// lines x bet / 17 and, when r2 mod 10 >= 7 (three in ten), by r1 mod 10 more.
constexpr float jackpotIncrement(int lines, int bet, uint32_t r1, uint32_t r2) {
  // Written without a branch: the three-in-ten choice cannot be predicted.
  const uint32_t bonus = (r2 % 10 >= 7) * (r1 % 10);
  return static_cast<float>(lines * bet) / 17.0f + static_cast<float>(bonus);
}

// The two draws of the jackpot's growth, r1 first.
struct GrowthDraws {
  uint32_t r1 = 0;
  uint32_t r2 = 0;
};

// The draws an evaluation takes: two of engine::random32() when no jackpot
// pays, none (zeros) when one does. Drawn as a spin starts, they are kept with
// it, so the spin evaluates the same whenever it is finished.
GrowthDraws drawGrowth(const SymbolGrid& grid, int lines, int bet, float progressiveJackpot);

// payLines, then (only when no jackpot paid) the growth from the draws.
SpinResult determinWin(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot, const GrowthDraws& draws);
// The whole evaluation with its draws taken now.
SpinResult determinWin(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot);

// Bounds a jackpot read from storage: anything not finite, negative or above
// the ceiling is treated as lost and restarts from 0. Growth stops at the
// ceiling, so the pay always fits the credits' integer arithmetic.
float sanitizedJackpot(float stored);
inline constexpr float kJackpotCeiling = 1.0e7f;

// The jackpot a machine starts with: the stored value if it was stored at most
// 75 s before `now` (a clock set backwards keeps it), otherwise 0.
float restoreJackpot(double storedAtSeconds, float storedValue, double nowSeconds);
inline constexpr double kJackpotKeepSeconds = 75.0;

}  // namespace slot
