#pragma once
// The settings dialog: the sound, "Rank Improved" and "Gift Notification"
// switches, which take effect and are saved as soon as they are tapped; one
// volume for music and effects, applied and saved when the dialog closes; and,
// where the host asks for it, the advertising-personalisation consent.
//
// The opener constructs it, calls getBackGroundLayer() and then presents it
// (the slot machine with showDialogZoomed; the video poker adds it without a
// zoom after setting its own dialogOpen and making itself the dialogOwner).
#include <string>

#include "engine/scene/Scene.h"
#include "engine/ui/Slider.h"
#include "game/ui/GraphicsBase.h"

class SettingsScene : public GraphicsBase {
 public:
  // Tags of the switch rows.
  static constexpr int kSoundTag = 1;
  static constexpr int kRankTag = 3;
  static constexpr int kGiftTag = 4;
  static constexpr float kWidth = 717;
  static constexpr float kHeight = 896;
  // The volume the audio player gets when the sound is switched back on.
  static constexpr float kSoundOnVolume = 0.5f;

  bool init() override;
  // Builds the dialog over its 717 × 896 area and returns it.
  GraphicsBase* getBackGroundLayer();

  // One switch row: its caption right-aligned before the check box.
  void addCheckBox(float x, float y, bool on, const std::string& text, int tag);
  void selectedStateEvent(engine::Ref* box);
  void menuCloseCallback(engine::Ref* sender);
  void showConsent(engine::Ref* sender);

  // What the consent line says for the host's answer ("" for "3": no line).
  static std::string consentText(const std::string& consent);

  engine::Slider* volumeSlider() const { return slider_; }
  float musicLevel() const;
  float effectLevel() const;

 private:
  engine::Slider* slider_ = nullptr;
};
