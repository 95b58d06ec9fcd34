/*
 * Draws a segment, reads one back from an angle and books a segment's result on the visit. Star
 * credits wait in the visit's accumulated total until a credit prize or the third star pays out
 * the whole sum.
 */
#include "game/bonus/FortuneWheel.h"

#include <cmath>

#include "engine/core/Seams.h"

namespace bonus {

int drawWheelSegment() { return static_cast<int>(engine::random32() & 15u); }

int segmentUnderPointer(double rotationDegrees) {
  const double turns = std::fmod(rotationDegrees, 360.0);
  const double positive = turns < 0 ? turns + 360.0 : turns;
  // Rounds to the nearest segment, and the modulo brings 16 back to 0. A turn of 382 leaves 22
  // degrees, and 22 / 22.5 rounds to 1.
  return static_cast<int>(std::lround(positive / kWheelSegmentDegrees)) % kWheelSegments;
}

WheelResult applyWheelSegment(WheelVisit& visit, int segment) {
  WheelResult result;
  const WheelSegment& s = kWheelTable[static_cast<std::size_t>(segment & 15)];
  if (s.prize == WheelPrize::SpinAgain) {
    result.extraSpin = true;
    result.spinAgainLook = true;
    return result;
  }
  bool pay = true;
  if (s.prize == WheelPrize::Star) {
    pay = false;
    switch (visit.stars) {
      case 0:
        visit.accumulated += 1500;
        result.extraSpin = result.spinAgainLook = true;
        break;
      case 1:
        visit.accumulated += 1500;
        result.extraSpin = true;
        break;
      case 2:
        visit.accumulated += 3000;
        pay = true;
        break;
      default: break;
    }
    if (visit.stars < 3) visit.stars += 1;
  } else {
    // Waiting star credits are paid along with this prize: one star (1500) and then 300 pays 1800.
    visit.accumulated += s.credits;
  }
  result.showWin = true;
  result.shown = visit.accumulated;
  if (pay) {
    result.paid = visit.accumulated;
    visit.accumulated = 0;
  }
  return result;
}

}  // namespace bonus
