/*
 * Picks a sound from the total and the free-spin and jackpot flags, and steps the caller's
 * countdown once per evaluation.
 */
#include "game/slot/SpinEvents.h"

#include "engine/core/Seams.h"

namespace slot {
namespace {

int renewedCountdown() { return static_cast<int>(engine::random32() % 7) + kFirstBonusCountdown; }

}  // namespace

const char* winSoundFor(const SpinResult& spin) {
  if (spin.total < 1) return spin.freeSpinsWon ? "coinfall" : nullptr;
  if (spin.freeSpinsWon || spin.jackpotWon || spin.total >= 2500) return "coinfall";
  return spin.total > 1000 ? "cashreg" : "bonus";
}

bool advanceBonusCountdown(int& bonusCountdown, bool bonusGamesOn) {
  const bool offer = bonusCountdown == 0 && bonusGamesOn;
  if (offer) bonusCountdown = renewedCountdown();
  // After an offer the countdown is already renewed, so the decrement follows: 0 becomes, say, 23
  // and leaves as 22.
  if (bonusCountdown == 0)
    bonusCountdown = renewedCountdown();
  else
    bonusCountdown -= 1;
  return offer;
}

}  // namespace slot
