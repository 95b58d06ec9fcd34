#pragma once
// The stakes of the two card games as plain rules: how the bets step, when
// the credits cover a stake, and the between-cards game's hands per visit.
#include <cstdint>

#include "game/bonus/PokerHand.h"

namespace bonus {

// Video poker: 20, 40, 60, 80, 100, then back to 20.
inline constexpr int32_t kVideoPokerBetStep = 20;
inline constexpr int32_t kVideoPokerMaxBet = 100;
constexpr int32_t nextVideoPokerBet(int32_t bet) {
  return bet >= kVideoPokerMaxBet || bet < kVideoPokerBetStep ? kVideoPokerBetStep : bet + kVideoPokerBetStep;
}

// What a final hand pays: the bet times its multiplier (0 for High Card).
constexpr int32_t videoPokerWin(int status, int32_t bet) { return payMultiplier(status) * bet; }

// A stake is taken only when the credits cover it, so they never go below zero.
constexpr bool creditsCover(double credits, int32_t stake) { return stake >= 0 && credits >= stake; }

// Between cards: the bet opens at 1000 and doubles while it is at most 99999
// (1000, 2000, … 128000); a visit allows eight hands.
inline constexpr int32_t kBetweenCardsOpeningBet = 1000;
inline constexpr int32_t kBetweenCardsDoublingLimit = 99999;
inline constexpr int32_t kBetweenCardsHandsPerVisit = 8;
constexpr int32_t nextBetweenCardsBet(int32_t bet) { return bet <= kBetweenCardsDoublingLimit ? bet * 2 : bet; }

}  // namespace bonus
