/*
 * Looks up a poker hand's display name by its status number.
 */
#include "game/bonus/PokerHand.h"

namespace bonus {

std::string_view handName(int status) {
  constexpr std::array<std::string_view, 11> kNames = {
      "",      "High Card",  "PAIR",        "Two PAIR",       "3 of A Kind", "Straight",
      "Flush", "Full House", "4 of A Kind", "Straight Flush", "Royal Flush"};
  // The range test guards the index: -1 or 11 gives an empty view.
  return status >= 1 && status <= 10 ? kNames[static_cast<std::size_t>(status)] : std::string_view{};
}

}  // namespace bonus
