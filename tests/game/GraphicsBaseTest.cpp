/*
 * Drives the screen toolkit on a bare screen and a bare dialog, stepping frames by hand and
 * reading positions, texts and z orders after each step. Coordinates given to the toolkit start at
 * the top left, and the fixture's screen rectangles use the same system, while node positions
 * count up from the bottom. Counting labels, bursts, bubbles and dialogs all spread over frames,
 * so most checks sit just before and just after the moment something should change. Dialog tests
 * follow the link between owner and dialog from showing to closing, including an owner that is
 * destroyed first.
 */
#include "game/ui/GraphicsBase.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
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
  // Without a size, initBase takes the whole visible area; the dialog below passes 400 by 300
  // instead.
  bool init() override { return initBase(); }
  // The comparison adds 1 for Back and 0 for other keys.
  void onKeyReleased(engine::KeyCode key, engine::Event*) override { backPresses += key == engine::KeyCode::Back; }
  int backPresses = 0;
};

class PlainDialog : public GraphicsBase {
 public:
  bool init() override { return initBase(400, 300); }
};

// Gives every test a running scene that holds one empty PlainScreen.
class ToolkitTest : public gametest::ScreenFixture {
 protected:
  ToolkitTest() {
    // The pictures are set up with known sizes before a node asks for them, so expected rectangles
    // follow directly from the numbers in a test.
    image("w100x50.png", 100, 50);
    image("coin.png", 40, 40);
    scene_ = engine::Scene::create();
    screen_ = engine::createNode<PlainScreen>();
    scene_->addChild(screen_);
    run(scene_.get());
  }

  // inspect writes only members, so the surrounding object has to be opened and closed here for
  // the result to be valid JSON.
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
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  EXPECT_EQ(screen_->backPresses, 1) << "the Back key reaches every screen";
}

TEST_F(ToolkitTest, ImagesGoByTheirTopLeftCornerAndLabelsByTheirCentre) {
  expectRect(screenRect(screen_->addGraphics(0, 0, "w100x50.png")), Rect(0, 0, 100, 50));
  expectRect(screenRect(screen_->addGraphics(120, 300, "w100x50.png")), Rect(120, 300, 100, 50));
  // A button 100 by 50 at (700, 1230) ends exactly in the bottom right corner of the 800 by 1280
  // screen.
  expectRect(screenRect(screen_->addButton(700, 1230, "w100x50.png", nullptr, nullptr, nullptr)),
             Rect(700, 1230, 100, 50));
  engine::Label* label = screen_->addLabel(400, 100, "Credits", 30);
  const Rect box = screenRect(label);
  EXPECT_FLOAT_EQ(box.getMidX(), 400);
  EXPECT_FLOAT_EQ(box.getMidY(), 100);
  // The toolkit draws text at 1.1 times the size asked for, so 30 becomes 33.
  EXPECT_FLOAT_EQ(label->getFontSize(), 33);
  EXPECT_EQ(label->getFontName(), GraphicsBase::fontName);
}

TEST_F(ToolkitTest, OnlyTheAdvertFontIsTakenAsAskedEverythingElseIsTheToolkitFont) {
  EXPECT_EQ(screen_->addLabel(0, 0, "a", "fonts/advertregular.ttf", 20)->getFontName(), "fonts/advertregular.ttf");
  EXPECT_EQ(screen_->addLabel(0, 0, "b", "fonts/other.ttf", 20)->getFontName(), GraphicsBase::fontName);
}

TEST_F(ToolkitTest, BitmapLabelsAreScaledFromTheCaptionUnit) {
  // The scale is the size asked for divided by 35. Plain bitmap labels get a further factor of
  // 1.06, so 35 gives 1.06; digit labels do not, so 70 gives exactly 2.
  EXPECT_FLOAT_EQ(screen_->addBMLabel(100, 100, "500", 35)->getScale(), 1.06f);
  EXPECT_FLOAT_EQ(screen_->addBMDigitLabel(100, 100, "500", 70)->getScale(), 2.0f);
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
  // In a layer, z is the number of children already there plus one: one child gives 2. The
  // screen's own counter is left alone, as it orders only the nodes placed on the screen itself.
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
  // Each button sits in a menu of its own. With that menu at the origin, the button's position
  // needs no further offset.
  EXPECT_EQ(dynamic_cast<engine::Menu*>(button->getParent())->getPosition(), engine::Vec2(0, 0));
}

