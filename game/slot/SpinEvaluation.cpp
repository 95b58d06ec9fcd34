/*
 * Turns the nine stopped symbols into credits, free spins and a new progressive value. payLines
 * sums the lines and empties the progressive on a jackpot; determinWin calls it and otherwise
 * applies the growth. The growth draws can be taken ahead by drawGrowth and passed in later, or
 * taken on the spot by the shorter determinWin.
 */
#include "game/slot/SpinEvaluation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Seams.h"

namespace slot {

namespace {

// Calls step(n) for n = 0..7 with constant indices, so the line table's cells
// are constants in the evaluation.
template <class Step, std::size_t... N>
void forEachLine(Step&& step, std::index_sequence<N...>) {
  (step(std::integral_constant<std::size_t, N>()), ...);
}

}  // namespace

SpinResult payLines(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot) {
  SpinResult spin;
  const int played = lines < 0 ? 0 : lines > kLineCount ? kLineCount : lines;
  // Accumulated in locals: the result is written once at the end.
  int32_t total = 0, lineCredits = 0, freeSpins = 0;
  unsigned winning = 0;
  forEachLine(
      [&](auto n) {
        if (static_cast<int>(n()) >= played) return;
        constexpr auto& cells = kLineCellIndices[n()];
        const int index = tripleIndex(grid.cells[cells[0]], grid.cells[cells[1]], grid.cells[cells[2]]);
        spin.lineOutcomes[n()] = static_cast<uint16_t>(index);
        const LineOutcome line = kLineOutcomes[static_cast<std::size_t>(index)];
        lineCredits += line.credits;
        freeSpins += line.freeSpins;
        winning |= static_cast<unsigned>((line.credits | line.freeSpins) != 0) << n();
        // Credits gathered so far are paid together with the progressive and then zeroed, or the
        // final sum would pay them twice. With bet 2, 100 line credits and a progressive of 3.7,
        // total becomes 200 + 7.4, cut to 207.
        if (line.jackpot) {
          // The progressive goes to the first jackpot line and restarts from 0
          // there, so a second one gets the base only.
          total = static_cast<int32_t>(total + bet * lineCredits + static_cast<double>(progressiveJackpot) * bet);
          lineCredits = 0;
          spin.jackpotWon = true;
          spin.jackpotShown = static_cast<int32_t>((static_cast<double>(progressiveJackpot) + kJackpotBase) * bet);
          progressiveJackpot = 0.0f;
        }
      },
      std::make_index_sequence<kLineCount>());
  spin.total = total + bet * lineCredits;
  spin.lineCount = played;
  spin.winningLines = static_cast<uint8_t>(winning);
  spin.freeSpinsAwarded = freeSpins;
  spin.freeSpinsWon = freeSpins > 0;
  return spin;
}

GrowthDraws drawGrowth(const SymbolGrid& grid, int lines, int bet, float progressiveJackpot) {
  // A trial evaluation: progressiveJackpot is this function's own copy, so a jackpot here does not
  // empty the caller's.
  if (payLines(grid, lines, bet, progressiveJackpot).jackpotWon) return {};
  const uint32_t r1 = engine::random32();
  const uint32_t r2 = engine::random32();
  return {r1, r2};
}

SpinResult determinWin(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot,
                       const GrowthDraws& draws) {
  SpinResult spin = payLines(grid, lines, bet, progressiveJackpot);
  if (!spin.jackpotWon) {
    // Uses the clamped line count. Five lines at bet 17 with r1 = 13 and r2 = 8 grow it by 5 + 3 =
    // 8.
    spin.jackpotIncrement = jackpotIncrement(spin.lineCount, bet, draws.r1, draws.r2);
    progressiveJackpot = std::min(progressiveJackpot + spin.jackpotIncrement, kJackpotCeiling);
  }
  return spin;
}

SpinResult determinWin(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot) {
  return determinWin(grid, lines, bet, progressiveJackpot, drawGrowth(grid, lines, bet, progressiveJackpot));
}

float sanitizedJackpot(float stored) {
  // NaN needs the isfinite test, since both comparisons are false for it.
  if (!std::isfinite(stored) || stored < 0.0f || stored > kJackpotCeiling) return 0.0f;
  return stored;
}

float restoreJackpot(double storedAtSeconds, float storedValue, double nowSeconds) {
  if (nowSeconds - storedAtSeconds > kJackpotKeepSeconds) return 0.0f;
  return sanitizedJackpot(storedValue);
}

}  // namespace slot
