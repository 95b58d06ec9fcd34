/*
 * Shows a plain dark green screen with a title and the credits from the shared game record.
 * scene() wraps it, and adds nothing if the screen cannot be created. The credits are read once in
 * init(), so later changes do not appear.
 */
#include "game/app/MachinePlaceholder.h"

#include <cstdio>

#include "engine/platform/Director.h"
#include "engine/scene/Layer.h"
#include "game/state/gameData.h"

engine::Ptr<engine::Scene> MachinePlaceholder::scene() {
  auto scene = engine::Scene::create();
  if (auto screen = engine::createNode<MachinePlaceholder>()) scene->addChild(screen);
  return scene;
}

bool MachinePlaceholder::init() {
  if (!initBase()) return false;
  auto background = engine::LayerColor::create(engine::Color4B(20, 60, 40, 255));
  addChild(background, -1);
  addLabel(static_cast<float>(screenWidth / 2), 560, "SLOT MACHINE", 40);
  char credits[64];
  // The score is a double; it is printed without decimals, so 1500.0 reads "CREDITS 1500".
  std::snprintf(credits, sizeof credits, "CREDITS %.0f", gameData::getData()->score);
  addLabel(static_cast<float>(screenWidth / 2), 660, credits, 30);
  return true;
}

void MachinePlaceholder::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
  if (key == engine::KeyCode::Back) engine::Director::getInstance()->end();
}
