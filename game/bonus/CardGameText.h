#pragma once
// The card games' own number patterns; whole credits are wholeText (game/ui/ScreenText.h).
#include <string>

namespace bonus {

// A printf pattern with one whole-number or one double argument ("Bet: %d", "Credits: %.00f").
std::string formatText(const char* pattern, int value);
std::string formatText(const char* pattern, double value);

}  // namespace bonus
