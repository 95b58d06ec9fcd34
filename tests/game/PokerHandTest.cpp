// Poker hand classification: the table of edge hands, names and prices, the
// checks' key cards, and the count of every category over all 2,598,960 hands.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/bonus/PokerHand.h"

using namespace bonus;

namespace {

// "TS" = Ten of Spades; ranks 2..9, T, J, Q, K, A; suits C, H, S, D.
card parse(const std::string& text) {
  const std::string ranks = "23456789TJQKA";
  const std::string suits = "CHSD";
  // Values start at 1 for a Two, so a Ten is 9, a Jack 10 and an Ace 13. The suit is cast from its
  // place in "CHSD", which therefore has to follow the order of the Suit enum.
  return {static_cast<int32_t>(ranks.find(text[0]) + 1), static_cast<Suit>(suits.find(text[1]))};
}

// Keeps the cards in the order given and does not sort them, which the sorting tests depend on.
Hand hand(const std::array<const char*, 5>& cards) {
  Hand h;
  for (std::size_t i = 0; i < 5; ++i) h[i] = parse(cards[i]);
  return h;
}

}  // namespace

// The hands go in as dealt, unsorted, since classifyHand has to cope with any order. The variant
// matters for a lone pair: Tens count as a pair under kAnyPair but as a high card under
// kJacksOrBetter, while three Twos stay three of a kind.
TEST(PokerHand, ClassifiesEdgeHands) {
  struct Case {
    std::array<const char*, 5> cards;
    int variant;
    Status expected;
  };
  const std::vector<Case> cases = {
      {{"TH", "JH", "QH", "KH", "AH"}, kAnyPair, RoyalFlush},
      {{"AS", "KS", "QS", "JS", "TS"}, kAnyPair, RoyalFlush},     // dealt order does not matter
      {{"2D", "3D", "4D", "5D", "AD"}, kAnyPair, StraightFlush},  // ace-low: the Five is the key card
      {{"9C", "TC", "JC", "QC", "KC"}, kAnyPair, StraightFlush},
      {{"2H", "3C", "4D", "5S", "AH"}, kAnyPair, Straight},
      {{"TH", "JC", "QD", "KS", "AH"}, kAnyPair, Straight},  // ace-high
      {{"JH", "QC", "KD", "AS", "2H"}, kAnyPair, HighCard},  // no wrap-around
      {{"2H", "3H", "4H", "5H", "7H"}, kAnyPair, Flush},
      {{"7C", "7H", "7S", "7D", "KH"}, kAnyPair, FourOfAKind},
      {{"2C", "AH", "AS", "AD", "AC"}, kAnyPair, FourOfAKind},
      {{"5C", "5H", "9S", "9D", "9H"}, kAnyPair, FullHouse},
      {{"5C", "5H", "5S", "9D", "9H"}, kAnyPair, FullHouse},
      {{"5C", "5H", "5S", "9D", "KH"}, kAnyPair, ThreeOfAKind},
      {{"2C", "KH", "KS", "KD", "AH"}, kAnyPair, ThreeOfAKind},
      {{"5C", "5H", "9S", "9D", "KH"}, kAnyPair, TwoPair},
      {{"2C", "5H", "5S", "9D", "9H"}, kAnyPair, TwoPair},
      {{"5C", "5H", "7S", "9D", "9H"}, kAnyPair, TwoPair},
      {{"TC", "TH", "2S", "5D", "8H"}, kAnyPair, Pair},
      {{"TC", "TH", "2S", "5D", "8H"}, kJacksOrBetter, HighCard},  // Tens are below Jacks
      {{"JC", "JH", "2S", "5D", "8H"}, kJacksOrBetter, Pair},
      {{"AC", "3H", "AS", "5D", "8H"}, kJacksOrBetter, Pair},
      {{"2C", "2H", "2S", "5D", "8H"}, kJacksOrBetter, ThreeOfAKind},
      {{"2C", "4H", "6S", "8D", "TH"}, kAnyPair, HighCard},
      {{"2C", "3H", "4S", "5D", "7H"}, kAnyPair, HighCard},
  };
  for (const Case& c : cases)
    EXPECT_EQ(classifyHand(hand(c.cards), c.variant), c.expected)
        << c.cards[0] << " " << c.cards[1] << " " << c.cards[2] << " " << c.cards[3] << " " << c.cards[4];
}

