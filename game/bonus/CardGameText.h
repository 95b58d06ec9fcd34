#pragma once
// Numbers as the card games show them.
#include <string>

namespace bonus {

// A whole number of credits, "%.0f".
std::string wholeText(double value);
// A printf pattern with one whole-number or one double argument ("Bet: %d", "Credits: %.00f").
std::string formatText(const char* pattern, int value);
std::string formatText(const char* pattern, double value);

}  // namespace bonus
