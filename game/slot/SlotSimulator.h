#pragma once
// Plays seeded spins through the machine's own rules: nine reels with their
// own strips, the evaluation, free spins spent before the next stake and the
// progressive jackpot's growth and pay. What the player wins per credit staked
// converges on returnToPlayer().
#include <cstdint>

namespace slot {

struct SimulationFigures {
  uint64_t paidSpins = 0;
  uint64_t evaluations = 0;     // paid and free spins
  uint64_t hits = 0;            // evaluations that paid credits
  uint64_t freeSpinAwards = 0;  // evaluations that awarded free spins
  uint64_t jackpots = 0;
  double staked = 0;
  double won = 0;
  double sumRoundSquares = 0;  // per paid spin with its free spins, in credits per credit staked

  double returnPerCredit() const { return won / staked; }
  // Spread of one paid spin's return (free spins included) and the standard
  // error of returnPerCredit that follows from it.
  double roundStandardDeviation() const;
  double standardError() const;
};

// Seeds engine::random32() with `seed`, builds a machine's reels and plays
// `paidSpins` paid spins at `lines` lines and `bet` credits per line, each
// followed by the free spins it brings; the progressive starts at 0.
SimulationFigures simulateSpins(uint64_t paidSpins, int lines, int bet, uint64_t seed);

}  // namespace slot
