#pragma once
// The screens and services the slot machine opens but does not own: each is
// a factory that the part of the game providing it registers at start-up
// (before the machine is built). An entry left empty makes its button play
// its click and do nothing more, so the machine works on its own.
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"

#include "game/ui/GraphicsBase.h"

struct MachineScreens {
  using Dialog = std::function<engine::Ptr<GraphicsBase>()>;
  using Screen = std::function<engine::Ptr<engine::Scene>()>;

  // Dialogs opened over the machine with showDialogZoomed; the factory returns
  // a new dialog.
  std::function<engine::Ptr<GraphicsBase>(const std::string& credits)> bonusHub;  // countdown at 0; credits "%.0f"
  Dialog settingsDialog;
  Dialog helpDialog;
  Dialog giftBox;
  // Whether the gift box is due (asked every fifth evaluation).
  std::function<bool()> giftBoxDue;

  // Scenes pushed over the machine.
  Screen leaderboard;  // the leaderboard, in its score mode
  Screen coinStore;    // the score service in its coin-store mode
  Screen support;      // support feedback and forum
  Screen exitScreen;   // the more-games list in its exit mode (Back); empty ends the run

  // Asks the background score service for the player's rank; the answer
  // arrives as "rankupdate". Called by the first machine of the run.
  std::function<void()> fetchRank;
};

// The one table of the run.
MachineScreens& machineScreens();
