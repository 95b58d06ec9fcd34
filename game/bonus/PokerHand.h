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

// The five values of a hand, for checks that need nothing else.
using HandValues = std::array<int32_t, 5>;
constexpr int32_t valueAt(const Hand& h, std::size_t k) { return h[k].value; }
constexpr int32_t valueAt(const HandValues& v, std::size_t k) { return v[k]; }

// The checks read positions 0..4 of a hand sorted ascending by value; those
// that look only at values take either a Hand or its HandValues.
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

  // The checks combine their comparisons with & and + rather than && and
  // early exits: the results are the same, and random hands would make the
  // branches unpredictable.

  // Five values in sequence (lowest at most Ten), or Deuce-Three-Four-Five-Ace,
  // whose key card is the Five. cardtally counts the run from position 0.
  template <class H>
  static constexpr CheckResult determineStraight(const H& h) {
    const bool r1 = valueAt(h, 1) == valueAt(h, 0) + 1, r2 = valueAt(h, 2) == valueAt(h, 1) + 1;
    const bool r3 = valueAt(h, 3) == valueAt(h, 2) + 1, r4 = valueAt(h, 4) == valueAt(h, 3) + 1;
    const int32_t run = r1 + (r1 & r2) + (r1 & r2 & r3) + (r1 & r2 & r3 & r4);
    const bool lowEnough = valueAt(h, 0) <= 9;
    const bool ordinary = lowEnough & (run == 4);
    const bool wheel = !ordinary & (valueAt(h, 4) == kAce) & (valueAt(h, 0) == 1);
    const int32_t tally = wheel ? 2 + run : lowEnough ? 1 + run : 1;
    return {tally == 5, tally, ordinary ? 4 : wheel & (tally == 5) ? 3 : -1};
  }

  // All five of one suit (the order of the cards does not matter here).
  static constexpr CheckResult determineFlush(const Hand& h) {
    const bool s1 = h[1].suit == h[0].suit, s2 = h[2].suit == h[0].suit;
    const bool s3 = h[3].suit == h[0].suit, s4 = h[4].suit == h[0].suit;
    const int32_t tally = 1 + s1 + (s1 & s2) + (s1 & s2 & s3) + (s1 & s2 & s3 & s4);
    return {tally == 5, tally, -1};
  }

  // Four of one value starting at position 0 or 1; cardtally is the run
  // from the last start tried.
  template <class H>
  static constexpr CheckResult determineFourOfAKind(const H& h) {
    const bool e01 = valueAt(h, 1) == valueAt(h, 0), e02 = valueAt(h, 2) == valueAt(h, 0);
    const bool e03 = valueAt(h, 3) == valueAt(h, 0), e12 = valueAt(h, 2) == valueAt(h, 1);
    const bool e13 = valueAt(h, 3) == valueAt(h, 1), e14 = valueAt(h, 4) == valueAt(h, 1);
    const bool atZero = e01 & e02 & e03;
    const bool atOne = e12 & e13 & e14;
    const int32_t tallyAtOne = 1 + e12 + (e12 & e13) + (e12 & e13 & e14);
    return {static_cast<bool>(atZero | atOne), atZero ? 4 : tallyAtOne, atZero ? 0 : atOne ? 1 : -1};
  }

  template <class H>
  static constexpr CheckResult determineFullHouse(const H& h) {
    const bool pairFirst = valueAt(h, 0) == valueAt(h, 1);
    const bool threeLow = pairFirst & (valueAt(h, 0) == valueAt(h, 2)) & (valueAt(h, 3) == valueAt(h, 4));
    const bool threeHigh = pairFirst & (valueAt(h, 2) == valueAt(h, 3)) & (valueAt(h, 2) == valueAt(h, 4));
    return {static_cast<bool>(threeLow | threeHigh), 0, threeLow ? 0 : threeHigh ? 3 : -1};
  }

  // Three of one value starting at position 0, 1 or 2 (the first that holds).
  template <class H>
  static constexpr CheckResult determineThreeOfAKind(const H& h) {
    const bool e01 = valueAt(h, 1) == valueAt(h, 0), e12 = valueAt(h, 2) == valueAt(h, 1);
    const bool e23 = valueAt(h, 3) == valueAt(h, 2), e34 = valueAt(h, 4) == valueAt(h, 3);
    const bool at0 = e01 & e12, at1 = e12 & e23, at2 = e23 & e34;
    const int32_t tallyAt2 = 1 + e23 + (e23 & e34);
    const int key = at0 ? 0 : at1 ? 1 : at2 ? 2 : -1;
    return {static_cast<bool>(at0 | at1 | at2), key >= 0 ? 3 : tallyAt2, key};
  }

  template <class H>
  static constexpr CheckResult determineTwoPair(const H& h) {
    const bool e01 = valueAt(h, 1) == valueAt(h, 0), e12 = valueAt(h, 2) == valueAt(h, 1);
    const bool e23 = valueAt(h, 3) == valueAt(h, 2), e34 = valueAt(h, 4) == valueAt(h, 3);
    const bool low = e01 & e23, high = e12 & e34, split = e01 & e34;
    return {static_cast<bool>(low | high | split), 0, low ? 2 : (high | split) ? 3 : -1};
  }
};

