#pragma once
// The wheel of fortune screen: each spin turns a wheel of sixteen segments
// and lands on a credit prize, a spin-again segment or a jackpot star. Every
// visit adds one spin to the record's "wheelspin"; a spin takes one while any
// are left and pays its prize at once, in one save (the turn only shows it).
// The rules of the draw, the turn and the prizes are game/bonus/FortuneWheel.h;
// this screen presents them and posts "scoreupdate" so the machine's credits
// follow.
#include <cstdint>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/MenuItem.h"
#include "game/bonus/FortuneWheel.h"
#include "game/ui/GraphicsBase.h"
#include "game/ui/ScreenText.h"

class FortuneWheelScene : public GraphicsBase {
 public:
  // A new, initialised wheel layer, or null.
  static engine::Ptr<FortuneWheelScene> create();
  bool init() override;

  void spinCallback(engine::Ref* sender);
  // The wheel has come to rest on `segment`.
  void spinDone();
  // Ignored while the wheel turns: the spin it shows is already charged and saved.
  void closeCallback(engine::Ref* sender);
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

  bool isTurning() const { return turning; }
  // The segment under the pointer, read from the wheel's angle; -1 while it turns.
  int segmentAtRest() const;
  void inspect(engine::JsonWriter& out) const override;

  static constexpr const char* kFolder = "bonus/wheel/";
  static constexpr const char* kBackdrop = "theme1/BG.png";
  static constexpr engine::Color3B kBackdropTint{176, 176, 176};
  static constexpr float kTurnSeconds = 2.0f;
  static constexpr float kPulseSeconds = 2.0f;
  static constexpr float kPulseScale = 0.95f;

  std::string imageFolder;
  engine::Label* winLabel = nullptr;
  engine::Label* spinsLabel = nullptr;
  engine::Sprite* wheel = nullptr;
  engine::MenuItemImage* spinButton = nullptr;
  // Stars hit and credits waiting during this visit.
  bonus::WheelVisit visit;
  int32_t segment = 0;
  // The current spin's result, applied and saved when the spin starts.
  bonus::WheelResult result_;
  bool turning = false;
  bool spinAgainLook = false;

 private:
  std::string image(const char* pattern) const { return imageName(pattern, imageFolder); }
  float textSize(float factor) const;
  engine::Label* addBlackLabel(float x, float y, const std::string& text, float factor);
  void showSpinsLeft();
  void pulseWin();
};
