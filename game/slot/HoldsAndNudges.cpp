/*
 * Both rules depend only on their arguments and change nothing; the caller applies the answer to
 * the buttons.
 */
#include "game/slot/HoldsAndNudges.h"

namespace slot {

HoldOffer holdOfferFor(int spinCounter, bool enabling, HoldButtonState firstButton, bool wonLastSpin) {
  // Must come before the test for 3, which multiples of 6 also pass: 6 offers holds, 3 and 9
  // nudges.
  if (spinCounter % 6 == 0) return enabling ? HoldOffer::kOfferHolds : HoldOffer::kLeave;
  if (spinCounter % 3 == 0)
    return firstButton == kNudgeUsed || wonLastSpin ? HoldOffer::kLeave : HoldOffer::kOfferNudges;
  return enabling ? HoldOffer::kHide : HoldOffer::kLeave;
}

HoldTap holdTapFor(HoldButtonState state) {
  switch (state) {
    case kHoldOffered: return HoldTap::kHoldReel;
    case kNudgeOffered: return HoldTap::kNudgeReel;
    case kHeld:
    case kNudgeUsed: return HoldTap::kIgnore;
  }
  // Reached only by a value outside the enumerators.
  return HoldTap::kIgnore;
}

}  // namespace slot
