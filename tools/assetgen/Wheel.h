#pragma once
// Where the wheel of fortune's segments sit on its picture. The game turns the
// picture clockwise by trunc((k + 16) * 22.5) degrees to land on segment k under
// the pointer at the top, so segment k is centred 22.5 * k degrees
// counter-clockwise from the top of the picture (clockwise angle 360 - 22.5 k).
#include <string>

namespace assetgen::wheel {

inline constexpr int segments = 16;
inline constexpr double segmentDegrees = 360.0 / segments;
inline constexpr int size = 378;  // square picture; its centre is the turning point

// The prize of each segment as the player reads it.
inline const char* const prizes[segments] = {"SPIN AGAIN",   "300", "700", "100", "900", "20",   "1200", "400",
                                             "JACKPOT STAR", "600", "200", "800", "50",  "1000", "250",  "500"};

// Clockwise angle from the top of the picture to the centre of segment k.
inline double centreDegrees(int k) {
    const double a = 360.0 - segmentDegrees * k;
    return a >= 360.0 ? a - 360.0 : a;
}

}  // namespace assetgen::wheel
