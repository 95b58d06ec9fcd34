#pragma once
// A slot machine driven through the Director: every picture it shows drawn
// into the texture cache at its artwork's size (so taps land where a player's
// would), a fresh player record, seeded draws and a frozen clock, and no
// other screens registered.
#include <string>

#include "engine/platform/Audio.h"
#include "game/slot/gameScene.h"
#include "tests/game/support/ScreenFixture.h"

namespace gametest {

class SlotMachineFixture : public ScreenFixture {
 protected:
  SlotMachineFixture();
  ~SlotMachineFixture() override;

  static constexpr uint64_t kSeed = 7;
  static constexpr double kClock = 1767225600;

  // Builds and runs a machine on the current record (one frame stepped).
  gameScene* startMachine();
  gameScene* machine() const { return machine_; }

  // Taps in the layout's design units.
  static void tapSpin() { tap(590 + 83, 1064 + 46); }
  static void tapBet() { tap(408 + 83, 1064 + 46); }
  static void tapLines() { tap(226 + 83, 1064 + 46); }
  static void tapHold(int column) { tap(247 + 162.0f * static_cast<float>(column - 1), 648.5f); }

  // Frames from a tap on Spin until the evaluation has run.
  static constexpr int kSpinFrames = 80;

  // Puts symbol `symbol` in the window of reel (row, column).
  void showSymbol(int row, int column, int symbol) const;
  // The file names of the effects played since the last clear.
  static std::vector<std::string> effectsPlayed();

 private:
  gameScene* machine_ = nullptr;
};

}  // namespace gametest
