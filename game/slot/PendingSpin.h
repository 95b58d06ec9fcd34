#pragma once
// A spin (or nudge) in flight, as the store keeps it from the moment its stake
// is taken until it is paid: the nine symbols its reels come to rest on, its
// stake, the jackpot it plays for and the growth draws it takes. Written with
// the player record in one store transaction when the spin starts and erased
// with the paid record in one transaction when it is evaluated, so a game
// killed in between finishes exactly this spin at its next start: no stake
// comes back and no win is lost or paid twice.
#include <optional>
#include <string>

#include "game/slot/SpinEvaluation.h"

namespace slot {

struct PendingSpin {
  // The store key, beside the player record's keys; a value that cannot be
  // read is moved to kDamagedKey.
  static constexpr const char* kStoreKey = "spinpending";
  static constexpr const char* kDamagedKey = "spinpending.damaged";

  SymbolGrid grid;
  int bet = kMinBet;
  int lines = 1;
  float jackpot = 0.0f;  // the progressive as the spin started
  GrowthDraws draws;
  double startedAt = 0;  // whole seconds of the clock when it started

  // The evaluation the spin pays, growing or paying `progressiveJackpot`.
  SpinResult evaluate(float& progressiveJackpot) const {
    return determinWin(grid, lines, bet, progressiveJackpot, draws);
  }

  // The stored form (one JSON text), and reading it back: none unless every
  // member is present and in its range.
  std::string text() const;
  static std::optional<PendingSpin> read(const std::string& text);
};

}  // namespace slot
