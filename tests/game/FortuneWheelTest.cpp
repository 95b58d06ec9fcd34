// The wheel of fortune: its draw, its turn and pointer, and a visit's prizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Seams.h"
#include "game/bonus/FortuneWheel.h"

using namespace bonus;

// Seeding twice with the same value replays the same stream, so the raw numbers can be compared
// with the segments drawn from them. This holds only if one draw takes exactly one random32; a
// second call inside drawWheelSegment would shift the comparison from the next draw on.
TEST(FortuneWheel, TheDrawIsTheLowFourBits) {
  engine::seedRandom(5);
  std::vector<uint32_t> draws;
  for (int i = 0; i < 64; ++i) draws.push_back(engine::random32());
  engine::seedRandom(5);
  for (uint32_t draw : draws) EXPECT_EQ(drawWheelSegment(), static_cast<int>(draw & 15u));
  // Hands the generator back, so that tests running later in the process do not inherit the fixed
  // seed.
  engine::useSystemRandom();
}

TEST(FortuneWheel, EverySegmentComesToRestUnderThePointer) {
  // The turn is one full circle plus k steps of 22.5 degrees, cut to a whole number: segment 1
  // gives 382.5 and so 382, segment 15 gives 697.5 and so 697. The lost half degree must not push
  // the pointer into a neighbour, which the loop checks by mapping each turn back to its segment.
  EXPECT_EQ(wheelTurnDegrees(0), 360);
  EXPECT_EQ(wheelTurnDegrees(1), 382);
  EXPECT_EQ(wheelTurnDegrees(15), 697);
  for (int k = 0; k < kWheelSegments; ++k) {
    EXPECT_EQ(segmentUnderPointer(wheelTurnDegrees(k)), k);
    // The artwork's segment centre, turned by the wheel, ends at the pointer.
    const double atPointer = std::fmod(segmentCentreDegrees(k) + wheelTurnDegrees(k), 360.0);
    // The distance is taken the short way round the circle, since 359.5 degrees is only half a
    // degree from the pointer. Staying under half a segment means the pointer is inside the right
    // one.
    EXPECT_LT(std::min(atPointer, 360.0 - atPointer), kWheelSegmentDegrees / 2) << k;
  }
  // Angles outside a single turn wrap: -22.5 is one step before segment 0, so 15, and 765 is two
  // turns plus 45, so segment 2.
  EXPECT_EQ(segmentUnderPointer(-22.5), 15);
  EXPECT_EQ(segmentUnderPointer(720 + 45), 2);
}

TEST(FortuneWheel, PrizesPayAtOnceAndStarsWaitForTheNextPayment) {
  // What one landing must report. The amount shown can differ from the amount paid, because a held
  // star displays its value before anything is credited.
  struct Step {
    int segment;
    int32_t paid, shown;
    bool extraSpin, spinAgainLook, showWin;
  };
  struct Visit {
    const char* name;
    std::vector<Step> steps;
  };
  // Stars build up 1500, then 3000, and the third pays 6000 at once. A credit prize landing
  // earlier pays itself plus what is held, 300 + 1500 = 1800. Paying empties the held amount, so
  // the 1000 after the fourth star pays just 1000.
  const std::vector<Visit> visits = {
      {"a prize", {{1, 300, 300, false, false, true}}},
      {"spin again changes nothing", {{0, 0, 0, true, true, false}, {5, 20, 20, false, false, true}}},
      {"a first star then 300 pays 1800", {{8, 0, 1500, true, true, true}, {1, 1800, 1800, false, false, true}}},
      {"three stars make 6000",
       {{8, 0, 1500, true, true, true}, {8, 0, 3000, true, false, true}, {8, 6000, 6000, false, false, true}}},
      {"a fourth star adds nothing",
       {{8, 0, 1500, true, true, true},
        {8, 0, 3000, true, false, true},
        {8, 6000, 6000, false, false, true},
        {8, 0, 0, false, false, true},
        {13, 1000, 1000, false, false, true}}},
  };
  for (const Visit& v : visits) {
    // One visit object runs through all the steps of a case, because the held stars live in it; a
    // fresh one per step would lose them.
    WheelVisit visit;
    for (const Step& s : v.steps) {
      const WheelResult r = applyWheelSegment(visit, s.segment);
      EXPECT_EQ(r.paid, s.paid) << v.name << " segment " << s.segment;
      EXPECT_EQ(r.shown, s.shown) << v.name << " segment " << s.segment;
      EXPECT_EQ(r.extraSpin, s.extraSpin) << v.name << " segment " << s.segment;
      EXPECT_EQ(r.spinAgainLook, s.spinAgainLook) << v.name << " segment " << s.segment;
      EXPECT_EQ(r.showWin, s.showWin) << v.name << " segment " << s.segment;
    }
  }
}

TEST(FortuneWheel, TheTableHoldsTheSixteenPrizes) {
  const std::vector<int32_t> credits = {0, 300, 700, 100, 900, 20, 1200, 400, 0, 600, 200, 800, 50, 1000, 250, 500};
  for (int k = 0; k < kWheelSegments; ++k) {
    const WheelSegment& s = kWheelTable[static_cast<std::size_t>(k)];
    // Both special segments carry 0 credits in the table, so a star's worth has to come from
    // applyWheelSegment and the visit, not from here.
    const WheelPrize expected = k == 0 ? WheelPrize::SpinAgain : k == 8 ? WheelPrize::Star : WheelPrize::Credits;
    EXPECT_EQ(s.prize, expected) << k;
    EXPECT_EQ(s.credits, credits[static_cast<std::size_t>(k)]) << k;
  }
}
