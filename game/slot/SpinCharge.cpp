/*
 * Settles a spin's cost by changing the caller's counters in place; credits exactly equal to the
 * stake suffice.
 */
#include "game/slot/SpinCharge.h"

namespace slot {

SpinCharge chargeSpin(double& credits, int32_t& freeSpins, int bet, int lines) {
  if (freeSpins > 0) {
    freeSpins -= 1;
    return SpinCharge::kFreeSpin;
  }
  const double stake = stakeFor(bet, lines);
  if (credits < stake) return SpinCharge::kRefused;
  credits -= stake;
  return SpinCharge::kStake;
}

}  // namespace slot