TEST_F(ToolkitTest, AMissingDisabledImageFallsBackToTheSelectedOne) {
  image("pressed.png", 100, 50);
  // An empty name counts as a missing picture here, the same as a null pointer.
  engine::MenuItemImage* button = screen_->addButton(0, 0, "w100x50.png", "pressed.png", "", nullptr);
  auto* disabled = dynamic_cast<engine::Sprite*>(button->getDisabledImage());
  ASSERT_TRUE(disabled && disabled->getTexture());
  EXPECT_EQ(disabled->getTexture()->getName(), "pressed.png");
}

TEST_F(ToolkitTest, AButtonCallsItsActionWithItselfWhenTapped) {
  engine::Ref* tapped = nullptr;
  engine::MenuItemImage* button = screen_->addButton(300, 600, "w100x50.png", nullptr, nullptr,
                                                     [&](engine::Ref* sender) { tapped = sender; });
  tap(350, 625);
  EXPECT_EQ(tapped, button);
}

// The display after the call and after each following frame.
std::vector<std::string> rollUp(GraphicsBase& screen, engine::LabelBMFont* label, double target, int frames,
                                int watchFrames) {
  // The text is read once before a frame runs, because the call itself already makes the first
  // step. Watching longer than the count lasts shows whether the label stays on its target.
  std::vector<std::string> shown;
  screen.updateLabelText(label, target, frames);
  shown.push_back(label->getString());
  for (int i = 0; i < watchFrames; ++i) {
    gametest::ScreenFixture::frames(1);
    shown.push_back(label->getString());
  }
  return shown;
}

TEST_F(ToolkitTest, RollUpCountsDownOneStepAFrameAndEndsExactlyOnTheTarget) {
  engine::LabelBMFont* credits = screen_->addBMLabel(400, 200, "500", 40);
  // The step is (480 - 500) / 10 = -2. The call shows 498, nine frames later the label reads 480,
  // and the last two entries prove that it does not run on.
  const std::vector<std::string> expected = {"498", "496", "494", "492", "490", "488",
                                             "486", "484", "482", "480", "480", "480"};
  EXPECT_EQ(rollUp(*screen_, credits, 480, 10, 11), expected);
}

TEST_F(ToolkitTest, RollUpOfFractionalStepsShowsWholeNumbers) {
  engine::LabelBMFont* credits = screen_->addBMLabel(400, 200, "0", 40);
  // The step is 2.5 and the exact value is kept between frames; only the text is rounded. Halves
  // go to the even neighbour, so 2.5 shows 2, 7.5 shows 8 and 12.5 shows 12. Adding up the rounded
  // values instead would drift away from 25.
  const std::vector<std::string> expected = {"2", "5", "8", "10", "12", "15", "18", "20", "22", "25"};
  EXPECT_EQ(rollUp(*screen_, credits, 25, 10, 9), expected);
}

TEST_F(ToolkitTest, RollUpToTheShownValueChangesNothing) {
  engine::LabelBMFont* credits = screen_->addBMLabel(400, 200, "480", 40);
  const size_t timers = director()->getScheduler()->timerCount();
  screen_->updateLabelText(credits, 480, 10);
  // With no difference to count, no timer may be started, although the frame count from the call
  // is still recorded.
  EXPECT_EQ(director()->getScheduler()->timerCount(), timers);
  frames(3);
  EXPECT_EQ(credits->getString(), "480");
  EXPECT_EQ(screen_->rollFramesLeft, 10);
}

TEST_F(ToolkitTest, ANewRollUpOnTheSameLabelStartsFromWhatItShowsNow) {
  engine::LabelBMFont* credits = screen_->addBMLabel(400, 200, "500", 40);
  screen_->updateLabelText(credits, 480, 10);
  frames(4);  // shows 490
  ASSERT_EQ(credits->getString(), "490");
  // The new step is taken from the 490 on display and not from the old target: (500 - 490) / 5 =
  // 2. The old count must stop, or both would write to the label.
  const std::vector<std::string> expected = {"492", "494", "496", "498", "500", "500"};
  EXPECT_EQ(rollUp(*screen_, credits, 500, 5, 5), expected);
}

