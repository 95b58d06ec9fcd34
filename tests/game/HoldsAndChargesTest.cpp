// When holds and nudges are offered, what a tap on them does, and what a spin costs.
#include <gtest/gtest.h>

#include <vector>

#include "game/slot/HoldsAndNudges.h"
#include "game/slot/SpinCharge.h"

using namespace slot;

// Checks the slot rules that decide when holds and nudges are offered, how a tap on a hold button
// is taken and how a spin is paid for. The rules are plain functions of their arguments, so each
// test feeds in values and reads the result without a scene. chargeSpin also changes the credits
// and free spins passed to it, so both are checked after the call. The spin counter runs one ahead
// of the finished evaluations: counter 6 means five are done.
TEST(HoldOffer, FollowsTheSpinCounter) {
  struct Case {
    int spinCounter;
    bool enabling;
    HoldButtonState first;
    bool won;
    HoldOffer expected;
  };
  const std::vector<Case> cases = {
      {6, true, kHoldOffered, false, HoldOffer::kOfferHolds},  // after the 5th evaluation
      {6, true, kHoldOffered, true, HoldOffer::kOfferHolds},   // holds come after wins too
      {12, true, kNudgeUsed, false, HoldOffer::kOfferHolds},
      {6, false, kHoldOffered, false, HoldOffer::kLeave},        // disabling leaves them
      {3, true, kHoldOffered, false, HoldOffer::kOfferNudges},   // after the 2nd evaluation, no win
      {3, true, kHoldOffered, true, HoldOffer::kLeave},          // ... but not after a win
      {9, true, kNudgeUsed, false, HoldOffer::kLeave},           // nudge already used
      {9, false, kHoldOffered, false, HoldOffer::kOfferNudges},  // enabling and disabling alike
      {15, true, kHeld, false, HoldOffer::kOfferNudges},
      {1, true, kHoldOffered, false, HoldOffer::kHide},
      {4, true, kHeld, false, HoldOffer::kHide},
      {5, true, kHoldOffered, true, HoldOffer::kHide},
      {7, false, kHeld, false, HoldOffer::kLeave},
  };
  for (const Case& c : cases)
    EXPECT_EQ(holdOfferFor(c.spinCounter, c.enabling, c.first, c.won), c.expected)
        << "spinCounter " << c.spinCounter << " enabling " << c.enabling << " first " << c.first << " won " << c.won;
}

TEST(HoldOffer, HoldsAndNudgesComeOnlyAtTheirEvaluations) {
  std::vector<int> holds, nudges;
  for (int evaluations = 1; evaluations <= 20; ++evaluations) {
    // The + 1 turns finished evaluations into the counter: 5 gives 6, a multiple of six, so holds;
    // 2 gives 3 and 20 gives 21, multiples of three but not of six, so nudges.
    const HoldOffer offer = holdOfferFor(evaluations + 1, true, kHoldOffered, false);
    if (offer == HoldOffer::kOfferHolds) holds.push_back(evaluations);
    if (offer == HoldOffer::kOfferNudges) nudges.push_back(evaluations);
  }
  EXPECT_EQ(holds, (std::vector<int>{5, 11, 17}));
  EXPECT_EQ(nudges, (std::vector<int>{2, 8, 14, 20}));
}

// The two offered states act on a tap; a reel already held or a nudge already used ignores it.
TEST(HoldTap, EachStateReactsAsItShould) {
  EXPECT_EQ(holdTapFor(kHoldOffered), HoldTap::kHoldReel);
  EXPECT_EQ(holdTapFor(kNudgeOffered), HoldTap::kNudgeReel);
  EXPECT_EQ(holdTapFor(kHeld), HoldTap::kIgnore);
  EXPECT_EQ(holdTapFor(kNudgeUsed), HoldTap::kIgnore);
}

TEST(SpinCharge, FreeSpinsAreSpentBeforeTheStake) {
  double credits = 100;
  int32_t freeSpins = 3;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(chargeSpin(credits, freeSpins, 8, 8), SpinCharge::kFreeSpin);
  EXPECT_EQ(credits, 100);
  EXPECT_EQ(freeSpins, 0);
  // With the free spins gone the stake is bet times lines, 2 * 8 = 16, which leaves 84.
  EXPECT_EQ(chargeSpin(credits, freeSpins, 2, 8), SpinCharge::kStake);
  EXPECT_EQ(credits, 84);
}

TEST(SpinCharge, AStakeLargerThanTheCreditsIsRefused) {
  struct Case {
    double credits;
    int bet, lines;
    SpinCharge expected;
    double after;
  };
  // A stake equal to the credits is still accepted, 64 against 8 * 8, while 63 is refused and left
  // untouched, as is a negative balance.
  const std::vector<Case> cases = {
      {64, 8, 8, SpinCharge::kStake, 0},    {63, 8, 8, SpinCharge::kRefused, 63}, {0, 1, 1, SpinCharge::kRefused, 0},
      {-5, 1, 1, SpinCharge::kRefused, -5}, {10, 1, 3, SpinCharge::kStake, 7},
  };
  for (const Case& c : cases) {
    double credits = c.credits;
    int32_t freeSpins = 0;
    EXPECT_EQ(chargeSpin(credits, freeSpins, c.bet, c.lines), c.expected) << c.credits;
    EXPECT_EQ(credits, c.after);
    EXPECT_EQ(freeSpins, 0);
  }
  // A free spin is played whatever the credits.
  double broke = 0;
  int32_t one = 1;
  EXPECT_EQ(chargeSpin(broke, one, 8, 8), SpinCharge::kFreeSpin);
}
