#pragma once
// A slot machine with the bonus screens registered as at start-up, every
// picture of the hub, the wheel and the gift box drawn at its artwork's size
// (so taps land where a player's would), and helpers that reach the bonus
// screens the way the machine does.
#include <vector>

#include "tests/game/SlotMachineFixture.h"

#include "game/bonus/BonusScene.h"
#include "game/bonus/FortuneWheelScene.h"
#include "game/bonus/GiftScene.h"

namespace gametest {

class BonusFixture : public SlotMachineFixture {
 protected:
  BonusFixture();

  // Runs one evaluation of the machine as a spin's end would, with the hub's
  // countdown at `countdown`.
  void evaluate();
  // The machine's open dialog of type T, or null.
  template <class T>
  T* dialogOf() const {
    // gameScene has an openDialog of its own that hides the base one.
    return machine() ? dynamic_cast<T*>(static_cast<const GraphicsBase*>(machine())->openDialog()) : nullptr;
  }
  // Opens the hub as its countdown does and lets it zoom in.
  BonusScene* openHub();
  // The layer of the running scene as T (the screen on show), or null.
  template <class T>
  static T* runningScreen() {
    engine::Scene* scene = director()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren()[0].get());
  }
  // Marks the gift box as just shown, so it stays away for three hours.
  static void holdGiftBack();
  // The seed whose first draws give these wheel segments, in order.
  static uint64_t seedForSegments(const std::vector<int>& segments);

  // Design-unit centres of the controls.
  static constexpr float kHubIconY = 409;
  static float hubIconX(int kind) { return 203 + 200.f * static_cast<float>(kind); }
  static void tapHubClose() { tap(613, 1059); }
  static void tapHubCorner() { tap(708, 184); }
  static void tapWheelSpin() { tap(613, 856); }
  static void tapWheelClose() { tap(734, 407); }
  static void tapGiftBox() { tap(400, 640); }

  // Frames for a dialog's zoom, a wheel's turn, a gift's slide.
  static constexpr int kZoomFrames = 24;
  static constexpr int kTurnFrames = 130;
  static constexpr int kSlideFrames = 40;
};

}  // namespace gametest
