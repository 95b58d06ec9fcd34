// The splash loads the machine's pictures while it waits. Its list and what
// the machine shows must agree: a picture missing from the list is decoded
// as the machine opens (slower), one too many is decoded for nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/backend/SceneDump.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/TextureCache.h"
#include "game/app/SplashScene.h"
#include "game/slot/gameScene.h"
#include "tests/game/SlotMachineFixture.h"

namespace {

class MachinePictures : public gametest::SlotMachineFixture {
 protected:
  MachinePictures() {
    // The game's own artwork instead of the fixture's drawn stand-ins.
    cache()->removeAllTextures();
    auto* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(std::string(ORNALY_SOURCE_DIR) + "/assets");
    files->setSearchPaths({"gfx", "fonts"});
  }
  static engine::TextureCache* cache() { return engine::TextureCache::getInstance(); }
};

TEST_F(MachinePictures, TheSplashLoadsTheWholeListBeforeItHandsOver) {
  director()->runWithScene(SplashScene::scene());
  frames(1);
  EXPECT_FALSE(cache()->getTextureForKey(gameScene::pictures().back())) << "its first frame waits for none";
  frames(50);
  ASSERT_NE(dynamic_cast<SplashScene*>(engine::runningScreen(*director())), nullptr) << "still the splash";
  for (const std::string& name : gameScene::pictures()) EXPECT_TRUE(cache()->getTextureForKey(name)) << name;
}

TEST_F(MachinePictures, WithTheListLoadedTheMachineDecodesOnlyItsFontPage) {
  const auto pictures = gameScene::pictures();
  for (const std::string& name : pictures) EXPECT_TRUE(cache()->addImage(name)) << name << " is not among the artwork";
  EXPECT_EQ(cache()->textureCount(), pictures.size()) << "each picture once";
  startMachine();
  EXPECT_EQ(cache()->textureCount(), pictures.size() + 1) << "the machine decoded more than its bitmap font's page";
}

TEST_F(MachinePictures, EveryPictureOnTheListIsOneTheMachineShowsOpenOrSpinning) {
  startMachine();
  tapSpin();  // the reels' other symbols pass by as they turn
  frames(kSpinFrames);
  for (const std::string& name : gameScene::pictures())
    EXPECT_TRUE(cache()->getTextureForKey(name)) << name << " is loaded by the splash but never shown by the machine";
}

}  // namespace
