/*
 * Picks cards by drawing deck indices and rejecting the unsuitable ones, so the number of random
 * draws varies from hand to hand. selectCards refills the free positions of a poker table, while
 * dealBetweenCards picks three cards for betweenCardsResult to score.
 */
#include "game/bonus/CardDraws.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Seams.h"

namespace bonus {

int drawDeckIndex() { return static_cast<int>(engine::random32() % kDeckSize); }

void selectCards(PokerTable& table) {
  // The outgoing cards are copied before any position is overwritten, so a card replaced early is
  // still refused later. Before the first deal they are -1, which no draw matches.
  std::array<int, 5> discard{};
  int discarded = 0;
  for (std::size_t p = 0; p < 5; ++p)
    if (!table.held[p]) discard[static_cast<std::size_t>(discarded++)] = table.deckIndex[p];
  const auto isDiscarded = [&](int index) {
    return std::find(discard.begin(), discard.begin() + discarded, index) != discard.begin() + discarded;
  };
  const auto isTaken = [&](int index, std::size_t position) {
    for (std::size_t q = 0; q < 5; ++q) {
      if (q < position && table.deckIndex[q] == index) return true;
      // A later position counts only when held; its outgoing card is otherwise caught by the
      // discard list.
      if (table.held[q] && table.deckIndex[q] == index) return true;
    }
    return isDiscarded(index);
  };
  for (std::size_t p = 0; p < 5; ++p) {
    if (table.held[p]) continue;
    int index = drawDeckIndex();
    while (isTaken(index, p)) index = drawDeckIndex();
    table.deckIndex[p] = index;
  }
}

BetweenCardsDeal dealBetweenCards() {
  BetweenCardsDeal deal;
  deal.first = drawDeckIndex();
  const int firstValue = card::fromDeckIndex(deal.first).value;
  const auto tooClose = [&](int index) {
    // Ranks do not wrap: after a 5, the values 4 to 6 are refused, but a Deuce may follow an Ace.
    return index == deal.first || std::abs(card::fromDeckIndex(index).value - firstValue) <= 1;
  };
  deal.second = drawDeckIndex();
  while (tooClose(deal.second)) deal.second = drawDeckIndex();
  deal.third = drawDeckIndex();
  while (deal.third == deal.first || deal.third == deal.second) deal.third = drawDeckIndex();
  return deal;
}

BetweenCardsResult betweenCardsResult(const BetweenCardsDeal& deal, int32_t bet) {
  const int a = card::fromDeckIndex(deal.first).value;
  const int b = card::fromDeckIndex(deal.second).value;
  const int c = card::fromDeckIndex(deal.third).value;
  BetweenCardsResult result;
  result.jackpot = c == kQueen && std::min(a, b) == kJack && std::max(a, b) == kKing;
  result.between = c > std::min(a, b) && c < std::max(a, b);
  // A jackpot Queen also lies between, so both wins add up: a bet of 1000 gives 103000.
  if (result.jackpot) result.win += kBetweenCardsJackpot;
  if (result.between) result.win += 3 * bet;
  return result;
}

}  // namespace bonus
