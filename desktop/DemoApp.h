#pragma once
// The engine's demo: one screen with drawn artwork, a rotating star, moving
// chips, text in a wrapped box and a button that counts taps. Back ends it.
#include "engine/platform/Application.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"

namespace demo {

class DemoLayer : public engine::Layer {
 public:
  static engine::Ptr<engine::Scene> scene();
  bool init() override;
  void inspect(engine::JsonWriter& out) const override;
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
  int taps() const { return taps_; }

 private:
  void tapCallback(engine::Ref* sender);

  int taps_ = 0;
  int lucky_ = -1;
  double tappedAt_ = 0;
  engine::Label* counter_ = nullptr;
  engine::LabelBMFont* luckyLabel_ = nullptr;
};

class DemoApp : public engine::Application {
 public:
  bool applicationDidFinishLaunching() override;
};

}  // namespace demo
