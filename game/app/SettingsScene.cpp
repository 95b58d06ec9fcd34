/*
 * Builds the settings dialog and writes the player's choices to the shared game record, the
 * key-value store and the audio player. The switches and the volume take different paths. A tap on
 * a switch goes through selectedStateEvent(), which finds the record's field by the box's tag and
 * saves at once. The slider's position is only read in menuCloseCallback(), so a dialog removed
 * any other way loses a volume change.
 */
#include "game/app/SettingsScene.h"

#include "engine/core/Log.h"
#include "engine/platform/Audio.h"
#include "engine/platform/KeyValueStore.h"
#include "game/host/JavaInvoke.h"
#include "game/state/gameData.h"
#include "game/ui/FormWidgets.h"
#include "game/ui/ScreenText.h"
#include "game/ui/gameSound.h"

namespace {

constexpr engine::Color4B kBlack(0, 0, 0, 255);
constexpr const char* kBoxOff = "gui/chekbox.png";
// Whatever the file name suggests, this picture stands for on: addCheckBox() passes it for the
// selected look, which showSwitch() gives to a switch that is on.
constexpr const char* kBoxOn = "gui/chekboxnonfocus.png";

// The caption size of the rows and the volume caption: the caption unit ÷ 1.2.
float rowCaptionSize() { return captionUnit() / 1.2f; }

// Returns a pointer into the shared record, so writing through it changes the live setting. A tag
// without a row, such as 2, gives null, which callers must check.
bool* switchField(int tag) {
  gameData* record = gameData::getData();
  switch (tag) {
    case SettingsScene::kSoundTag: return &record->sound;
    case SettingsScene::kRankTag: return &record->ranknoti;
    case SettingsScene::kGiftTag: return &record->giftnoti;
    default: return nullptr;
  }
}

// The tick is just the button's selected look. It is set again after each tap so that it follows
// the field, whatever the press itself did to the picture.
void showSwitch(engine::MenuItemImage* box, bool on) {
  if (on)
    box->selected();
  else
    box->unselected();
}

}  // namespace

// Only the base is set up here; the contents wait for getBackGroundLayer().
bool SettingsScene::init() { return initBase(); }

GraphicsBase* SettingsScene::getBackGroundLayer() {
  initBase(kWidth, kHeight);
  const gameData* record = gameData::getData();

  addGraphics(0, 0, "settingbg.png");
  addGraphics(258, 45, "settingstext.png")->setScale(1.5f);
  addButton(666, -16, "closenormal.png", "closefocus.png", "closenormal.png", &SettingsScene::menuCloseCallback)
      ->setMainAction(true);

  addCheckBox(220, 255, record->sound, "Sound", kSoundTag);
  addCheckBox(220, 325, record->ranknoti, "Rank Improved", kRankTag);
  addCheckBox(220, 395, record->giftnoti, "Gift Notification", kGiftTag);

  auto caption = engine::Label::createWithTTF("Sound Volume", GraphicsBase::fontName, rowCaptionSize(),
                                              engine::Size(240, 90), engine::TextHAlignment::RIGHT,
                                              engine::TextVAlignment::CENTER);
  caption->setTextColor(kBlack);
  addLabel(220, 520, caption.get());

  // The slider hangs from its top centre; no value-changed handler, since the
  // volume is taken only when the dialog closes.
  auto slider = engine::Slider::create("gui/Trackslider.png", "gui/Progressslider.png", "gui/Thumbslider.png");
  slider->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
  slider->setPosition(engine::Vec2(485, 391));
  // The range is set before the value, so that the stored volume is placed on the 0 to 1 scale.
  slider->setMinimumValue(0);
  slider->setMaximumValue(1);
  slider->setValue(record->musicvol);
  addChild(slider.get(), static_cast<int>(nextZ));
  ++nextZ;
  // A plain pointer to a child of this dialog, kept so that closing can read the position.
  slider_ = slider.get();

  const std::string consent = javaInvoke::QueryConsent();
  engine::logf(engine::LogLevel::Debug, "settings", "consent: %s", consent.c_str());
  const std::string line = consentText(consent);
  // An answer of "3" gives no text, and then the consent button is left out as well.
  if (!line.empty()) {
    addLabel(358, 620, line, 29)->setTextColor(kBlack);
    addButton(248, 670, "gui/consent.png", "gui/consent.png", "gui/consent.png", &SettingsScene::showConsent)
        ->setScaleX(1.2f);
  }
  return this;
}