TEST_F(ToolkitTest, ARollUpOnAnotherLabelFirstFinishesTheRunningOne) {
  engine::LabelBMFont* credits = screen_->addBMLabel(400, 200, "500", 40);
  engine::LabelBMFont* wins = screen_->addBMLabel(400, 300, "0", 40);
  screen_->updateLabelText(credits, 480, 10);
  frames(3);
  ASSERT_EQ(credits->getString(), "492");
  // A screen runs one count at a time. Starting on another label must first write the old target,
  // or the credits would be left at 492 for good.
  screen_->updateLabelText(wins, 20, 10);
  EXPECT_EQ(credits->getString(), "480");
  frames(20);
  EXPECT_EQ(credits->getString(), "480");
  EXPECT_EQ(wins->getString(), "20");
}

// The count display frame by frame from the call, and the frame (1-based)
// on which the coins appeared.
struct BurstRun {
  // The first entry is read after one frame, since a burst, unlike a roll-up, is not read at the
  // moment of the call.
  std::vector<std::string> counts;
  // Stays 0 if no coins appear within the frames watched.
  int coinsFrame = 0;
};

BurstRun burst(GraphicsBase& screen, int amount) {
  BurstRun result;
  screen.showStarBurstIncrement(400, 600, "BIG WIN", 40, amount);
  // Stops at the first frame that has coins, and gives up after 20. It relies on a new burst
  // dropping the coins of the last one; leftovers would end the loop after a single frame.
  for (int frame = 1; frame <= 20 && result.coinsFrame == 0; ++frame) {
    gametest::ScreenFixture::frames(1);
    result.counts.push_back(screen.burstCountLabel->getString());
    if (!screen.burstCoins.empty()) result.coinsFrame = frame;
  }
  return result;
}

