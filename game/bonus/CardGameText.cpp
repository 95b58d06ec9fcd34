/*
 * Formats one number through a printf pattern, measuring the text first so that no fixed buffer
 * can cut it short.
 */
#include "game/bonus/CardGameText.h"

#include <cstdio>

namespace bonus {

namespace {

// T must match the pattern's conversion, %d for int and %f for double; a mismatch is undefined
// behaviour.
template <class T>
std::string formatted(const char* pattern, T value) {
  const int length = std::snprintf(nullptr, 0, pattern, value);
  if (length <= 0) return "";
  // The extra character is room for snprintf's closing null, dropped again by the resize.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, value);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::string formatText(const char* pattern, int value) { return formatted(pattern, value); }
std::string formatText(const char* pattern, double value) { return formatted(pattern, value); }

}  // namespace bonus
