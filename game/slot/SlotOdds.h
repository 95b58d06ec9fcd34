#pragma once
// Exact odds of one evaluation by enumeration of every grid, and the figures
// of a paid spin with the free spins it brings. Wins are counted in credits
// per credit bet from the pay table (the jackpot's base included, its
// progressive part not: that part's long-run mean is in SlotReturn.h).
#include <array>
#include <span>
#include <vector>

#include "game/slot/PayTable.h"

namespace slot {

struct EvaluationOdds {
  double meanWin = 0;                // E[W]
  double meanWinSquared = 0;         // E[W^2]
  double meanFreeSpins = 0;          // E[F]
  double meanWinTimesFreeSpins = 0;  // E[W F]
  double meanFreeSpinsSquared = 0;   // E[F^2]
  double hitChance = 0;              // P(W > 0)
  double freeSpinChance = 0;         // P(F > 0)
  double awardChance = 0;            // P(W > 0 or F > 0)
  double jackpotChance = 0;          // P(three jackpot symbols on a line)
  double grids = 0;                  // grids counted (10^9 when complete)
};

// Odds for each prefix of `linePositions` (0-based lines): entry k plays the
// first k + 1 of them. Grids are enumerated up to the exchange of the symbols
// that pay for three of a kind only, each class weighted by its size, so the
// figures are exact.
std::vector<EvaluationOdds> exactOdds(std::span<const int> linePositions);

// exactOdds for the machine's lines 1..8: entry lines - 1.
std::array<EvaluationOdds, kLineCount> exactOddsByLines();

// A paid spin and every free spin it leads to, per credit staked, from the
// odds of its evaluations (fixed pays; the progressive's mean is added by
// SlotReturn.h's returnToPlayer).
struct RoundFigures {
  double meanReturn;  // per credit staked
  double standardDeviation;
  double evaluations;  // mean evaluations per paid spin
};
RoundFigures roundFigures(const EvaluationOdds& odds, int lines);

}  // namespace slot
