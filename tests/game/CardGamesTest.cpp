// The deck, the card games' draws and the between-cards result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/core/Seams.h"
#include "game/bonus/CardDraws.h"

using namespace bonus;

// Pins down the deck's numbering and names, the rules for drawing cards and the payout of the
// between-cards game. The draw tests fix the engine's random seed, so that a failure can be
// repeated, and check their rules over thousands of hands. They hand the random source back to the
// system at the end, which a failed ASSERT skips because it leaves the test at once. The payout
// test needs no seed, since it builds each deal from chosen cards.
TEST(Deck, IndicesNamesAndImages) {
  const Deck deck = makeDeck();
  EXPECT_EQ(deck[0], (card{1, Suit::Clubs}));
  EXPECT_EQ(deck[0].rankName(), "Deuce");
  EXPECT_EQ(deck[0].suitName(), "Clubs");
  // The digits are the suit's number and then the value plus one: the deuce of clubs has value 1
  // and gives 1 and 2, the ace of clubs has value 13 and gives 1 and 14.
  EXPECT_EQ(deck[0].imageName("videopoker/"), "videopoker/c12.png");
  EXPECT_EQ(deck[12].rankName(), "Ace");
  EXPECT_EQ(deck[12].imageName("videopoker/"), "videopoker/c114.png");
  EXPECT_EQ(deck[51].imageName("videopoker/"), "videopoker/c414.png");
  EXPECT_EQ(deck[51].suitName(), "Diamonds");
  EXPECT_EQ(deck[13].suitName(), "Hearts");
  EXPECT_EQ(deck[26].suitName(), "Spades");
  std::set<std::pair<int, int>> distinct;
  for (int m = 0; m < kDeckSize; ++m) {
    // deckIndex must undo makeDeck's order, because the draws pass cards around as indices.
    EXPECT_EQ(deck[static_cast<std::size_t>(m)].deckIndex(), m);
    distinct.insert(
        {deck[static_cast<std::size_t>(m)].value, static_cast<int>(deck[static_cast<std::size_t>(m)].suit)});
  }
  EXPECT_EQ(distinct.size(), 52u);
  // Values run from 1 to 13, so 14 has no name and gives an empty string.
  EXPECT_EQ((card{14, Suit::Clubs}).rankName(), "");
}

TEST(VideoPokerDraws, ADealNeverRepeatsACardOfItselfOrOfThePreviousHand) {
  engine::seedRandom(17);
  PokerTable table;
  for (int deal = 0; deal < 2000; ++deal) {
    // Copied before the draw, which overwrites the table's indices. With nothing held, all five
    // places get new cards.
    const std::array<int, 5> previous = table.deckIndex;
    table.held = {};
    selectCards(table);
    std::set<int> cards(table.deckIndex.begin(), table.deckIndex.end());
    ASSERT_EQ(cards.size(), 5u);
    for (int index : table.deckIndex) {
      ASSERT_GE(index, 0);
      ASSERT_LT(index, kDeckSize);
      ASSERT_EQ(std::count(previous.begin(), previous.end(), index), 0);
    }
  }
  engine::useSystemRandom();
}

TEST(VideoPokerDraws, ADrawKeepsHeldCardsAndNeverReturnsADiscardOrATableCard) {
  engine::seedRandom(23);
  PokerTable table;
  for (int round = 0; round < 2000; ++round) {
    table.held = {};
    selectCards(table);
    const std::array<int, 5> dealt = table.deckIndex;
    // The low five bits of the round choose the held places: round 5 is 00101 and holds places 0
    // and 2. The 2000 rounds go through all 32 patterns many times, including none held and all
    // held.
    for (std::size_t p = 0; p < 5; ++p) table.held[p] = ((round >> p) & 1) != 0;
    selectCards(table);
    std::set<int> cards(table.deckIndex.begin(), table.deckIndex.end());
    ASSERT_EQ(cards.size(), 5u);
    for (std::size_t p = 0; p < 5; ++p) {
      if (table.held[p]) {
        ASSERT_EQ(table.deckIndex[p], dealt[p]);
      } else {
        // A new card may match none of the five dealt, neither the discards nor the cards still
        // held.
        ASSERT_EQ(std::count(dealt.begin(), dealt.end(), table.deckIndex[p]), 0);
      }
    }
  }
  engine::useSystemRandom();
}

TEST(BetweenCards, TheFirstTwoAlwaysLeaveRoomBetweenThem) {
  engine::seedRandom(31);
  for (int hand = 0; hand < 5000; ++hand) {
    const BetweenCardsDeal deal = dealBetweenCards();
    const int a = card::fromDeckIndex(deal.first).value;
    const int b = card::fromDeckIndex(deal.second).value;
    // A gap of 2 leaves at least one value between: 4 and 6 leave 5, while 4 and 5 would make the
    // hand impossible to win.
    ASSERT_GE(std::abs(a - b), 2);
    ASSERT_NE(deal.third, deal.first);
    ASSERT_NE(deal.third, deal.second);
  }
  engine::useSystemRandom();
}

TEST(BetweenCards, PaysThreeTimesTheBetStrictlyBetweenAndTheJackpot) {
  const auto index = [](int value, Suit suit) { return card{value, suit}.deckIndex(); };
  struct Case {
    int first, second, third;
    bool between, jackpot;
    int32_t win;
  };
  const int five = 4, six = 5, eight = 7, nine = 8;
  // With a bet of 1000 a win pays 3000. A third card equal to either end loses, and the order of
  // the first two does not matter. The jackpot comes on top of the 3000 for a queen between jack
  // and king; a queen between jack and ace pays only the 3000.
  const std::vector<Case> cases = {
      {five, nine, six, true, false, 3000},
      {nine, five, eight, true, false, 3000},
      {five, nine, five, false, false, 0},
      {five, nine, nine, false, false, 0},
      {five, nine, 2, false, false, 0},
      {five, nine, kAce, false, false, 0},
      {kKing, kJack, kQueen, true, true, kBetweenCardsJackpot + 3000},
      {kJack, kKing, kQueen, true, true, kBetweenCardsJackpot + 3000},
      {kAce, kJack, kQueen, true, false, 3000},
  };
  for (const Case& c : cases) {
    // Each position has its own suit, so five, nine, five is still three different cards of the
    // deck.
    const BetweenCardsDeal deal{index(c.first, Suit::Clubs), index(c.second, Suit::Hearts),
                                index(c.third, Suit::Spades)};
    const BetweenCardsResult r = betweenCardsResult(deal, 1000);
    EXPECT_EQ(r.between, c.between) << c.first << " " << c.second << " " << c.third;
    EXPECT_EQ(r.jackpot, c.jackpot) << c.first << " " << c.second << " " << c.third;
    EXPECT_EQ(r.win, c.win) << c.first << " " << c.second << " " << c.third;
  }
}
