#pragma once
// Stands where the slot machine (gameScene) will be: the splash hands over to
// it, it shows the player's credits and Back ends the run. The slot machine
// replaces it in SplashScene::changeMainScene, and these two files go.
#include "engine/scene/Scene.h"
#include "game/ui/GraphicsBase.h"

class MachinePlaceholder : public GraphicsBase {
 public:
  static engine::Ptr<engine::Scene> scene();
  bool init() override;
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
};
