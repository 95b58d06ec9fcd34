#include "game/slot/SpinEvaluation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Seams.h"

namespace slot {

SpinResult payLines(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot) {
  SpinResult spin;
  const int played = lines < 0 ? 0 : lines > kLineCount ? kLineCount : lines;
  // Accumulated in locals: the result is written once at the end.
  int32_t total = 0, lineCredits = 0, freeSpins = 0;
  unsigned winning = 0;
  for (int n = 0; n < played; ++n) {
    const int index = tripleIndex(getIndex(grid, n, 0), getIndex(grid, n, 1), getIndex(grid, n, 2));
    spin.lineOutcomes[static_cast<std::size_t>(n)] = static_cast<uint16_t>(index);
    const LineOutcome line = kLineOutcomes[static_cast<std::size_t>(index)];
    lineCredits += line.credits;
    freeSpins += line.freeSpins;
    winning |= static_cast<unsigned>((line.credits | line.freeSpins) != 0) << n;
    if (line.jackpot) {
      // The progressive goes to the first jackpot line and restarts from 0
      // there, so a second one gets the base only.
      total = static_cast<int32_t>(total + bet * lineCredits + static_cast<double>(progressiveJackpot) * bet);
      lineCredits = 0;
      spin.jackpotWon = true;
      spin.jackpotShown = static_cast<int32_t>((static_cast<double>(progressiveJackpot) + kJackpotBase) * bet);
      progressiveJackpot = 0.0f;
    }
  }
  spin.total = total + bet * lineCredits;
  spin.lineCount = played;
  spin.winningLines = static_cast<uint8_t>(winning);
  spin.freeSpinsAwarded = freeSpins;
  spin.freeSpinsWon = freeSpins > 0;
  return spin;
}

float jackpotIncrement(int lines, int bet, uint32_t r1, uint32_t r2) {
  float increment = static_cast<float>(lines * bet) / 17.0f;
  if (r2 % 10 >= 7) increment += static_cast<float>(r1 % 10);
  return increment;
}

SpinResult determinWin(const SymbolGrid& grid, int lines, int bet, float& progressiveJackpot) {
  SpinResult spin = payLines(grid, lines, bet, progressiveJackpot);
  if (!spin.jackpotWon) {
    const uint32_t r1 = engine::random32();
    const uint32_t r2 = engine::random32();
    spin.jackpotIncrement = jackpotIncrement(spin.lineCount, bet, r1, r2);
    progressiveJackpot = std::min(progressiveJackpot + spin.jackpotIncrement, kJackpotCeiling);
  }
  return spin;
}

float sanitizedJackpot(float stored) {
  if (!std::isfinite(stored) || stored < 0.0f || stored > kJackpotCeiling) return 0.0f;
  return stored;
}

float restoreJackpot(double storedAtSeconds, float storedValue, double nowSeconds) {
  if (nowSeconds - storedAtSeconds > kJackpotKeepSeconds) return 0.0f;
  return sanitizedJackpot(storedValue);
}

}  // namespace slot
