#include "game/app/SplashScene.h"

#include "engine/action/Actions.h"
#include "engine/runtime/Director.h"
#include "engine/scene/TextureCache.h"
#include "game/online/ScoreService.h"
#include "game/slot/gameScene.h"
#include "game/state/gameData.h"

ScoreService* SplashScene::leaderboard = nullptr;

engine::Ptr<engine::Scene> SplashScene::scene() {
  auto scene = engine::Scene::create();
  if (auto splash = engine::createNode<SplashScene>()) scene->addChild(splash);
  return scene;
}

bool SplashScene::init() {
  if (!initBase()) return false;
  addGraphics(0, 0, "loadingbg.png");
  engine::Sprite* loading = addGraphics(static_cast<float>(screenWidth / 2 - kLoadingOffsetX),
                                        static_cast<float>(kLoadingTop), "loading1.png");
  // Each pass ends on the first frame again.
  loading->runAction(engine::RepeatForever::create(
      engine::Animate::create({"loading1.png", "loading2.png", "loading3.png", "loading4.png"}, kFrameSeconds, true)));
  if (!leaderboard) leaderboard = &ScoreService::instance();
  // The record is loaded here at the latest; with a key stored this sends nothing.
  leaderboard->getUniqueKey();
  // A cash operation whose answer the last run never saw is settled now.
  leaderboard->resendPendingCash();
  scheduleOnce(&SplashScene::changeMainScene, kHandOverSeconds);
  picturesToLoad = gameScene::pictures();
  // Begun once the splash has been shown: its own first frame waits for no picture of the machine.
  schedule(&SplashScene::loadNextPicture, 0, REPEAT_FOREVER, kFirstPictureSeconds);
  return true;
}

void SplashScene::loadNextPicture(float /*dt*/) {
  if (picturesToLoad.empty()) {
    unschedule(&SplashScene::loadNextPicture);
    return;
  }
  engine::TextureCache::getInstance()->addImage(picturesToLoad.back());
  picturesToLoad.pop_back();
}

void SplashScene::changeMainScene(float /*dt*/) { engine::Director::getInstance()->replaceScene(gameScene::scene()); }
