#pragma once
// Two per-evaluation rules that follow the pay: which win sound plays, and the
// countdown to the bonus hub's offer.
#include "game/slot/SpinEvaluation.h"

namespace slot {

// The effect for an evaluation's result: "coinfall" for free spins or the
// jackpot and for totals of 2500 or more, "cashreg" for 1001..2499, "bonus"
// for 1..1000; nullptr when nothing was won.
const char* winSoundFor(const SpinResult& spin);

// The bonus hub is offered when the countdown has reached 0 and bonus games
// are on; the countdown then restarts at 20..26 (one engine::random32() draw)
// and the evaluation's step takes one off. With bonus games off a countdown at
// 0 restarts at 20..26 without that step. Returns whether to offer the hub.
bool advanceBonusCountdown(int& bonusCountdown, bool bonusGamesOn);
inline constexpr int kFirstBonusCountdown = 20;

}  // namespace slot
