/*
 * Plays paid spins in a loop and gathers totals from which return and spread are derived. The
 * progressive carries over from round to round, while the free spins are used up within the round
 * that won them.
 */
#include "game/slot/SlotSimulator.h"

#include <cmath>

#include "engine/core/Seams.h"
#include "game/slot/ReelStrips.h"
#include "game/slot/SpinEvaluation.h"

namespace slot {

// Root of the mean square less the squared mean: rounds returning 0 and 2 give sqrt(4 / 2 - 1) =
// 1. fmax keeps a rounding error below zero out of the root.
double SimulationFigures::roundStandardDeviation() const {
  const double n = static_cast<double>(paidSpins);
  const double mean = returnPerCredit();
  return std::sqrt(std::fmax(sumRoundSquares / n - mean * mean, 0.0));
}

double SimulationFigures::standardError() const {
  return roundStandardDeviation() / std::sqrt(static_cast<double>(paidSpins));
}

SimulationFigures simulateSpins(uint64_t paidSpins, int lines, int bet, uint64_t seed) {
  engine::seedRandom(seed);
  ReelSet reels = ReelSet::build();
  SimulationFigures figures;
  float progressiveJackpot = 0.0f;
  int32_t freeSpins = 0;
  const double stake = bet * lines;
  while (figures.paidSpins < paidSpins) {
    figures.paidSpins += 1;
    figures.staked += stake;
    double round = 0.0;
    for (;;) {
      reels.spin();
      const SpinResult spin = determinWin(reels.grid(), lines, bet, progressiveJackpot);
      figures.evaluations += 1;
      round += spin.total;
      if (spin.total > 0) figures.hits += 1;
      if (spin.freeSpinsWon) figures.freeSpinAwards += 1;
      if (spin.jackpotWon) figures.jackpots += 1;
      freeSpins += spin.freeSpinsAwarded;
      // A paid spin awarding 2 free spins makes three evaluations, the counter going 2, 1, 0;
      // awards won on the way extend the round.
      if (freeSpins == 0) break;
      freeSpins -= 1;  // the next spin is free
    }
    figures.won += round;
    const double perCredit = round / stake;
    figures.sumRoundSquares += perCredit * perCredit;
  }
  return figures;
}

}  // namespace slot
