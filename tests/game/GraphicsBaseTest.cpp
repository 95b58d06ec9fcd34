#include "game/ui/GraphicsBase.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/state/gameData.h"
#include "tests/game/support/ScreenFixture.h"

using engine::Rect;

namespace {

// A full screen and a dialog with nothing of their own, so every node a test
// sees comes from the toolkit.
class PlainScreen : public GraphicsBase {
 public:
  bool init() override { return initBase(); }
};

class PlainDialog : public GraphicsBase {
 public:
  bool init() override { return initBase(400, 300); }
};

class ToolkitTest : public gametest::ScreenFixture {
 protected:
  ToolkitTest() {
    image("w100x50.png", 100, 50);
    scene_ = engine::Scene::create();
    screen_ = engine::createNode<PlainScreen>();
    scene_->addChild(screen_);
    run(scene_.get());
  }

  std::string stateOf(const GraphicsBase& screen) const {
    rapidjson::StringBuffer text;
    engine::JsonWriter out(text);
    out.StartObject();
    screen.inspect(out);
    out.EndObject();
    return text.GetString();
  }

  engine::Ptr<engine::Scene> scene_;
  engine::Ptr<PlainScreen> screen_;
};

void expectRect(const Rect& actual, const Rect& expected) {
  EXPECT_FLOAT_EQ(actual.getMinX(), expected.getMinX());
  EXPECT_FLOAT_EQ(actual.getMinY(), expected.getMinY());
  EXPECT_FLOAT_EQ(actual.size.width, expected.size.width);
  EXPECT_FLOAT_EQ(actual.size.height, expected.size.height);
}

TEST_F(ToolkitTest, FullScreenAreaIsTheVisibleSize) {
  EXPECT_EQ(screen_->screenWidth, 800);
  EXPECT_EQ(screen_->screenHeight, 1280);
  EXPECT_FLOAT_EQ(screen_->scaleX, 1.0f);
  EXPECT_FLOAT_EQ(screen_->scaleY, 1.0f);
  EXPECT_FLOAT_EQ(screen_->areaHeight, 1280);
  EXPECT_EQ(screen_->nextZ, 0u);
  EXPECT_FALSE(screen_->dialogOpen);
  EXPECT_EQ(screen_->dialogOwner, nullptr);
  EXPECT_TRUE(screen_->isKeyboardEnabled());
}

TEST_F(ToolkitTest, ImagesGoByTheirTopLeftCornerAndLabelsByTheirCentre) {
  expectRect(screenRect(screen_->addGraphics(0, 0, "w100x50.png")), Rect(0, 0, 100, 50));
  expectRect(screenRect(screen_->addGraphics(120, 300, "w100x50.png")), Rect(120, 300, 100, 50));
  expectRect(screenRect(screen_->addButton(700, 1230, "w100x50.png", nullptr, nullptr, nullptr)),
             Rect(700, 1230, 100, 50));
  engine::Label* label = screen_->addLabel(400, 100, "Credits", 30);
  const Rect box = screenRect(label);
  EXPECT_FLOAT_EQ(box.getMidX(), 400);
  EXPECT_FLOAT_EQ(box.getMidY(), 100);
  EXPECT_FLOAT_EQ(label->getFontSize(), 33);
  EXPECT_EQ(label->getFontName(), GraphicsBase::fontName);
}

TEST_F(ToolkitTest, OnlyTheAdvertFontIsTakenAsAskedEverythingElseIsTheToolkitFont) {
  EXPECT_EQ(screen_->addLabel(0, 0, "a", "fonts/advertregular.ttf", 20)->getFontName(), "fonts/advertregular.ttf");
  EXPECT_EQ(screen_->addLabel(0, 0, "b", "fonts/other.ttf", 20)->getFontName(), GraphicsBase::fontName);
}

TEST_F(ToolkitTest, LaterNodesDrawAboveEarlierOnesAndLayersStackByChildCount) {
  engine::Sprite* first = screen_->addGraphics(0, 0, "w100x50.png");
  engine::Label* second = screen_->addLabel(10, 10, "over", 20);
  EXPECT_LT(first->getLocalZOrder(), second->getLocalZOrder());
  EXPECT_EQ(screen_->nextZ, 2u);

  auto layer = engine::Node::create();
  screen_->addChild(layer);
  layer->addChild(engine::Node::create());
  engine::Sprite* inLayer = screen_->addGraphics(0, 0, "w100x50.png", layer.get());
  EXPECT_EQ(inLayer->getParent(), layer.get());
  EXPECT_EQ(inLayer->getLocalZOrder(), 2);
  EXPECT_EQ(screen_->nextZ, 2u) << "a node added to a layer takes no screen z";
}

TEST_F(ToolkitTest, AButtonWithOnlyANormalImageShowsItInEveryState) {
  engine::MenuItemImage* button = screen_->addButton(0, 0, "w100x50.png", nullptr, nullptr, nullptr);
  for (engine::Node* state : {button->getNormalImage(), button->getSelectedImage(), button->getDisabledImage()}) {
    auto* sprite = dynamic_cast<engine::Sprite*>(state);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getName(), "w100x50.png");
  }
  EXPECT_EQ(dynamic_cast<engine::Menu*>(button->getParent())->getPosition(), engine::Vec2(0, 0));
}

