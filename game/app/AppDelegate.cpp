/*
 * Prepares the engine at launch, picks the first scene, and pauses or resumes the game as it
 * leaves and regains the foreground. Launch sets up screens, design size, search paths and frame
 * interval before any scene starts, because scenes depend on them. The start option then decides
 * between firstScene() and a named screen.
 */
#include "game/app/AppDelegate.h"

#include "engine/core/Log.h"
#include "engine/platform/Audio.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Director.h"
#include "game/app/CrossPromotionSeam.h"
#include "game/app/FirstScreen.h"
#include "game/app/ScreenRegistry.h"
#include "game/app/SplashScene.h"
#include "game/app/StartScreens.h"
#include "game/host/JavaInvoke.h"
#include "game/state/gameData.h"
#include "game/ui/gameSound.h"

AppDelegate::~AppDelegate() { engine::Audio::getInstance()->end(); }

std::vector<std::string> AppDelegate::searchPaths(const std::string& hostFileDir) {
  return {hostFileDir, "ads1", "gfx", "fonts"};
}

engine::Ptr<engine::Scene> AppDelegate::firstScene() {
  const FirstScreen first = chooseFirstScreen(gameData::bAdSupported, crossPromotionReady, javaInvoke::QueryConsent);
  if (first == FirstScreen::CrossPromotion) {
    // A null promotion scene falls through to the splash, so the run still gets a first scene.
    if (auto promotion = crossPromotionScene()) return promotion;
  }
  return SplashScene::scene();
}

bool AppDelegate::applicationDidFinishLaunching() {
  // The launcher has made the view (window or headless target) already.
  gameSound::listenToRecord();
  registerMachineScreens();
  auto* director = engine::Director::getInstance();
  director->setDesignResolutionSize(kDesignWidth, kDesignHeight);
  engine::FileUtils::getInstance()->setSearchPaths(searchPaths(javaInvoke::getFileDir()));
  director->setAnimationInterval(kFrameInterval);
  const std::string credits = options().value("credits");
  // The credits option counts only in a headless run; otherwise it is ignored without an error. A
  // value that cannot be used ends the launch before any scene runs.
  if (options().headless && !credits.empty() && !setScriptedCredits(credits)) {
    engine::logf(engine::LogLevel::Error, "app", "--credits %s: not a whole number of credits", credits.c_str());
    return false;
  }
  // Read after the credits are set, so the chosen screen starts with them.
  const std::string start = options().value("start");
  if (start.empty()) {
    director->runWithScene(firstScene());
    return true;
  }
  return startOnScreen(start, options().seed);
}

void AppDelegate::applicationDidEnterBackground() {
  engine::Director::getInstance()->stopAnimation();
  engine::Audio::getInstance()->pauseBackgroundMusic();
  // Animation and sound are stopped before the record is saved.
  engine::Audio::getInstance()->pauseAllEffects();
  // A run may end here (the window closed, the player left): settle what is
  // under way (a turning spin) and keep its credits.
  gameData::saveOnLeaving();
}

// Effects paused in the background stay paused.
void AppDelegate::applicationWillEnterForeground() {
  engine::Director::getInstance()->startAnimation();
  engine::Audio::getInstance()->resumeBackgroundMusic();
}
