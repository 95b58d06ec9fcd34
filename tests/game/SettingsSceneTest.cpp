// The settings dialog over a plain screen: switches saved at once, the volume on close.
#include <gtest/gtest.h>

#include "engine/platform/KeyValueStore.h"
#include "engine/scene/Label.h"
#include "game/app/SettingsScene.h"
#include "game/ui/gameSound.h"
#include "tests/game/ShellFixture.h"

namespace {

class SettingsTest : public shelltest::ShellFixture {
 protected:
  // Opens a new dialog zoomed over the owner and lets the zoom end.
  // Kept by the test too, so it can be looked at after it has closed.
  engine::Ptr<SettingsScene> open() {
    auto dialog = engine::createNode<SettingsScene>();
    dialog->getBackGroundLayer();
    GraphicsBase::showDialogZoomed(owner_.get(), dialog.get());
    frames(20);
    return dialog;
  }
  // Dialog points from its top-left corner, as screen points: the 717 × 896
  // dialog is centred on the 800 × 1280 screen.
  static void tapDialog(float x, float y) { tap(42 + x, 192 + y); }
  // Looks exactly two levels down, at the children of the dialog's children, so a button placed
  // straight on the dialog is not found. The first button with the tag wins, and null comes back
  // when none has it.
  static engine::MenuItemImage* box(SettingsScene* dialog, int tag) {
    for (const auto& child : dialog->getChildren())
      for (const auto& item : child->getChildren())
        if (auto* button = dynamic_cast<engine::MenuItemImage*>(item.get()); button && button->getTag() == tag)
          return button;
    return nullptr;
  }
  // The record as a restarted game would read it.
  static engine::Ptr<gameData> restarted() {
    // A second record, apart from the shared one behind gameData::getData(), is filled by load().
    // A change made in the shared record but not yet stored does not show here, which lets the
    // tests tell saved from unsaved.
    auto record = engine::make<gameData>();
    record->load();
    return record;
  }
  static void tapBox(int tag) {
    // Indexed by the button's tag: 1, 3 and 4 are the sound, rank and gift rows, and the zeros
    // fill the tags that have no row here. A tag above 4 would read past the end.
    const float rowY[] = {0, 255, 0, 325, 395};
    // The box has its left edge at 490 and its top 25 above the row's y, and the added 25s are
    // half of its 50 × 50 picture. Tag 1 thus taps dialog point (515, 255), which tapDialog turns
    // into screen point (557, 447).
    tapDialog(220 + 270 + 25, rowY[tag] - 25 + 25);
  }
};

TEST_F(SettingsTest, EachSwitchShowsItsStateAndIsSavedAtOnceSurvivingARestart) {
  struct Case {
    int tag;
    bool gameData::*field;
    const char* caption;
    float rowY;
  };
  const Case cases[] = {
      {SettingsScene::kSoundTag, &gameData::sound, "Sound", 255},
      {SettingsScene::kRankTag, &gameData::ranknoti, "Rank Improved", 325},
      {SettingsScene::kGiftTag, &gameData::giftnoti, "Gift Notification", 395},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    engine::Ptr<SettingsScene> dialog = open();
    engine::MenuItemImage* button = box(dialog.get(), c.tag);
    ASSERT_NE(button, nullptr);
    auto* caption = dynamic_cast<engine::Label*>(labelWithText(dialog.get(), c.caption));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getDimensions(), engine::Size(300, 70));
    EXPECT_EQ(caption->getHorizontalAlignment(), engine::TextHAlignment::RIGHT);
    EXPECT_EQ(caption->getPosition(), dialog->labelPosition(250, c.rowY));
    EXPECT_EQ(button->getPosition(), dialog->imagePosition(490, c.rowY - 25, button->getContentSize()));

    gameData* record = gameData::getData();
    // The steps below switch off and then on again, so the switch has to start on; otherwise the
    // later expectations would be reversed.
    ASSERT_TRUE(record->*(c.field));
    EXPECT_TRUE(button->isSelected());  // on shows the non-focus box
    tapBox(c.tag);
    EXPECT_FALSE(record->*(c.field));
    EXPECT_FALSE(button->isSelected());
    EXPECT_FALSE(restarted().get()->*(c.field));
    tapBox(c.tag);
    EXPECT_TRUE(record->*(c.field));
    EXPECT_TRUE(button->isSelected());
    EXPECT_TRUE(restarted().get()->*(c.field));

    // Centre of the close button, whose top-left corner is at (666, -16) and whose picture is 68 ×
    // 68. The dialog has to be gone before the next case opens its own over the same owner.
    tapDialog(666 + 34, -16 + 34);
    frames(30);
    EXPECT_EQ(dialog->getParent(), nullptr);
  }
}

TEST_F(SettingsTest, EachRowCaptionIsCentredOnItsCheckBox) {
  engine::Ptr<SettingsScene> dialog = open();
  const struct {
    const char* text;
    int tag;
  } rows[] = {{"Sound", 1}, {"Rank Improved", 3}, {"Gift Notification", 4}};
  // Captions hang on the dialog and boxes one level deeper, so their own positions are not
  // comparable. Taking each node's content centre to world space puts both on one scale.
  auto middleY = [](const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)).y;
  };
  for (const auto& row : rows) {
    const engine::Label* caption = nullptr;
    for (const auto& child : dialog->getChildren())
      if (auto* label = dynamic_cast<engine::Label*>(child.get()); label && label->getString() == row.text)
        caption = label;
    ASSERT_NE(caption, nullptr) << row.text;
    engine::MenuItemImage* check = box(dialog.get(), row.tag);
    ASSERT_NE(check, nullptr) << row.text;
    // The text sits in the middle of its box, and the box on the check box's middle.
    EXPECT_EQ(caption->getVerticalAlignment(), engine::TextVAlignment::CENTER) << row.text;
    EXPECT_NEAR(middleY(caption), middleY(check), 2.0) << row.text;
  }
}

