#include "game/app/ScoreServiceSeam.h"

#include "game/app/SplashScene.h"
#include "game/online/LeaderboardScene.h"
#include "game/slot/MachineScreens.h"

LeaderboardScene* startBackgroundScoreService() {
  // The machine opens the leaderboard and asks the background instance for
  // the rank; both are known before the splash hands over to it.
  MachineScreens& screens = machineScreens();
  screens.leaderboard = [] {
    LeaderboardScene::UIType = 0;
    LeaderboardScene::bRichest = false;
    return LeaderboardScene::scene();
  };
  screens.fetchRank = [] {
    if (SplashScene::leaderboard) SplashScene::leaderboard->getMyLeaderboardRank();
  };
  LeaderboardScene::UIType = 3;
  auto service = engine::createNode<LeaderboardScene>();
  if (!service) return nullptr;
  // Kept for the whole run: answers may arrive after the splash has gone.
  service->retain();
  return service.get();
}

void requestDeviceKey(LeaderboardScene* service) {
  if (service) service->getUniqueKey();
}
