#pragma once
// The settings, help, cross-promotion and exit screens over a plain screen:
// a fresh player record in the test's data folder, the pictures the screens
// use drawn into the texture cache at their real sizes, and a plain full
// screen as the dialogs' owner.
#include <string>

#include "engine/platform/Audio.h"
#include "engine/ui/MenuItem.h"
#include "game/state/gameData.h"
#include "game/ui/GraphicsBase.h"
#include "tests/game/support/ScreenFixture.h"

namespace shelltest {

class PlainScreen : public GraphicsBase {
 public:
  bool init() override { return initBase(); }
};

class ShellFixture : public gametest::ScreenFixture {
 protected:
  ShellFixture();

  // The effects and music the audio player was asked for since the fixture began.
  static std::vector<std::string> playedEffects();

  // The first button under the node (depth first) showing this normal image.
  static engine::MenuItemImage* buttonWithImage(engine::Node* root, const std::string& image);
  // The first label under the node with this text.
  static engine::Node* labelWithText(engine::Node* root, const std::string& text);

  engine::Ptr<engine::Scene> scene_;
  engine::Ptr<PlainScreen> owner_;
};

}  // namespace shelltest