TEST_F(SettingsTest, SwitchingSoundOffStopsTheAudioAndOnSetsHalfVolumeUntilClose) {
  engine::Ptr<SettingsScene> dialog = open();
  engine::Audio* audio = engine::Audio::getInstance();
  audio->playBackgroundMusic("sfx/spin2.wav");
  ASSERT_TRUE(audio->isBackgroundMusicPlaying());
  // Differs from the 0.5 expected after sound is switched on again, so that check cannot pass on a
  // volume left over from here.
  audio->setBackgroundMusicVolume(0.9f);

  tapBox(SettingsScene::kSoundTag);
  EXPECT_FALSE(gameSound::bSound);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  // The default is the opposite of the expected value, here and in the check after the second tap,
  // so a missing key fails the test.
  EXPECT_FALSE(engine::KeyValueStore::shared().getBool("sound", true));
  audio->clearHistory();
  gameSound::playEffect("menu");
  EXPECT_TRUE(playedEffects().empty());

  tapBox(SettingsScene::kSoundTag);
  EXPECT_TRUE(gameSound::bSound);
  EXPECT_TRUE(engine::KeyValueStore::shared().getBool("sound", false));
  EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);

  dialog->volumeSlider()->setValue(0.3f);
  dialog->menuCloseCallback(nullptr);
  EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.3f);
  EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.3f);
}

TEST_F(SettingsTest, TheVolumeSurvivesARestartOnlyOnceTheDialogIsClosed) {
  engine::Ptr<SettingsScene> dialog = open();
  engine::Slider* slider = dialog->volumeSlider();
  EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
  // Hung from its top centre 505 units below the dialog's top edge.
  const engine::Rect track = screenRect(slider);
  EXPECT_FLOAT_EQ(track.getMidX(), 42 + 485);
  EXPECT_FLOAT_EQ(track.getMinY(), 192 + 505);

  // Dragged past the right end: the value stops at the maximum.
  auto* input = director()->getEventDispatcher();
  // screenRect counts y down from the top while touches count it up from the bottom, hence the
  // flip on the 1280 high screen. A 30 high track has its middle at 697 + 15 = 712, which gives
  // 568.
  const float y = 1280 - (track.getMidY());
  input->touchBegan(engine::Vec2(track.getMidX(), y));
  input->touchMoved(engine::Vec2(track.getMaxX() + 300, y));
  input->touchEnded(engine::Vec2(track.getMaxX() + 300, y));
  EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
  // Dragging alone writes nothing: the key is still absent, and a freshly loaded record falls back
  // to 0.5.
  EXPECT_FALSE(engine::KeyValueStore::shared().has("musicvol"));
  EXPECT_FLOAT_EQ(restarted()->musicvol, 0.5f);

  // Past the left end: the minimum.
  input->touchBegan(engine::Vec2(track.getMidX(), y));
  input->touchMoved(engine::Vec2(track.getMinX() - 300, y));
  input->touchEnded(engine::Vec2(track.getMinX() - 300, y));
  EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);

  slider->setValue(0.3f);
  ASSERT_TRUE(owner_->dialogOpen);
  tapDialog(666 + 34, -16 + 34);
  EXPECT_FALSE(owner_->dialogOpen);
  EXPECT_FLOAT_EQ(gameData::getData()->musicvol, 0.3f);
  EXPECT_FLOAT_EQ(gameData::getData()->effectvol, 0.3f);
  EXPECT_FLOAT_EQ(restarted()->musicvol, 0.3f);
  EXPECT_FLOAT_EQ(restarted()->effectvol, 0.3f);
  // The fixture cleared the history before the dialog opened, so this is the whole list: one
  // click, and no further sound from opening or dragging.
  EXPECT_EQ(playedEffects(), std::vector<std::string>{"sfx/menu_option.mp3"});
}

TEST_F(SettingsTest, TheConsentLineFollowsTheHostsAnswer) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "Ads Personalization: Personalized ads"},
      {"2", "Ads Personalization: NON Personalized ads"},
      {"", "Ads Personalization: No response"},
      {"0", "Ads Personalization: No response"},
      {"3", ""},
  };
  for (const auto& [answer, line] : cases) EXPECT_EQ(SettingsScene::consentText(answer), line) << answer;
  // Without a host the answer is empty: the line and the consent button are shown.
  engine::Ptr<SettingsScene> dialog = open();
  EXPECT_NE(labelWithText(dialog.get(), "Ads Personalization: No response"), nullptr);
  engine::MenuItemImage* consent = buttonWithImage(dialog.get(), "gui/consent.png");
  ASSERT_NE(consent, nullptr);
  EXPECT_FLOAT_EQ(consent->getScaleX(), 1.2f);
}

TEST_F(SettingsTest, ButtonsBeneathIgnoreTapsWhileTheDialogIsOpen) {
  int beneath = 0;
  owner_->addButton(0, 1200, "closenormal.png", nullptr, nullptr, [&](engine::Ref*) { ++beneath; });
  open();
  // The button covers 0 to 68 across and 1200 to 1268 down, while the dialog ends at 192 + 896 =
  // 1088. The tap misses the dialog's picture and is still swallowed, so the block reaches beyond
  // the area under the dialog.
  tap(30, 1230);
  EXPECT_EQ(beneath, 0);
  tapDialog(666 + 34, -16 + 34);
  frames(30);
  tap(30, 1230);
  EXPECT_EQ(beneath, 1);
}

}  // namespace
