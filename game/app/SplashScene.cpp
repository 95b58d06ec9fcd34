#include "game/app/SplashScene.h"

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/platform/Director.h"
#include "game/app/MachinePlaceholder.h"
#include "game/app/ScoreServiceSeam.h"
#include "game/state/gameData.h"

LeaderboardScene* SplashScene::leaderboard = nullptr;

namespace {

// Shows each frame for the frame time, then the first frame again, for ever.
engine::Ptr<engine::RepeatForever> loadingAnimation(engine::Sprite* sprite) {
  std::vector<engine::FiniteActionPtr> pass;
  auto show = [sprite](int frame) {
    return engine::CallFunc::create([sprite, frame] { sprite->setTexture("loading" + std::to_string(frame) + ".png"); });
  };
  for (int frame = 1; frame <= 4; ++frame) {
    pass.push_back(show(frame));
    pass.push_back(engine::DelayTime::create(SplashScene::kFrameSeconds));
  }
  pass.push_back(show(1));
  return engine::RepeatForever::create(engine::Sequence::create(std::move(pass)));
}

}  // namespace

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
  loading->runAction(loadingAnimation(loading));
  if (!leaderboard) leaderboard = startBackgroundScoreService();
  // The record is loaded here at the latest.
  const bool needsDeviceKey = gameData::getData()->devid.empty();
  if (needsDeviceKey && leaderboard) requestDeviceKey(leaderboard);
  scheduleOnce(&SplashScene::changeMainScene, kHandOverSeconds);
  return true;
}

void SplashScene::changeMainScene(float /*dt*/) {
  // gameScene::scene() once the slot machine exists.
  engine::Director::getInstance()->replaceScene(MachinePlaceholder::scene());
}
