#pragma once
// The playing card of the card games and their 52-card deck. A card is a
// plain value: the rank 1 (Deuce) .. 13 (Ace) and the suit.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bonus {

enum class Suit : int32_t { Clubs = 0, Hearts = 1, Spades = 2, Diamonds = 3 };

inline constexpr int kDeckSize = 52;
inline constexpr int kAce = 13;
inline constexpr int kKing = 12;
inline constexpr int kQueen = 11;
inline constexpr int kJack = 10;

struct card {
  int32_t value = 1;  // Deuce = 1 .. Ace = 13; the Ace ranks highest
  Suit suit = Suit::Clubs;

  // Deck index m: suit m / 13, rank m mod 13.
  static constexpr card fromDeckIndex(int m) { return {m % 13 + 1, static_cast<Suit>(m / 13)}; }
  constexpr int deckIndex() const { return static_cast<int>(suit) * 13 + value - 1; }

  std::string_view rankName() const;  // "Deuce" .. "Ace"
  std::string_view suitName() const;  // "Clubs", "Hearts", "Spades", "Diamonds"
  // The face picture in a game's image folder: "%sc%d%d.png" with the folder,
  // suit number + 1 and rank number + 2 ("c12.png" is the Deuce of Clubs).
  std::string imageName(std::string_view folder) const;

  friend constexpr bool operator==(const card&, const card&) = default;
};

using Deck = std::array<card, kDeckSize>;

// The deck in index order: Clubs Deuce..Ace, Hearts, Spades, Diamonds.
constexpr Deck makeDeck() {
  Deck deck{};
  for (int m = 0; m < kDeckSize; ++m) deck[static_cast<std::size_t>(m)] = card::fromDeckIndex(m);
  return deck;
}

}  // namespace bonus
