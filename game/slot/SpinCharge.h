#pragma once
// What starting a spin costs: a free spin while any are left, otherwise the
// stake of bet x lines credits, which must be covered.
#include <cstdint>

namespace slot {

enum class SpinCharge {
  kFreeSpin,  // one free spin spent, no credits taken
  kStake,     // bet x lines credits taken
  kRefused,   // the credits do not cover the stake: nothing taken, no spin
};

constexpr int32_t stakeFor(int bet, int lines) { return bet * lines; }

// Spends a free spin or takes the stake from `credits`; refuses (changing
// nothing) when the stake is larger than the credits.
SpinCharge chargeSpin(double& credits, int32_t& freeSpins, int bet, int lines);

}  // namespace slot
