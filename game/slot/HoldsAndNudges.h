#pragma once
// When the machine offers holds or nudges on the three middle-row buttons,
// and what a tap on one of them does, as plain rules over the button states.

namespace slot {

// A hold button's state, kept in the button's tag.
enum HoldButtonState : int {
  kHoldOffered = 0,  // also idle while hidden
  kHeld = 1,
  kNudgeOffered = 3,
  kNudgeUsed = 4,
};

// What the buttons should do, as gameScene::hideShowHold understands it
// (0 hide, 1 offer holds, 2 offer nudges), or leave them as they are.
enum class HoldOffer : int {
  kHide = 0,
  kOfferHolds = 1,
  kOfferNudges = 2,
  kLeave = -1,
};

// The offer rule applied whenever the controls are enabled or disabled.
// `spinCounter` is 1 + the evaluations so far; `firstButton` is the state of
// hold button 1; `wonLastSpin` whether the last evaluation paid or gave free spins.
HoldOffer holdOfferFor(int spinCounter, bool enabling, HoldButtonState firstButton, bool wonLastSpin);

// What a tap on a hold button does.
enum class HoldTap {
  kIgnore,     // held already, or in no state that reacts
  kHoldReel,   // this button becomes held, the other two are hidden
  kNudgeReel,  // all three become used and hidden; the reel above is nudged
};
HoldTap holdTapFor(HoldButtonState state);

}  // namespace slot
