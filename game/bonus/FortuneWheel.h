#pragma once
// The wheel of fortune's rules without the screen: the draw of a segment, the
// wheel's turn and which segment stands under the pointer, and what each
// result adds over a visit (three jackpot stars complete 6000 credits).
#include <array>
#include <cstdint>

namespace bonus {

inline constexpr int kWheelSegments = 16;
inline constexpr double kWheelSegmentDegrees = 360.0 / kWheelSegments;

enum class WheelPrize { SpinAgain, Credits, Star };

struct WheelSegment {
  WheelPrize prize;
  int32_t credits;  // for WheelPrize::Credits
};

inline constexpr std::array<WheelSegment, kWheelSegments> kWheelTable = {{
    {WheelPrize::SpinAgain, 0},
    {WheelPrize::Credits, 300},
    {WheelPrize::Credits, 700},
    {WheelPrize::Credits, 100},
    {WheelPrize::Credits, 900},
    {WheelPrize::Credits, 20},
    {WheelPrize::Credits, 1200},
    {WheelPrize::Credits, 400},
    {WheelPrize::Star, 0},
    {WheelPrize::Credits, 600},
    {WheelPrize::Credits, 200},
    {WheelPrize::Credits, 800},
    {WheelPrize::Credits, 50},
    {WheelPrize::Credits, 1000},
    {WheelPrize::Credits, 250},
    {WheelPrize::Credits, 500},
}};

// One spin's segment: the low four bits of engine::random32().
int drawWheelSegment();

// The clockwise turn, in whole degrees, that brings `segment` under the
// pointer: one full turn plus the segment's angle, truncated (segment 1: 382).
constexpr int wheelTurnDegrees(int segment) {
  return static_cast<int>((segment + kWheelSegments) * kWheelSegmentDegrees);
}

// The segment under the pointer (at the top of the wheel) once the wheel has
// turned `rotationDegrees` clockwise from its drawn position.
int segmentUnderPointer(double rotationDegrees);

// Where the artwork draws the centre of `segment`, in degrees clockwise from
// the pointer on the unturned wheel: segment k sits k segments anticlockwise.
constexpr double segmentCentreDegrees(int segment) {
  const double angle = 360.0 - segment * kWheelSegmentDegrees;
  return angle >= 360.0 ? angle - 360.0 : angle;
}

// What one visit to the wheel has collected.
struct WheelVisit {
  int32_t stars = 0;
  int32_t accumulated = 0;  // credits waiting to be paid (the stars' amounts)
};

struct WheelResult {
  int32_t paid = 0;            // credits added to the player's now
  int32_t shown = 0;           // what the win display shows after this result
  bool showWin = false;        // the win display is updated (every result but spin again)
  bool extraSpin = false;      // spin again, or a first or second star: the button is enabled whatever the spins left
  bool spinAgainLook = false;  // the button takes the spin-again pictures
};

// Applies the result of `segment` to the visit.
WheelResult applyWheelSegment(WheelVisit& visit, int segment);

}  // namespace bonus