std::string SettingsScene::consentText(const std::string& consent) {
  if (consent == "3") return "";
  if (consent == "1") return "Ads Personalization: Personalized ads";
  if (consent == "2") return "Ads Personalization: NON Personalized ads";
  // Answers other than "1", "2" and "3", such as "0", end here.
  return "Ads Personalization: No response";
}

void SettingsScene::addCheckBox(float x, float y, bool on, const std::string& text, int tag) {
  auto caption = engine::Label::createWithTTF(text, GraphicsBase::fontName, rowCaptionSize(), engine::Size(300, 70),
                                              engine::TextHAlignment::RIGHT, engine::TextVAlignment::CENTER);
  caption->setTextColor(kBlack);
  // For the rows at x = 220 the caption is placed at 250 and the box at 490.
  addLabel(x + 30, y, caption.get());
  engine::MenuItemImage* box = addButton(x + 270, y - 25, kBoxOff, kBoxOn, kBoxOn, &SettingsScene::selectedStateEvent);
  // The tag must be set, or selectedStateEvent() cannot tell which setting the box stands for.
  box->setTag(tag);
  showSwitch(box, on);
}

void SettingsScene::selectedStateEvent(engine::Ref* sender) {
  auto* box = dynamic_cast<engine::MenuItemImage*>(sender);
  // A sender that is no check box, or one with an unknown tag, changes nothing.
  bool* field = box ? switchField(box->getTag()) : nullptr;
  if (!field) return;
  *field = !*field;
  showSwitch(box, *field);

  if (box->getTag() == kSoundTag) {
    // The sound switch is also written under its own key and copied to gameSound::bSound, so the
    // three copies stay in step.
    engine::KeyValueStore::shared().setBool("sound", *field);
    gameSound::bSound = *field;
    engine::Audio* audio = engine::Audio::getInstance();
    if (*field) {
      // Switching on ignores the slider for the moment: with the slider at 0.8 the player runs at
      // 0.5 until the dialog closes, which applies 0.8.
      audio->setEffectsVolume(kSoundOnVolume);
      audio->setBackgroundMusicVolume(kSoundOnVolume);
    } else {
      audio->end();
    }
  }
  if (box->getTag() == kGiftTag) javaInvoke::updateNotification(*field ? 1 : 0);
  // Saved last, after the field has been flipped, for all three switches.
  gameData::getData()->save();
}

// Before the slider is built, the stored volume is the answer.
float SettingsScene::musicLevel() const { return slider_ ? slider_->getValue() : gameData::getData()->musicvol; }
// Effects follow the same slider, so closing stores equal values for both volumes.
float SettingsScene::effectLevel() const { return musicLevel(); }

void SettingsScene::menuCloseCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  gameData* record = gameData::getData();
  engine::Audio* audio = engine::Audio::getInstance();
  engine::KeyValueStore& store = engine::KeyValueStore::shared();

  // Each volume goes to the record, the store and the player in turn. The slider is read before
  // the dialog is removed, because it is the dialog's child.
  record->musicvol = musicLevel();
  store.setFloat("musicvol", record->musicvol);
  audio->setBackgroundMusicVolume(record->musicvol);
  record->effectvol = effectLevel();
  store.setFloat("effectvol", record->effectvol);
  audio->setEffectsVolume(record->effectvol);

  record->save();
  if (dialogOwner) dialogOwner->dialogOpen = false;
  removeDialogZoomed(this);
}

// The consent line is not rewritten here; a new answer shows when the dialog is next built.
void SettingsScene::showConsent(engine::Ref* /*sender*/) { javaInvoke::ShowConsent(); }
