#pragma once
// The cross-promotion screen that can open a run: one large promotion picture
// and four ad tiles that slide in, one of them (chosen at random) pulsing. A
// tap on a tile asks the host to present that game and stays; the large
// picture, the close button and the Back key go on to the splash, once.
#include "engine/scene/Scene.h"
#include "game/ui/GraphicsBase.h"

class CrossAds : public GraphicsBase {
 public:
  static constexpr int kTileCount = 4;
  static constexpr float kSlideSeconds = 1.0f;
  static constexpr float kPulseDelay = 1.2f;
  static constexpr float kTileScale = 0.98f;
  static constexpr float kPulseScale = 1.08f;

  static engine::Ptr<engine::Scene> scene();
  // True when "crossad1.png" … "crossad4.png" are all on the asset search
  // paths (checked in that order, stopping at the first missing one).
  static bool isAdready();

  bool init() override;
  void showad(engine::Ref* sender);
  void gotoGameScreen(engine::Ref* sender);
  void showStartAction(engine::Node* tile, float dx, float dy);
  void showBackImage(float elapsed);
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
  void inspect(engine::JsonWriter& out) const override;

  // The pulsing tile (lives among the screen's children).
  engine::MenuItemImage* highlightAd = nullptr;

 private:
  // Set by the first hand-over, so a tap and Back in one frame build one splash.
  bool leaving_ = false;
};
