#pragma once
// Numbers as the machine's displays show them: "%.0f" for credits, games and
// the jackpot, "%d" for bets, lines, counters and wins.
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string wholeText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

inline std::string countText(int32_t value) { return std::to_string(value); }
