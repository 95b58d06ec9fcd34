#include "game/app/AppDelegate.h"

#include "engine/platform/Director.h"
#include "engine/platform/FileUtils.h"
#include "game/app/CrossPromotionSeam.h"
#include "game/app/FirstScreen.h"
#include "game/app/SplashScene.h"
#include "game/host/JavaInvoke.h"
#include "game/state/gameData.h"

std::vector<std::string> AppDelegate::searchPaths(const std::string& hostFileDir) {
  return {hostFileDir, "ads1", "gfx", "fonts"};
}

engine::Ptr<engine::Scene> AppDelegate::firstScene() {
  const FirstScreen first = chooseFirstScreen(gameData::bAdSupported, crossPromotionReady, javaInvoke::QueryConsent);
  if (first == FirstScreen::CrossPromotion) {
    if (auto promotion = crossPromotionScene()) return promotion;
  }
  return SplashScene::scene();
}

bool AppDelegate::applicationDidFinishLaunching() {
  // The launcher has made the view (window or headless target) already.
  auto* director = engine::Director::getInstance();
  director->setDesignResolutionSize(kDesignWidth, kDesignHeight);
  engine::FileUtils::getInstance()->setSearchPaths(searchPaths(javaInvoke::getFileDir()));
  director->setAnimationInterval(kFrameInterval);
  director->runWithScene(firstScene());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  engine::Director::getInstance()->stopAnimation();
  // A run may end here (the window closed, the player left): keep its credits.
  if (gameData::mydata) gameData::mydata->save();
}

void AppDelegate::applicationWillEnterForeground() { engine::Director::getInstance()->startAnimation(); }