TEST(PokerHand, NamesAndPrices) {
  const std::vector<std::pair<std::string, int>> table = {
      {"High Card", 0}, {"PAIR", 2},        {"Two PAIR", 5},     {"3 of A Kind", 6},     {"Straight", 7},
      {"Flush", 8},     {"Full House", 15}, {"4 of A Kind", 20}, {"Straight Flush", 50}, {"Royal Flush", 250}};
  // Statuses run from 1 to 10 in rising rank, so status 1 is entry 0, the high card that pays
  // nothing, and status 10 is the royal flush.
  for (int status = 1; status <= 10; ++status) {
    EXPECT_EQ(handName(status), table[static_cast<std::size_t>(status - 1)].first);
    EXPECT_EQ(payMultiplier(status), table[static_cast<std::size_t>(status - 1)].second);
  }
  // Numbers on either side of the range get an empty name and a multiplier of 0 instead of reading
  // past a table.
  for (int outside : {0, 11, -1, 1000}) {
    EXPECT_EQ(handName(outside), "");
    EXPECT_EQ(payMultiplier(outside), 0);
  }
  EXPECT_EQ(100 * payMultiplier(RoyalFlush), 25000);  // a royal flush at bet 100
}

TEST(PokerHand, SortingKeepsEqualValuesInDealtOrder) {
  // The 9 of Diamonds is dealt before the 9 of Spades, and the 5 of Clubs before the 5 of Hearts;
  // both orders must survive the sort by value.
  Hand h = hand({"9D", "5C", "9S", "5H", "2C"});
  cardOperations::sortHand(h);
  EXPECT_EQ(h, hand({"2C", "5C", "5H", "9D", "9S"}));

  // Two identical hands with a count of 1: the first is sorted, and the second shows that nothing
  // beyond the count is touched.
  std::array<Hand, 2> hands = {hand({"KC", "2H", "7S", "7D", "AH"}), hand({"KC", "2H", "7S", "7D", "AH"})};
  cardOperations::sortHands(hands, 1);  // only the first `count` hands
  EXPECT_EQ(hands[0], hand({"2H", "7S", "7D", "KC", "AH"}));
  EXPECT_EQ(hands[1], hand({"KC", "2H", "7S", "7D", "AH"}));
}

// keyPosition is an index into the sorted hand, so each hand is sorted before its check and the
// card is looked up in that same hand.
TEST(PokerHand, ChecksNameTheirKeyCards) {
  // Sorted, this is 2, 3, 4, 5, Ace. The Ace sits last but counts as low here, so the key is the
  // Five before it.
  Hand low = hand({"AD", "2D", "3D", "4D", "5D"});
  cardOperations::sortHand(low);
  const CheckResult straight = cardOperations::determineStraight(low);
  ASSERT_TRUE(straight.found);
  EXPECT_EQ(low[static_cast<std::size_t>(straight.keyPosition)].value, 4);  // the Five

  // Sorted as 5, 5, 9, 9, 9: the key card belongs to the three and not to the pair.
  Hand full = hand({"5C", "9H", "5S", "9D", "9C"});
  cardOperations::sortHand(full);
  EXPECT_EQ(full[static_cast<std::size_t>(cardOperations::determineFullHouse(full).keyPosition)].value, 8);  // Nines

  Hand four = hand({"KC", "7H", "7S", "7D", "7C"});
  cardOperations::sortHand(four);
  const CheckResult kind = cardOperations::determineFourOfAKind(four);
  EXPECT_EQ(kind.cardtally, 4);
  EXPECT_EQ(four[static_cast<std::size_t>(kind.keyPosition)].value, 6);  // Sevens

  // Of two pairs the higher one is named, so the key is a Queen and not a Three.
  Hand pairs = hand({"3C", "3H", "8S", "QD", "QC"});
  cardOperations::sortHand(pairs);
  EXPECT_EQ(pairs[static_cast<std::size_t>(cardOperations::determineTwoPair(pairs).keyPosition)].value, 11);  // Queens

  // A check that finds nothing gives -1, so the position must be tested before it is used as an
  // index.
  EXPECT_EQ(cardOperations::determineFlush(pairs).keyPosition, -1);
}

TEST(PokerHand, EveryFiveCardHandFallsInItsStandardCategory) {
  std::map<Status, long> counts;
  const Deck deck = makeDeck();
  // Each index starts above the one before, so every set of five cards is counted once and in one
  // order.
  for (int a = 0; a < 52; ++a)
    for (int b = a + 1; b < 52; ++b)
      for (int c = b + 1; c < 52; ++c)
        for (int d = c + 1; d < 52; ++d)
          for (int e = d + 1; e < 52; ++e)
            counts[classifyHand({deck[a], deck[b], deck[c], deck[d], deck[e]}, kAnyPair)] += 1;
  // Higher categories are taken out of the lower ones. Ten straights in four suits make 40
  // straight flushes, 4 of them royal, which leaves 36. Straights are 10 x 1024 - 40 = 10200 and
  // flushes 5148 - 40 = 5108.
  const std::map<Status, long> standard = {
      {RoyalFlush, 4},   {StraightFlush, 36},   {FourOfAKind, 624}, {FullHouse, 3744}, {Flush, 5108},
      {Straight, 10200}, {ThreeOfAKind, 54912}, {TwoPair, 123552},  {Pair, 1098240},   {HighCard, 1302540}};
  // Comparing whole maps also catches a category that did not turn up, or a status outside these
  // ten.
  EXPECT_EQ(counts, standard);
}
