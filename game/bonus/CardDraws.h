#pragma once
// How the card games pick their cards: each deck index is one draw of
// engine::random32() mod 52, drawn again until it is acceptable.
#include <array>
#include <cstdint>

#include "game/bonus/Card.h"

namespace bonus {

// One deck index: engine::random32() mod 52.
int drawDeckIndex();

// The five positions of the video poker table.
struct PokerTable {
  std::array<int, 5> deckIndex{-1, -1, -1, -1, -1};  // -1 before the first deal
  std::array<bool, 5> held{};
};

// Chooses new cards for the positions that are not held (selectCards). The
// cards leaving the table form the discard list and are never drawn again by
// this call. A deal (all positions, holds cleared first by the caller) never
// repeats a card of the previous hand or of itself; a draw never returns a
// discarded card, a held card or a card already dealt at an earlier position.
void selectCards(PokerTable& table);

// The three cards of a between-cards hand, as deck indices. The second is drawn
// again while it is the first card or its value equals or neighbours the
// first's, so at least one value lies strictly between them; the third is
// drawn again while it is the first or second card.
struct BetweenCardsDeal {
  int first = 0, second = 0, third = 0;
};
BetweenCardsDeal dealBetweenCards();

// The between-cards jackpot: King and Jack (either order), then a Queen.
inline constexpr int32_t kBetweenCardsJackpot = 100000;

struct BetweenCardsResult {
  bool between = false;  // the third value lies strictly between the first two
  bool jackpot = false;
  int32_t win = 0;  // credits added: 3 x bet when between, plus the jackpot
};
BetweenCardsResult betweenCardsResult(const BetweenCardsDeal& deal, int32_t bet);

}  // namespace bonus
