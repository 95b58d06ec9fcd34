// The help dialog over a plain screen.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/app/HelpScene.h"
#include "game/slot/SlotReturn.h"
#include "tests/game/ShellFixture.h"

namespace {

// Opens the help dialog zoomed over the fixture's owner and checks its layout, its hold on touches
// and its return line. Each test goes through open(), which creates the dialog, shows it and runs
// frames before anything is measured. Positions are compared in screen units with the dialog's top
// left corner at (42, 192), and taps are aimed from that same corner. The return line depends on
// the lines and bet in the shared game data, so those are set before the dialog opens.
class HelpTest : public shelltest::ShellFixture {
 protected:
  // Kept by the test too, so it can be looked at after it has closed.
  engine::Ptr<HelpScene> open() {
    auto dialog = engine::createNode<HelpScene>();
    EXPECT_EQ(dialog->getBackGroundLayer(), dialog.get());
    GraphicsBase::showDialogZoomed(owner_.get(), dialog.get());
    frames(20);
    return dialog;
  }
};

TEST_F(HelpTest, PayTableAtTheTopLeftPrivacyAboveItAndTheCloseButtonOverhangingTheFrame) {
  engine::Ptr<HelpScene> dialog = open();
  EXPECT_EQ(dialog->getContentSize(), engine::Size(717, 896));
  // Drawn in creation order: the pay table at the bottom.
  auto* table = dynamic_cast<engine::Sprite*>(dialog->getChildren().front().get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->getTexture()->getName(), "Paytable.png");
  const engine::Rect tableRect = screenRect(table);
  EXPECT_FLOAT_EQ(tableRect.getMinX(), 42);
  EXPECT_FLOAT_EQ(tableRect.getMinY(), 192);

  engine::MenuItemImage* privacy = buttonWithImage(dialog.get(), "privacy.png");
  ASSERT_NE(privacy, nullptr);
  EXPECT_FLOAT_EQ(privacy->getScale(), 0.7f);
  EXPECT_EQ(privacy->getPosition(), dialog->imagePosition(0, 0, privacy->getContentSize()));

  engine::MenuItemImage* close = buttonWithImage(dialog.get(), "closenormal.png");
  ASSERT_NE(close, nullptr);
  // The frame spans x 42 to 42 + 717 = 759, so the button starts at 708, inside the right edge.
  EXPECT_FLOAT_EQ(screenRect(close).getMinX(), 42 + 666);
  EXPECT_FLOAT_EQ(screenRect(close).getMinY(), 192 - 16);  // 16 units above the dialog's top edge
}

TEST_F(HelpTest, PrivacyKeepsTheDialogAndTheGateAndCloseReleasesThem) {
  int beneath = 0;
  owner_->addButton(0, 1200, "closenormal.png", nullptr, nullptr, [&](engine::Ref*) { ++beneath; });
  engine::Ptr<HelpScene> dialog = open();
  tap(42 + 50, 192 + 20);  // the privacy button (no host: nothing is shown)
  frames(5);
  EXPECT_EQ(dialog->getParent(), owner_.get());
  EXPECT_TRUE(owner_->dialogOpen);
  // y 1230 is below the dialog's bottom edge at 192 + 896 = 1088, so the frame does not cover this
  // button; the open dialog has to hold the tap back.
  tap(30, 1230);
  EXPECT_EQ(beneath, 0);
  EXPECT_EQ(playedEffects(), std::vector<std::string>{"sfx/menu_option.mp3"});

  tap(42 + 666 + 34, 192 - 16 + 34);
  EXPECT_FALSE(owner_->dialogOpen);
  // The flag drops with the tap itself, but the node leaves its parent during these frames, so the
  // parent is read after them.
  frames(30);
  EXPECT_EQ(dialog->getParent(), nullptr);
  tap(30, 1230);
  EXPECT_EQ(beneath, 1);
}

TEST_F(HelpTest, TheReturnLineSitsInTheFreeBandUnderThePayTableWithTheMachinesOwnFigure) {
  for (int lines : {1, 5, 8})
    for (int bet : {1, 4, 8}) {
      char expected[32];
      // returnToPlayer gives a fraction, so 0.9512 has to read as ": 95.12%".
      std::snprintf(expected, sizeof expected, ": %.2f%%", slot::returnToPlayer(lines, bet) * 100);
      const std::string line = HelpScene::returnLine(lines, bet);
      EXPECT_NE(line.find(expected), std::string::npos) << line;
      EXPECT_NE(line.find("at " + std::to_string(lines) + (lines == 1 ? " line," : " lines,")), std::string::npos);
      EXPECT_NE(line.find("bet " + std::to_string(bet)), std::string::npos);
    }
  // Out-of-range settings from a damaged record read as the nearest real ones.
  EXPECT_EQ(HelpScene::returnLine(0, 99), HelpScene::returnLine(1, 8));

  gameData::getData()->lines = 8;
  gameData::getData()->bet = 3;
  engine::Ptr<HelpScene> dialog = open();
  engine::Node* label = labelWithText(dialog.get(), HelpScene::returnLine(8, 3));
  ASSERT_NE(label, nullptr);
  const engine::Rect band = screenRect(label);
  // The band is the dialog's last 50 units, y 1038 to 1088.
  EXPECT_GE(band.getMinY(), 192 + 846);
  EXPECT_LE(band.getMaxY(), 192 + 896);
  EXPECT_GE(band.getMinX(), 42);
  EXPECT_LE(band.getMaxX(), 42 + 717);
}

}  // namespace
