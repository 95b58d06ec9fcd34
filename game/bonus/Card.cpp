/*
 * Turns a card's numbers into its names and its picture's file name. A rank or suit out of range
 * gives an empty name instead of reading past the tables.
 */
#include "game/bonus/Card.h"

namespace bonus {
namespace {

constexpr std::array<std::string_view, 13> kRankNames = {"Deuce", "Three", "Four", "Five",  "Six",  "Seven", "Eight",
                                                         "Nine",  "Ten",   "Jack", "Queen", "King", "Ace"};
constexpr std::array<std::string_view, 4> kSuitNames = {"Clubs", "Hearts", "Spades", "Diamonds"};

}  // namespace

std::string_view card::rankName() const {
  return value >= 1 && value <= 13 ? kRankNames[static_cast<std::size_t>(value - 1)] : std::string_view{};
}

std::string_view card::suitName() const {
  const int s = static_cast<int>(suit);
  return s >= 0 && s < 4 ? kSuitNames[static_cast<std::size_t>(s)] : std::string_view{};
}

// The Ace of Diamonds has suit 3 and value 13, so its picture is "c414.png" after the folder.
std::string card::imageName(std::string_view folder) const {
  std::string name(folder);
  name += 'c';
  name += std::to_string(static_cast<int>(suit) + 1);
  name += std::to_string(value + 1);
  name += ".png";
  return name;
}

}  // namespace bonus