TEST_F(ToolkitTest, StarBurstCountsInStepsOf150AndThenReleasesTheCoins) {
  struct Case {
    int amount;
    std::vector<std::string> counts;
  };
  // Each frame adds 150 and the last step is cut to the amount: 1000 takes six full steps to 900
  // and then ends on 1000. An exact 150 needs no extra frame. The coins come in the same frame as
  // the final count.
  const Case cases[] = {
      {100, {"100"}},
      {150, {"150"}},
      {1000, {"150", "300", "450", "600", "750", "900", "1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const BurstRun run = burst(*screen_, c.amount);
    EXPECT_EQ(run.counts, c.counts);
    EXPECT_EQ(run.coinsFrame, static_cast<int>(c.counts.size()));
    EXPECT_EQ(screen_->burstCoins.size(), 30u);
    EXPECT_EQ(screen_->burstCurrent, c.amount);
  }
}

TEST_F(ToolkitTest, StarBurstLabelsSitAboveAndBelowThePoint) {
  screen_->showStarBurstIncrement(400, 600, "BIG WIN", 40, 100);
  EXPECT_EQ(screen_->burstTextLabel->getString(), "BIG WIN");
  // The caption's centre is 50 above the point, 600 - 50 = 550, and the count is 80 below it, at
  // 680 from the top. Node positions count from the bottom, hence 1280 - 680.
  EXPECT_FLOAT_EQ(screenRect(screen_->burstTextLabel).getMidY(), 550);
  EXPECT_FLOAT_EQ(screen_->burstCountLabel->getPosition().y, 1280 - 680);
  EXPECT_FLOAT_EQ(screen_->burstCountLabel->getScale(), 42 * 1.06f / 35);
}

TEST_F(ToolkitTest, BurstCoinsSpinFromTheCentreFlyOutAndVanishWithTheLabels) {
  burst(*screen_, 100);
  ASSERT_EQ(screen_->burstCoins.size(), 30u);
  // These plain pointers are still read after the coins have left the screen, so the burst's list
  // has to keep holding them until then.
  engine::Sprite* first = screen_->burstCoins[0]->coin.get();
  engine::Sprite* third = screen_->burstCoins[2]->coin.get();
  EXPECT_FLOAT_EQ(first->getScale(), 1.5f);
  const engine::Vec2 start = third->getPosition();
  EXPECT_FLOAT_EQ(start.x, 400 + 20);
  EXPECT_FLOAT_EQ(start.y, 1280 - 640 - 20);
  EXPECT_NE(first->getLocalZOrder(), 1000);

  // At 60 frames a second, 0.3 seconds is 18 frames. The checks at 17 and 19 bracket that moment
  // and leave one frame of slack on either side.
  frames(17);
  EXPECT_NE(first->getLocalZOrder(), 1000);
  frames(2);  // 0.3 s after the coins appeared they start flying
  EXPECT_EQ(first->getLocalZOrder(), 1000);
  // A flight of one second ends around frame 18 + 60 = 78. Frame 75 is still before it and frame
  // 81 is after it.
  frames(56);
  EXPECT_NE(third->getParent(), nullptr);
  EXPECT_TRUE(screen_->burstCountLabel->isVisible());
  frames(6);
  EXPECT_EQ(third->getParent(), nullptr);
  // The end point is 700 away from the start. The standard functions take the 36.0 as radians, so
  // reading it as degrees would give a different point.
  EXPECT_NEAR(third->getPosition().x, start.x + 700 * std::cos(36.0), 0.01);
  EXPECT_NEAR(third->getPosition().y, start.y + 700 * std::sin(36.0), 0.01);
  EXPECT_FALSE(screen_->burstCountLabel->isVisible());
  EXPECT_FALSE(screen_->burstTextLabel->isVisible());
}

TEST_F(ToolkitTest, ANewBurstReplacesTheLabelsAndCoinsOfTheLastOne) {
  burst(*screen_, 100);
  // A counted reference keeps the old label alive after the new burst removes it, so its parent
  // can still be checked.
  engine::Ptr<engine::Label> oldText(screen_->burstTextLabel);
  engine::Sprite* oldCoin = screen_->burstCoins[0]->coin.get();
  // By now the coins of the first burst are already in flight, so replacing them also has to deal
  // with a running animation.
  frames(30);
  screen_->showStarBurstIncrement(400, 600, "AGAIN", 40, 300);
  EXPECT_EQ(oldText->getParent(), nullptr);
  EXPECT_EQ(oldCoin->getParent(), nullptr);
  frames(120);
  EXPECT_EQ(screen_->burstCountLabel->getString(), "300");
  size_t labels = 0;
  // Labels of a finished burst are hidden but remain children of the screen, so exactly two must
  // be found even though the burst is over. More would mean that each burst leaves nodes behind.
  for (const auto& child : screen_->getChildren())
    if (dynamic_cast<engine::Label*>(child.get()) || dynamic_cast<engine::LabelBMFont*>(child.get())) ++labels;
  EXPECT_EQ(labels, 2u) << "only the new burst's labels remain";
}

TEST_F(ToolkitTest, MessageBubbleRisesForThreeSecondsAndGoes) {
  engine::Sprite* art = screen_->addGraphics(0, 0, "w100x50.png");
  // Raises the picture far above the screen's own z counter, which is only at 1. The bubble must
  // therefore go above the highest child and not just take the next number.
  art->setLocalZOrder(40);
  engine::Ptr<engine::Label> bubble(screen_->showMessageBubble(400, 700, "+25", 30, 100));
  EXPECT_GT(bubble->getLocalZOrder(), 40);
  EXPECT_EQ(bubble->getTextColor(), engine::Color4B(255, 255, 255, 255));
  const float startY = bubble->getPositionY();
  // Three seconds are 180 frames, so the bubble is still there after 179 and gone after 181. The
  // reference held by the test lets its final position be read after it has left the screen.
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
  // The zoom overshoots: 12 frames from 0.1 up to 1.2, then 6 frames back to 1.0. Rectangles are
  // compared only after that, as a scaled dialog would also scale its contents.
  frames(12);
  EXPECT_FLOAT_EQ(dialog->getScale(), 1.2f);
  frames(6);
  EXPECT_FLOAT_EQ(dialog->getScale(), 1.0f);
  // Centred means half of what is left over on each axis: (800 - 400) / 2 = 200 and (1280 - 300) /
  // 2 = 490. Places inside the dialog count from its own corner, so its (0, 0) lies there on the
  // screen.
  EXPECT_EQ(dialog->getPosition(), engine::Vec2(200, 490));
  expectRect(screenRect(dialog->addGraphics(0, 0, "w100x50.png")), Rect(200, 490, 100, 50));
  EXPECT_EQ(dialog->screenWidth, 400);
  EXPECT_FLOAT_EQ(dialog->areaHeight, 300);
}

TEST_F(ToolkitTest, ButtonsBeneathAnOpenDialogIgnoreTapsUntilItCloses) {
  int beneath = 0, onDialog = 0;
  screen_->addButton(0, 0, "w100x50.png", nullptr, nullptr, [&](engine::Ref*) { ++beneath; });
  auto dialog = engine::createNode<PlainDialog>();
  // The button's centre is at (200, 150) in the dialog. Adding the dialog's corner at (200, 490)
  // gives the (400, 640) tapped below.
  dialog->addButton(150, 125, "w100x50.png", nullptr, nullptr, [&](engine::Ref*) { ++onDialog; });
  GraphicsBase::showDialogZoomed(screen_.get(), dialog.get());
  frames(20);

  tap(50, 25);
  tap(400, 640);  // the dialog's button, in the middle of the screen
  EXPECT_EQ(beneath, 0);
  EXPECT_EQ(onDialog, 1);

  // Closing has two stages. The owner's flag and the dialog's buttons are switched off at once,
  // while the node stays to shrink and leaves the screen after 16 to 20 frames.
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

TEST_F(ToolkitTest, ADialogShownAgainWhileItClosesStaysAndTakesTaps) {
  int taps = 0;
  auto dialog = engine::createNode<PlainDialog>();
  dialog->addButton(150, 125, "w100x50.png", nullptr, nullptr, [&](engine::Ref*) { ++taps; });
  GraphicsBase::showDialogZoomed(screen_.get(), dialog.get());
  frames(20);
  GraphicsBase::removeDialogZoomed(dialog.get());
  // Far enough to be shrinking, but before the closing animation would remove the dialog.
  frames(5);
  GraphicsBase::showDialogZoomed(screen_.get(), dialog.get());
  // Well past the time at which the interrupted close would have finished. A removal still pending
  // from it would take the dialog away here, so showing it again has to cancel that.
  frames(60);
  EXPECT_EQ(dialog->getParent(), screen_.get());
  EXPECT_FLOAT_EQ(dialog->getScale(), 1.0f);
  EXPECT_TRUE(screen_->dialogOpen);
  EXPECT_FALSE(dialog->isClosing());
  tap(400, 640);
  EXPECT_EQ(taps, 1);
}

TEST_F(ToolkitTest, StateNamesTheScreenTheCreditsAndTheOpenDialog) {
  gameData::getData()->score = 1234;
  rapidjson::Document closed;
  // Parse copies the text into the document, so the temporary string may go away before the values
  // are read.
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

  // No frame runs after this, so the dialog is still a child of the screen. The state must report
  // null as soon as closing begins, not when the node is gone.
  GraphicsBase::removeDialogZoomed(dialog.get());
  rapidjson::Document closing;
  closing.Parse(stateOf(*screen_).c_str());
  EXPECT_TRUE(closing["dialog"].IsNull());
}

TEST_F(ToolkitTest, BaseHooksHaveTheirDefaults) {
  // PlainScreen overrides neither hook, so these answers come from the base: nothing to back up,
  // and any data accepted on restoring.
  EXPECT_EQ(screen_->getBackupData(), "");
  EXPECT_TRUE(screen_->restoreData("anything"));
}

TEST_F(ToolkitTest, ADestroyedScreenIsNoLongerTheCreditsListener) {
  {
    // scoreCallBack is shared by all screens and does not keep its target alive. The inner block
    // drops the last reference, and destruction must clear the pointer, or the next use would
    // reach a dead screen.
    auto other = engine::createNode<PlainScreen>();
    GraphicsBase::scoreCallBack = other.get();
  }
  EXPECT_EQ(GraphicsBase::scoreCallBack, nullptr);
}

TEST_F(ToolkitTest, ADialogWhoseOwnerIsGoneHasNoOwner) {
  auto dialog = engine::createNode<PlainScreen>();
  ASSERT_TRUE(dialog);
  {
    auto owner = engine::createNode<PlainScreen>();
    GraphicsBase::showDialogZoomed(owner.get(), dialog.get());
    EXPECT_EQ(dialog->dialogOwner, owner.get());
    dialog->removeFromParent();  // the dialog outlives the screen it was shown over
  }
  // The link to the owner must not keep it alive and has to read as null once the owner is
  // destroyed at the end of the block.
  EXPECT_EQ(dialog->dialogOwner.get(), nullptr);
  // Closing it now touches no freed owner.
  GraphicsBase::removeDialogZoomed(dialog.get());
  // The dialog still has to enter its closing state when there is no owner left to tell.
  EXPECT_TRUE(dialog->isClosing());
}

}  // namespace