TEST_F(ToolkitTest, AMissingDisabledImageFallsBackToTheSelectedOne) {
  image("pressed.png", 100, 50);
  engine::MenuItemImage* button = screen_->addButton(0, 0, "w100x50.png", "pressed.png", "", nullptr);
  auto* disabled = dynamic_cast<engine::Sprite*>(button->getDisabledImage());
  ASSERT_TRUE(disabled && disabled->getTexture());
  EXPECT_EQ(disabled->getTexture()->getName(), "pressed.png");
}

TEST_F(ToolkitTest, AButtonCallsItsActionWithItselfWhenTapped) {
  engine::Ref* tapped = nullptr;
  engine::MenuItemImage* button =
      screen_->addButton(300, 600, "w100x50.png", nullptr, nullptr, [&](engine::Ref* sender) { tapped = sender; });
  tap(350, 625);
  EXPECT_EQ(tapped, button);
}

TEST_F(ToolkitTest, MessageBubbleRisesForThreeSecondsAndGoes) {
  engine::Sprite* art = screen_->addGraphics(0, 0, "w100x50.png");
  art->setLocalZOrder(40);
  engine::Ptr<engine::Label> bubble(screen_->showMessageBubble(400, 700, "+25", 30, 100));
  EXPECT_GT(bubble->getLocalZOrder(), 40);
  EXPECT_EQ(bubble->getTextColor(), engine::Color4B(255, 255, 255, 255));
  const float startY = bubble->getPositionY();
  frames(179);
  EXPECT_NE(bubble->getParent(), nullptr);
  frames(2);
  EXPECT_EQ(bubble->getParent(), nullptr);
  EXPECT_FLOAT_EQ(bubble->getPositionY(), startY + 150);
}

TEST_F(ToolkitTest, DialogIsCentredAndZoomsInOverItsOwner) {
  auto dialog = engine::createNode<PlainDialog>();
  GraphicsBase::showDialogZoomed(screen_.get(), dialog.get());
  EXPECT_TRUE(screen_->dialogOpen);
  EXPECT_EQ(dialog->dialogOwner, screen_.get());
  EXPECT_EQ(dialog->getLocalZOrder(), 1);
  EXPECT_FLOAT_EQ(dialog->getScale(), 0.1f);
  frames(12);
  EXPECT_FLOAT_EQ(dialog->getScale(), 1.2f);
  frames(6);
  EXPECT_FLOAT_EQ(dialog->getScale(), 1.0f);
  EXPECT_EQ(dialog->getPosition(), engine::Vec2(200, 490));
  expectRect(screenRect(dialog->addGraphics(0, 0, "w100x50.png")), Rect(200, 490, 100, 50));
  EXPECT_EQ(dialog->screenWidth, 400);
  EXPECT_FLOAT_EQ(dialog->areaHeight, 300);
}

TEST_F(ToolkitTest, ButtonsBeneathAnOpenDialogIgnoreTapsUntilItCloses) {
  int beneath = 0, onDialog = 0;
  screen_->addButton(0, 0, "w100x50.png", nullptr, nullptr, [&](engine::Ref*) { ++beneath; });
  auto dialog = engine::createNode<PlainDialog>();
  dialog->addButton(150, 125, "w100x50.png", nullptr, nullptr, [&](engine::Ref*) { ++onDialog; });
  GraphicsBase::showDialogZoomed(screen_.get(), dialog.get());
  frames(20);

  tap(50, 25);
  tap(400, 640);  // the dialog's button, in the middle of the screen
  EXPECT_EQ(beneath, 0);
  EXPECT_EQ(onDialog, 1);

  GraphicsBase::removeDialogZoomed(dialog.get());
  EXPECT_FALSE(screen_->dialogOpen);
  tap(400, 640);
  EXPECT_EQ(onDialog, 1) << "a closing dialog takes no more taps";
  frames(16);
  EXPECT_NE(dialog->getParent(), nullptr);
  frames(4);
  EXPECT_FLOAT_EQ(dialog->getScale(), 0.1f);
  EXPECT_EQ(dialog->getParent(), nullptr);

  tap(50, 25);
  EXPECT_EQ(beneath, 1);
}

TEST_F(ToolkitTest, StateNamesTheScreenTheCreditsAndTheOpenDialog) {
  gameData::getData()->score = 1234;
  rapidjson::Document closed;
  closed.Parse(stateOf(*screen_).c_str());
  EXPECT_STREQ(closed["screen"].GetString(), "PlainScreen");
  EXPECT_DOUBLE_EQ(closed["credits"].GetDouble(), 1234);
  EXPECT_TRUE(closed["dialog"].IsNull());

  auto dialog = engine::createNode<PlainDialog>();
  GraphicsBase::showDialogZoomed(screen_.get(), dialog.get());
  rapidjson::Document open;
  open.Parse(stateOf(*screen_).c_str());
  ASSERT_TRUE(open["dialog"].IsString());
  EXPECT_STREQ(open["dialog"].GetString(), "PlainDialog");

  GraphicsBase::removeDialogZoomed(dialog.get());
  rapidjson::Document closing;
  closing.Parse(stateOf(*screen_).c_str());
  EXPECT_TRUE(closing["dialog"].IsNull());
}

TEST_F(ToolkitTest, BaseHooksHaveTheirDefaults) {
  EXPECT_EQ(screen_->getBackupData(), "");
  EXPECT_TRUE(screen_->restoreData("anything"));
}

TEST_F(ToolkitTest, ADestroyedScreenIsNoLongerTheCreditsListener) {
  {
    auto other = engine::createNode<PlainScreen>();
    GraphicsBase::scoreCallBack = other.get();
  }
  EXPECT_EQ(GraphicsBase::scoreCallBack, nullptr);
}

}  // namespace
