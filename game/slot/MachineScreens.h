#pragma once
// The screens and services the slot machine opens but does not own: each is
// a factory, all filled in one place at launch (registerMachineScreens,
// game/app/ScreenRegistry) before the machine is built. An entry left empty makes its button play
// its click and do nothing more, so the machine works on its own.
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "game/ui/GraphicsBase.h"

struct MachineScreens {
  using Dialog = std::function<engine::Ptr<GraphicsBase>()>;
  using Screen = std::function<engine::Ptr<engine::Scene>()>;

  // Dialogs opened over the machine with showDialogZoomed; each factory
  // returns a new dialog.
  //
  // The bonus hub, BonusScene::getBackGroundLayer(credits), credits "%.0f":
  // opened when the evaluation's countdown reaches 0 with bonus games on,
  // followed by the host's interstitial ad. A countdown that reaches 0 while
  // another dialog is open waits, at 0, for the next evaluation.
  std::function<engine::Ptr<GraphicsBase>(const std::string& credits)> bonusHub;
  Dialog settingsDialog;  // the settings dialog (gear hotspot)
  Dialog helpDialog;      // the help dialog with the pay table ("?" hotspot)
  // The gift box and whether it is due (GiftScene::isTimeToShow()): asked
  // when the spin counter reaches a multiple of 5, and skipped while any
  // dialog is open over the machine; the gift then comes at a later
  // evaluation.
  Dialog giftBox;
  std::function<bool()> giftBoxDue;

  // Scenes pushed over the machine.
  Screen leaderboard;  // LeaderboardScene with UIType 0 and bRichest false (trophy hotspot)
  Screen coinStore;    // LeaderboardScene with UIType 1, the coin store (Cash Out)
  Screen support;      // the support screen (speech-bubble hotspot); the banner ad is already hidden
  // The more-games list in its exit mode (GamesLayer::bExitAd = 1), pushed by
  // Back after the record is saved; left empty, Back ends the run.
  Screen exitScreen;

  // Asks the score service the splash started for the player's rank
  // (SplashScene::leaderboard->getMyLeaderboardRank()); the answer arrives as
  // "rankupdate". Called by the first machine of the run only.
  std::function<void()> fetchRank;
};

// The one table of the run.
MachineScreens& machineScreens();