// The values in ascending order by a nine-comparator network without
// branches (random hands make the bubble's exchanges unpredictable); the
// values come out as sortHand leaves them.
constexpr void compareExchange(int32_t& a, int32_t& b) {
  const int32_t low = a < b ? a : b;
  b = a < b ? b : a;
  a = low;
}

constexpr HandValues sortedValues(const Hand& hand) {
  int32_t v0 = hand[0].value, v1 = hand[1].value, v2 = hand[2].value, v3 = hand[3].value, v4 = hand[4].value;
  compareExchange(v0, v1);
  compareExchange(v3, v4);
  compareExchange(v2, v4);
  compareExchange(v2, v3);
  compareExchange(v0, v3);
  compareExchange(v0, v2);
  compareExchange(v1, v4);
  compareExchange(v1, v3);
  compareExchange(v1, v2);
  return {v0, v1, v2, v3, v4};
}

// Classifies five cards as video poker does: sorted, then the first rule that
// holds, strongest first (applied here weakest first, each stronger rule
// overriding). `variant` decides only a single pair: in
// kJacksOrBetter a pair below Jacks is High Card; any other variant pays any pair.
constexpr Status classifyHand(const Hand& hand, int variant) {
  const HandValues v = sortedValues(hand);
  const CheckResult straight = cardOperations::determineStraight(v);
  const bool flush = cardOperations::determineFlush(hand).found;
  // The first pair of neighbours, for the single pair.
  const bool e01 = v[0] == v[1], e12 = v[1] == v[2], e23 = v[2] == v[3], e34 = v[3] == v[4];
  const int32_t pairValue = e01 ? v[0] : e12 ? v[1] : e23 ? v[2] : v[3];
  const bool paidPair = static_cast<bool>(e01 | e12 | e23 | e34) & !(variant == kJacksOrBetter && pairValue < kJack);
  Status status = paidPair ? Pair : HighCard;
  status = cardOperations::determineTwoPair(v).found ? TwoPair : status;
  status = cardOperations::determineThreeOfAKind(v).found ? ThreeOfAKind : status;
  status = straight.found ? Straight : status;
  status = flush ? Flush : status;
  status = cardOperations::determineFullHouse(v).found ? FullHouse : status;
  status = cardOperations::determineFourOfAKind(v).found ? FourOfAKind : status;
  status = straight.found & flush ? StraightFlush : status;
  status = straight.found & flush & (straight.keyPosition == 4) & (v[4] == kAce) ? RoyalFlush : status;
  return status;
}

}  // namespace bonus
