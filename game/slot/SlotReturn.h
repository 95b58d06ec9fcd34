#pragma once
// The machine's exact long-run return, computed at compile time from the pay
// table, the line table and the jackpot rule, so the help screen can show it
// and the slot-math tool prints the same number.
//
// Model: each window shows each symbol with chance 1/10, independently (a
// 32-bit draw modulo 10 is uniform to within 1.4e-9). Bet and lines stay fixed;
// every evaluation, free spins included, grows the progressive unless it paid
// it, and the progressive's long-run pay per evaluation is bet x mean growth x
// (1 - chance of a jackpot), the renewal-reward value of a pot that starts at 0
// after each payment. Free spins add their expected value: a paid spin is worth
// its own evaluation plus F evaluations more on average, each again bringing F,
// so value = evaluation / (1 - F). Holds and nudges (the player's choices) are
// not counted.
#include <array>
#include <bit>
#include <cstdint>

#include "game/slot/LineEvaluation.h"
#include "game/slot/PayTable.h"

namespace slot {

// Sums of one line's credits and free spins over all 1000 symbol triples.
inline constexpr int64_t kLinePaySum = [] {
  int64_t sum = 0;
  for (const LineWin& w : kLineWins) sum += w.credits();
  return sum;
}();
inline constexpr int64_t kLineFreeSpinSum = [] {
  int64_t sum = 0;
  for (const LineWin& w : kLineWins) sum += w.freeSpins;
  return sum;
}();

// Mean credits per credit bet, and mean free spins, of one line.
inline constexpr double kLineMeanPay = static_cast<double>(kLinePaySum) / 1000.0;
inline constexpr double kLineMeanFreeSpins = static_cast<double>(kLineFreeSpinSum) / 1000.0;

// Bit mask of the grid cells (row * 3 + column) that line `linePosition` reads.
constexpr unsigned lineCellMask(int linePosition) {
  unsigned mask = 0;
  for (int p = 0; p < 3; ++p) mask |= 1u << cellIndex(lineCell(linePosition, p));
  return mask;
}

// Of the 10^9 grids, how many show three jackpot symbols on at least one of
// lines 1..lines (inclusion-exclusion over the sets of lines).
constexpr int64_t jackpotGridCount(int lines) {
  int64_t count = 0;
  for (unsigned set = 1; set < (1u << lines); ++set) {
    unsigned cells = 0;
    int size = 0;
    for (int n = 0; n < lines; ++n)
      if ((set >> n) & 1u) {
        cells |= lineCellMask(n);
        ++size;
      }
    int64_t grids = 1;
    for (int free = 9 - std::popcount(cells); free > 0; --free) grids *= 10;
    count += size % 2 ? grids : -grids;
  }
  return count;
}

constexpr double jackpotHitChance(int lines) { return static_cast<double>(jackpotGridCount(lines)) / 1.0e9; }

// Exact chance and mean of a 32-bit draw reduced modulo 10 (values 0..5 are
// one draw in 2^32 likelier than 6..9).
constexpr int64_t residueCount(int k) { return (int64_t{0xFFFFFFFF} - k) / 10 + 1; }
inline constexpr double kTwoTo32 = 4294967296.0;
inline constexpr double kBonusGrowthChance = static_cast<double>(residueCount(7) + residueCount(8) + residueCount(9)) /
                                             kTwoTo32;
inline constexpr double kBonusGrowthMean = [] {
  int64_t sum = 0;
  for (int k = 0; k < 10; ++k) sum += k * residueCount(k);
  return static_cast<double>(sum) / kTwoTo32;
}();

// Mean growth of the progressive after an evaluation that did not pay it, with
// the quotient computed in float exactly as the machine does.
constexpr double meanJackpotIncrement(int lines, int bet) {
  return static_cast<double>(static_cast<float>(lines * bet) / 17.0f) + kBonusGrowthChance * kBonusGrowthMean;
}

// Long-run progressive pay (above the base) per evaluation, in credits.
constexpr double meanProgressivePay(int lines, int bet) {
  return bet * meanJackpotIncrement(lines, bet) * (1.0 - jackpotHitChance(lines));
}

// Mean free spins one evaluation awards.
constexpr double meanFreeSpins(int lines) { return lines * kLineMeanFreeSpins; }

// Mean credits one evaluation pays: line wins (jackpot base included) plus the
// progressive's share.
constexpr double meanEvaluationPay(int lines, int bet) {
  return bet * lines * kLineMeanPay + meanProgressivePay(lines, bet);
}

// Expected credits returned per credit staked on a paid spin, free spins included.
constexpr double returnToPlayer(int lines, int bet) {
  return meanEvaluationPay(lines, bet) / (1.0 - meanFreeSpins(lines)) / (bet * lines);
}

}  // namespace slot
