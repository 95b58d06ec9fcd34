/*
 * Follows the program from launch to the machine: which screen comes first, what the launch sets
 * on the director and the search paths, how the splash animates and hands over, and how the
 * background saves the record. The choice of the first screen is tested as a plain function with
 * its two questions passed in. The rest runs on the screen fixture, where time advances by counted
 * frames of 1/60 s, so the moment of each change can be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/SceneDump.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/Sprite.h"
#include "game/app/AppDelegate.h"
#include "game/app/FirstScreen.h"
#include "game/app/SplashScene.h"
#include "game/state/gameData.h"
#include "tests/game/support/ScreenFixture.h"

namespace {

// The 16 cases cover both flags with four consent texts. Just the exact text "0" refuses; "00" and
// the empty text let the cross promotion through.
TEST(FirstScreenChoice, CrossPromotionOnlyWithAdsPicturesAndAConsentOtherThanZero) {
  struct Case {
    bool adSupported;
    bool picturesPresent;
    const char* consent;
    FirstScreen expected;
  };
  const Case cases[] = {
      {false, false, "0", FirstScreen::Splash},        {false, false, "1", FirstScreen::Splash},
      {false, false, "00", FirstScreen::Splash},       {false, false, "", FirstScreen::Splash},
      {false, true, "0", FirstScreen::Splash},         {false, true, "1", FirstScreen::Splash},
      {false, true, "00", FirstScreen::Splash},        {false, true, "", FirstScreen::Splash},
      {true, false, "0", FirstScreen::Splash},         {true, false, "1", FirstScreen::Splash},
      {true, false, "00", FirstScreen::Splash},        {true, false, "", FirstScreen::Splash},
      {true, true, "0", FirstScreen::Splash},          {true, true, "1", FirstScreen::CrossPromotion},
      {true, true, "00", FirstScreen::CrossPromotion}, {true, true, "", FirstScreen::CrossPromotion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ads " << c.adSupported << ", pictures " << c.picturesPresent << ", consent \""
                                    << c.consent << "\"");
    // Notes each question as it is asked, which shows both the order and that none is asked
    // without need.
    std::vector<std::string> asked;
    const FirstScreen chosen = chooseFirstScreen(
        c.adSupported,
        [&] {
          asked.push_back("pictures");
          return c.picturesPresent;
        },
        [&] {
          asked.push_back("consent");
          return std::string(c.consent);
        });
    EXPECT_EQ(chosen, c.expected);
    // Each question only when the earlier ones allow the cross promotion.
    std::vector<std::string> expectedQuestions;
    // Without ads nothing is asked, and without pictures the consent is not looked up.
    if (c.adSupported) expectedQuestions.push_back("pictures");
    if (c.adSupported && c.picturesPresent) expectedQuestions.push_back("consent");
    EXPECT_EQ(asked, expectedQuestions);
  }
}

class StartupTest : public gametest::ScreenFixture {
 protected:
  // The sizes matter to the tests: the background fills the 800 by 1280 design area, and the
  // position of the loading picture follows from its width of 278.
  StartupTest() {
    image("loadingbg.png", 800, 1280, 0xFF203040);
    for (int frame = 1; frame <= 4; ++frame) image("loading" + std::to_string(frame) + ".png", 278, 60);
  }

  static std::string runningScreenName() {
    // There may be no running screen yet; that reads as an empty name.
    engine::Layer* screen = engine::runningScreen(*director());
    return screen ? screen->typeName() : "";
  }
  static SplashScene* runningSplash() { return dynamic_cast<SplashScene*>(engine::runningScreen(*director())); }
};

TEST_F(StartupTest, LaunchSetsTheDesignAreaSearchPathsAndFrameRateAndShowsTheSplash) {
  // Values that launch must replace. Starting from the right ones, the checks below would pass
  // even if it set nothing.
  director()->setDesignResolutionSize(480, 320);
  director()->setAnimationInterval(0.5);
  AppDelegate app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  // The scene handed to the director starts running with the next frame.
  frames(1);
  EXPECT_EQ(director()->getVisibleSize(), engine::Size(800, 1280));
  EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
  // Without a host its files folder is the empty text, which stays the first path.
  const std::vector<std::string> expected = {"", "ads1", "gfx", "fonts"};
  EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), expected);
  EXPECT_EQ(runningScreenName(), "SplashScene");
}

TEST_F(StartupTest, SearchPathsPutTheHostFolderFirst) {
  const std::vector<std::string> expected = {"/data/files/", "ads1", "gfx", "fonts"};
  EXPECT_EQ(AppDelegate::searchPaths("/data/files/"), expected);
}

TEST_F(StartupTest, SplashShowsItsBackgroundAndTheLoadingAnimationInPlace) {
  run(SplashScene::scene().get());
  SplashScene* splash = runningSplash();
  ASSERT_NE(splash, nullptr);
  splash->unschedule(&SplashScene::changeMainScene);  // watch the animation past the hand-over

  std::vector<engine::Sprite*> sprites;
  for (const auto& child : splash->getChildren())
    if (auto* sprite = dynamic_cast<engine::Sprite*>(child.get())) sprites.push_back(sprite);
  ASSERT_EQ(sprites.size(), 2u);
  const engine::Rect background = screenRect(sprites[0]);
  EXPECT_EQ(background, engine::Rect(0, 0, 800, 1280));
  EXPECT_EQ(sprites[0]->getTexture()->getName(), "loadingbg.png");
  // Centred across the 800 wide area: half of 278 is 139, so the left edge is at 400 - 139 = 261.
  EXPECT_EQ(screenRect(sprites[1]), engine::Rect(400 - 139, 865, 278, 60));
  EXPECT_LT(sprites[0]->getLocalZOrder(), sprites[1]->getLocalZOrder());

  // Frame shown at each 1/60 s frame: 0.325 s per picture, then the first again.
  int stepped = 0;
  // Takes frame counts from the start, not steps, and advances by the difference, so calls must
  // come in ascending order.
  auto shownAfter = [&](int frameCount) {
    frames(frameCount - stepped);
    stepped = frameCount;
    return sprites[1]->getTexture()->getName();
  };
  // A picture lasts 19.5 frames, so changes fall at 19.5, 39, 58.5, 78 and 97.5. The counts
  // checked lie a frame or more to either side, where rounding of the time steps cannot change the
  // answer.
  EXPECT_EQ(shownAfter(2), "loading1.png");
  EXPECT_EQ(shownAfter(18), "loading1.png");
  EXPECT_EQ(shownAfter(22), "loading2.png");
  EXPECT_EQ(shownAfter(41), "loading3.png");
  EXPECT_EQ(shownAfter(60), "loading4.png");
  EXPECT_EQ(shownAfter(80), "loading1.png");
  EXPECT_EQ(shownAfter(100), "loading2.png");
}

TEST_F(StartupTest, SplashHandsOverAfterOneSecondWhetherOrNotADeviceKeyIsStored) {
  // An empty key and a stored one must give the same hand-over.
  for (const char* devid : {"", "device-key-17"}) {
    SCOPED_TRACE(devid);
    gameData::getData()->devid = devid;
    run(SplashScene::scene().get());
    // 57 frames are 0.95 s, still within the second; four more make 61, about 1.02 s, and the
    // machine is there.
    frames(57);
    EXPECT_EQ(runningScreenName(), "SplashScene");
    frames(4);
    EXPECT_EQ(runningScreenName(), "gameScene");
    // Clears the machine so that the next key starts again with a fresh splash.
    director()->reset();
  }
}

TEST_F(StartupTest, BackgroundStopsFramesAndSavesTheRecordForegroundRestartsThem) {
  AppDelegate app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  frames(1);
  // Changed in memory alone; finding it in the store afterwards shows that going to the background
  // saved the record.
  gameData::getData()->score = 4321;
  app.applicationDidEnterBackground();
  EXPECT_FALSE(director()->isAnimating());
  EXPECT_DOUBLE_EQ(engine::KeyValueStore::shared().getDouble("score", 0), 4321);
  app.applicationWillEnterForeground();
  EXPECT_TRUE(director()->isAnimating());
}

}  // namespace
