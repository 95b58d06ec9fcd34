#include "game/app/ScreenRegistry.h"

#include "game/app/ShellScreens.h"
#include "game/app/SplashScene.h"
#include "game/bonus/BonusScreens.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/ScoreService.h"
#include "game/online/SupportScene.h"
#include "game/slot/MachineScreens.h"

void registerMachineScreens() {
  registerShellScreens();
  registerBonusScreens();
  MachineScreens& screens = machineScreens();
  screens.leaderboard = [] {
    LeaderboardScene::UIType = 0;
    LeaderboardScene::bRichest = false;
    return LeaderboardScene::scene();
  };
  screens.coinStore = coinStoreScene;
  screens.support = &SupportScene::scene;
  // The rank is asked of the score service the splash started; a run that
  // skipped the splash has none to ask.
  screens.fetchRank = [] {
    if (SplashScene::leaderboard) SplashScene::leaderboard->getMyLeaderboardRank();
  };
}
