// The cross-promotion screen: when it is shown, its tiles, and the hand-over to the splash.
#include <gtest/gtest.h>

#include <set>

#include "engine/backend/SceneDump.h"
#include "engine/core/Seams.h"
#include "engine/platform/FileUtils.h"
#include "game/app/AppDelegate.h"
#include "game/app/CrossAds.h"
#include "game/app/SplashScene.h"
#include "tests/game/ShellFixture.h"

namespace {

// Drives the cross-promotion screen through a real director with made-up pictures. The tests first
// settle when the screen may appear, then how its four tiles arrive and which one pulses, and last
// how it gives way to the splash. Scene changes show only after a frame has run, so each test
// steps frames before it asks which screen is running. The random seed decides the pulsing tile,
// and the tests set it before the screen is built.
class CrossAdsTest : public shelltest::ShellFixture {
 protected:
  CrossAdsTest() {
    image("loadingbg.png", 800, 1280);
    for (int frame = 1; frame <= 4; ++frame) image("loading" + std::to_string(frame) + ".png", 278, 60);
  }
  static engine::Layer* screen() { return engine::runningScreen(*director()); }
  // Null when some other screen is running after the frame, since the cast then fails.
  static CrossAds* startCrossAds() {
    director()->replaceScene(CrossAds::scene());
    frames(1);
    return dynamic_cast<CrossAds*>(screen());
  }
  // Looks a tile up by its picture, not by its tag, so that the tag itself can be checked.
  static engine::MenuItemImage* tile(CrossAds* ads, int tag) {
    return buttonWithImage(ads, "crossad" + std::to_string(tag) + ".png");
  }
};

TEST_F(CrossAdsTest, ReadyOnlyWhenAllFourTilePicturesAreOnTheSearchPaths) {
  EXPECT_FALSE(CrossAds::isAdready());
  for (int n = 1; n <= 4; ++n) {
    // On entry to pass n only n - 1 pictures exist, so the passes cover none, one, two and three
    // present.
    EXPECT_FALSE(CrossAds::isAdready()) << n - 1 << " present";
    assetFile("ads1/crossad" + std::to_string(n) + ".png");
    engine::FileUtils::getInstance()->setSearchPaths({"ads1"});
  }
  EXPECT_TRUE(CrossAds::isAdready());
}

TEST_F(CrossAdsTest, StartUpShowsItWhenItsPicturesArePresentAndFallsBackToTheSplashWhenOneIsMissing) {
  for (int n = 1; n <= 3; ++n) assetFile("ads1/crossad" + std::to_string(n) + ".png");
  {
    // The inner block destroys this delegate before the second start-up builds its own.
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    frames(1);
    EXPECT_NE(dynamic_cast<SplashScene*>(screen()), nullptr);
  }
  assetFile("ads1/crossad4.png");
  AppDelegate app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  frames(1);
  EXPECT_NE(dynamic_cast<CrossAds*>(screen()), nullptr);  // no host: consent "" is not "0"
}

TEST_F(CrossAdsTest, TilesSlideInTurnedAndOneOfThemPulsesAfterTheSlide) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    engine::seedRandom(seed);
    CrossAds* ads = startCrossAds();
    ASSERT_NE(ads, nullptr);
    struct Expected {
      float x, y, dx, dy;
    };
    // Design position of each tile and the offset it starts from. Tile 3 belongs at (50, 930) and
    // starts 400 units to the left and, as node y grows upwards, 300 units lower.
    const Expected homes[] = {{50, 630, -400, 0}, {450, 630, 400, 0}, {50, 930, -400, -300}, {450, 930, 400, -300}};
    for (int n = 1; n <= 4; ++n) {
      engine::MenuItemImage* t = tile(ads, n);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->getTag(), n);
      EXPECT_FLOAT_EQ(t->getRotation(), 90);
      EXPECT_FLOAT_EQ(t->getScale(), 0.98f);
      const engine::Vec2 home = ads->imagePosition(homes[n - 1].x, homes[n - 1].y, t->getContentSize());
      // Set up this frame: each tile waits at its start offset.
      EXPECT_EQ(t->getPosition(), engine::Vec2(home.x + homes[n - 1].dx, home.y + homes[n - 1].dy));
    }
    ASSERT_NE(ads->highlightAd, nullptr);
    const int pulsing = ads->highlightAd->getTag();
    // One second at 60 frames a second: by then every tile must be exactly at home.
    frames(60);
    for (int n = 1; n <= 4; ++n) {
      engine::MenuItemImage* t = tile(ads, n);
      EXPECT_EQ(t->getPosition(), ads->imagePosition(homes[n - 1].x, homes[n - 1].y, t->getContentSize()));
    }
    frames(12);  // 1.2 s after set-up
    EXPECT_FLOAT_EQ(ads->highlightAd->getScale(), 0.98f);
    // The pulse takes a second to grow from 0.98 to 0.98 * 1.08 = 1.0584 and another second to
    // shrink back.
    frames(60);
    EXPECT_NEAR(ads->highlightAd->getScale(), 0.98f * 1.08f, 1e-4);
    frames(60);
    EXPECT_NEAR(ads->highlightAd->getScale(), 0.98f, 1e-4);
    for (int n = 1; n <= 4; ++n)
      if (n != pulsing) {
        EXPECT_FLOAT_EQ(tile(ads, n)->getScale(), 0.98f);
      }
  }
}

TEST_F(CrossAdsTest, EveryTileCanBeTheHighlightedOne) {
  std::set<int> seen;
  // Stops as soon as all four tags were seen; 40 seeds is the upper limit, not the usual count.
  for (uint32_t seed = 1; seed <= 40 && seen.size() < 4; ++seed) {
    engine::seedRandom(seed);
    seen.insert(startCrossAds()->highlightAd->getTag());
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(CrossAdsTest, ATileTapStaysTheLargePictureTheCloseButtonAndBackGoToTheSplash) {
  enum class Leave { Picture, Close, Back };
  for (Leave leave : {Leave::Picture, Leave::Close, Leave::Back}) {
    CrossAds* ads = startCrossAds();
    // Lets the slide finish, so that the tap below finds tile 1 at home.
    frames(70);
    tap(50 + 130, 630 + 145);  // tile 1, turned
    frames(2);
    // The same object must still be running; a rebuilt screen would fail too.
    EXPECT_EQ(screen(), ads);
    switch (leave) {
      case Leave::Picture: tap(400, 300); break;  // the large picture between the tiles
      case Leave::Close: tap(730 + 35, -8 + 35); break;
      case Leave::Back: ads->onKeyReleased(engine::KeyCode::Back, nullptr); break;
    }
    frames(1);
    EXPECT_NE(dynamic_cast<SplashScene*>(screen()), nullptr);
  }
}

TEST_F(CrossAdsTest, ATapAndBackInTheSameFrameHandOverOnce) {
  CrossAds* ads = startCrossAds();
  tap(400, 300);
  ads->onKeyReleased(engine::KeyCode::Back, nullptr);
  ads->onKeyReleased(engine::KeyCode::Other, nullptr);
  frames(1);
  auto* splash = dynamic_cast<SplashScene*>(screen());
  ASSERT_NE(splash, nullptr);
  // A second hand-over would replace the splash in this frame, so the pointer must stay the same
  // and the scene count stay at one.
  frames(1);
  EXPECT_EQ(screen(), splash);
  EXPECT_EQ(director()->getSceneCount(), 1u);
}

}  // namespace
