#pragma once
// Poker hand evaluation of the card games: the hand checks, the order in
// which video poker applies them, the resulting Status, its name and pay.
// Each check returns what it found (cardtally and the key card's position)
// instead of leaving it in shared variables, so checks can run anywhere.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/bonus/Card.h"

namespace bonus {

using Hand = std::array<card, 5>;

enum Status : int32_t {
  HighCard = 1,
  Pair = 2,
  TwoPair = 3,
  ThreeOfAKind = 4,
  Straight = 5,
  Flush = 6,
  FullHouse = 7,
  FourOfAKind = 8,
  StraightFlush = 9,
  RoyalFlush = 10,
};

// The display name of a status; "" for any value outside 1..10.
std::string_view handName(int status);

// Bet multiplier a status pays; 0 for High Card and anything not a status.
constexpr int payMultiplier(int status) {
  constexpr std::array<int, 11> kPays = {0, 0, 2, 5, 6, 7, 8, 15, 20, 50, 250};
  return status >= 1 && status <= 10 ? kPays[static_cast<std::size_t>(status)] : 0;
}

// Pair variants: 1 pays any pair; 2 pays only Jacks or better.
inline constexpr int kAnyPair = 1;
inline constexpr int kJacksOrBetter = 2;

struct CheckResult {
  bool found = false;
  int32_t cardtally = 0;
  int keyPosition = -1;  // tempcard: position of the key card in the sorted hand, -1 if none set
};

// The checks read positions 0..4 of a hand sorted ascending by value.
struct cardOperations {
  // Four bubble passes over the neighbours, exchanging on a strictly greater
  // left value: cards of equal value keep their order.
  static constexpr void sortHand(Hand& hand) {
    for (int pass = 0; pass < 4; ++pass)
      for (std::size_t k = 0; k < 4; ++k)
        if (hand[k].value > hand[k + 1].value) {
          const card left = hand[k];
          hand[k] = hand[k + 1];
          hand[k + 1] = left;
        }
  }
  static constexpr void sortHands(std::span<Hand> hands, int count) {
    for (int i = 0; i < count && i < static_cast<int>(hands.size()); ++i) sortHand(hands[static_cast<std::size_t>(i)]);
  }

  // Five values in sequence (lowest at most Ten), or Deuce-Three-Four-Five-Ace,
  // whose key card is the Five.
  static constexpr CheckResult determineStraight(const Hand& h) {
    CheckResult r{false, 1, -1};
    if (h[0].value <= 9) {
      for (std::size_t k = 0; k < 4 && h[k + 1].value == h[k].value + 1; ++k) ++r.cardtally;
      if (r.cardtally == 5) r.keyPosition = 4;
    }
    if (r.cardtally < 5 && h[4].value == kAce && h[0].value == 1) {
      r.cardtally = 2;
      for (std::size_t k = 0; k < 4 && h[k + 1].value == h[k].value + 1; ++k) ++r.cardtally;
      if (r.cardtally == 5) r.keyPosition = 3;
    }
    r.found = r.cardtally == 5;
    return r;
  }

  static constexpr CheckResult determineFlush(const Hand& h) {
    CheckResult r{false, 1, -1};
    for (std::size_t k = 1; k < 5 && h[k].suit == h[0].suit; ++k) ++r.cardtally;
    r.found = r.cardtally == 5;
    return r;
  }

  static constexpr CheckResult determineFourOfAKind(const Hand& h) {
    CheckResult r;
    for (std::size_t s = 0; s <= 1; ++s) {
      r.cardtally = 1;
      for (std::size_t k = s + 1; k <= s + 3 && h[k].value == h[s].value; ++k) ++r.cardtally;
      if (r.cardtally == 4) return {true, r.cardtally, static_cast<int>(s)};
    }
    return r;
  }

  static constexpr CheckResult determineFullHouse(const Hand& h) {
    if (h[0].value != h[1].value) return {};
    if (h[0].value == h[2].value && h[3].value == h[4].value) return {true, 0, 0};
    if (h[2].value == h[3].value && h[2].value == h[4].value) return {true, 0, 3};
    return {};
  }

  static constexpr CheckResult determineThreeOfAKind(const Hand& h) {
    CheckResult r;
    for (std::size_t s = 0; s <= 2; ++s) {
      r.cardtally = 1;
      if (h[s + 1].value == h[s].value) {
        ++r.cardtally;
        if (h[s + 2].value == h[s].value) ++r.cardtally;
      }
      if (r.cardtally == 3) return {true, r.cardtally, static_cast<int>(s)};
    }
    return r;
  }

  static constexpr CheckResult determineTwoPair(const Hand& h) {
    if (h[0].value == h[1].value && h[2].value == h[3].value) return {true, 0, 2};
    if (h[1].value == h[2].value && h[3].value == h[4].value) return {true, 0, 3};
    if (h[0].value == h[1].value && h[3].value == h[4].value) return {true, 0, 3};
    return {};
  }
};

// Classifies five cards as video poker does: sort a copy, then the first rule
// that holds, strongest first. `variant` decides only a single pair: in
// kJacksOrBetter a pair below Jacks is High Card; any other variant pays any pair.
constexpr Status classifyHand(Hand hand, int variant) {
  cardOperations::sortHand(hand);
  const CheckResult straight = cardOperations::determineStraight(hand);
  const bool flush = cardOperations::determineFlush(hand).found;
  if (straight.found && flush)
    return hand[static_cast<std::size_t>(straight.keyPosition)].value == kAce ? RoyalFlush : StraightFlush;
  if (cardOperations::determineFourOfAKind(hand).found) return FourOfAKind;
  if (cardOperations::determineFullHouse(hand).found) return FullHouse;
  if (flush) return Flush;
  if (straight.found) return Straight;
  if (cardOperations::determineThreeOfAKind(hand).found) return ThreeOfAKind;
  if (cardOperations::determineTwoPair(hand).found) return TwoPair;
  for (std::size_t k = 0; k < 4; ++k)
    if (hand[k].value == hand[k + 1].value)
      return variant == kJacksOrBetter && hand[k].value < kJack ? HighCard : Pair;
  return HighCard;
}

}  // namespace bonus
