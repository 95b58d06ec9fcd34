#pragma once
// What one pay line wins with three given symbols. Pure and constexpr, so the
// whole line outcome table is built at compile time and the exact slot maths
// and the machine read the same answers.
#include <array>
#include <cstdint>

#include "game/slot/PayTable.h"

namespace slot {

// The winning combination of a line: symbol, pay and how many showed.
struct ItemcountBet {
  int32_t item = 0;
  int32_t pay = 0;
  int32_t count = 0;
};

struct LineWin {
  ItemcountBet result;
  int32_t win = 0;              // the line's value: bet multiplier, or free spins on a free-spin line
  bool freeSpinOnLine = false;  // the line gave free spins instead of credits
  int32_t freeSpins = 0;        // free spins this line awards
  bool jackpot = false;         // three jackpot symbols on this line
  uint8_t winningCells = 0;     // bit p set: position p is framed

  // Credits per credit bet this line pays (free-spin lines pay none).
  constexpr int32_t credits() const { return freeSpinOnLine ? 0 : win; }
  constexpr bool isWinning() const { return win > 0 || freeSpinOnLine; }
};

// Symbols are examined in order 0..9; for each one present, its entry for the
// exact count found is looked up. The best pay wins the line; a pair of the
// free-spin symbol awards its free spins and ends the search, so symbols after
// it are not examined and the line pays no credits. Three jackpot symbols mark
// the jackpot. Every position showing the winning symbol is framed.
constexpr LineWin determineLineWin(int s0, int s1, int s2) {
  LineWin line;
  int32_t best = 0;
  for (int e = 0; e < kSymbolCount; ++e) {
    const int f = (s0 == e) + (s1 == e) + (s2 == e);
    if (f == 0) continue;
    const SymbolPayouts& pays = kPayTable[static_cast<std::size_t>(e)];
    const int entry = pays.find(f);
    const int32_t g = entry >= 0 ? pays.payouts[static_cast<std::size_t>(entry)].pay : 0;
    if (e == kFreeSpinSymbol && f != 3 && entry >= 0) {
      line.freeSpins += g;
      line.freeSpinOnLine = true;
    }
    if (g > best || line.freeSpinOnLine) {
      best = g;
      line.result = {e, g, f};
    }
    if (f == 3 && line.result.item == kJackpotSymbol) line.jackpot = true;
    if (line.freeSpinOnLine) break;
  }
  if (line.result.pay <= 0 && !line.freeSpinOnLine) return LineWin{};
  line.win = line.result.pay;
  const int symbols[3] = {s0, s1, s2};
  for (int p = 0; p < 3; ++p)
    if (symbols[p] == line.result.item) line.winningCells |= static_cast<uint8_t>(1u << p);
  return line;
}

constexpr int tripleIndex(int s0, int s1, int s2) { return s0 * 100 + s1 * 10 + s2; }

// Every line outcome, indexed by tripleIndex(s0, s1, s2).
inline constexpr std::array<LineWin, 1000> kLineWins = [] {
  std::array<LineWin, 1000> table{};
  for (int s0 = 0; s0 < kSymbolCount; ++s0)
    for (int s1 = 0; s1 < kSymbolCount; ++s1)
      for (int s2 = 0; s2 < kSymbolCount; ++s2)
        table[static_cast<std::size_t>(tripleIndex(s0, s1, s2))] = determineLineWin(s0, s1, s2);
  return table;
}();

// The same outcomes in four bytes each, for the evaluation's hot loop.
struct LineOutcome {
  int16_t credits;  // per credit bet
  uint8_t freeSpins;
  bool jackpot;
};

inline constexpr std::array<LineOutcome, 1000> kLineOutcomes = [] {
  std::array<LineOutcome, 1000> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = {static_cast<int16_t>(kLineWins[i].credits()), static_cast<uint8_t>(kLineWins[i].freeSpins),
                kLineWins[i].jackpot};
  return table;
}();

}  // namespace slot
