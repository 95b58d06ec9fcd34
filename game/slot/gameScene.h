#pragma once
// The slot machine, the game's root screen: nine reels in three rows, the pay
// line overlays, the displays and buttons of its layout, and the spin cycle.
// A spin takes the stake of bet x lines credits (or spends a free spin),
// disables the controls and spins every reel that is not held; each reel
// reports its arrival through spinDone, and when all nine are at rest the
// machine evaluates on the next frame (FindWin), re-enables the controls and
// offers holds or nudges. A spin or nudge is kept in the store from its start
// to its payment (slot::PendingSpin), so one cut short by a killed game is
// finished at the next start. The rules themselves (charging, line wins, jackpot,
// offers, events) are the plain functions of game/slot; this screen presents
// them.
//
// Files: gameScene.cpp (set-up, buttons, notifications, dump),
// gameSceneLayout.cpp (initGame11), gameSceneSpin.cpp (spin cycle),
// gameSceneEvaluation.cpp (determinWin and the per-spin events),
// gameSceneHolds.cpp (holds and nudges), gameSceneJackpot.cpp (jackpot banner
// and the win signs), gameSceneJournal.cpp (the spin in flight in the store).
// Screens that live elsewhere are opened through machineScreens()
// (MachineScreens.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "game/slot/HoldsAndNudges.h"
#include "game/slot/MachineScreens.h"
#include "game/slot/PendingSpin.h"
#include "game/slot/SelectLineScene.h"
#include "game/slot/SpinEvaluation.h"
#include "game/slot/shapeItem.h"
#include "game/slot/wheelLayer.h"
#include "game/ui/GraphicsBase.h"

class gameScene : public GraphicsBase {
 public:
  // The progressive jackpot above its 1500 base; shared by every machine of the run.
  static float ProgressiveJackpot;
  // True until the first machine of the run has been set up.
  static bool isFirst;

  static engine::Ptr<engine::Scene> scene();
  bool init() override;
  ~gameScene() override;
  // The pictures a machine shows as it opens; the splash loads them while it
  // waits, so that opening the machine decodes none of them.
  static std::vector<std::string> pictures();

  // --- buttons ---------------------------------------------------------------
  void spinCallback(engine::Ref* sender);
  void betCallback(engine::Ref* sender);
  void singleLineCallback(engine::Ref* sender);
  void cashOutCallback(engine::Ref* sender);
  void leaderCallback(engine::Ref* sender);
  void settingsCallback(engine::Ref* sender);
  void helpCallback(engine::Ref* sender);
  void supportCallback(engine::Ref* sender);
  void gotoMenuCallback(engine::Ref* sender);
  void holdCallback1(engine::Ref* sender);
  void holdCallback2(engine::Ref* sender);
  void holdCallback3(engine::Ref* sender);
  // column is 1..3.
  void holdCallback(engine::MenuItemImage* button, int column);

  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
  void backClicked();

  // --- spin cycle --------------------------------------------------------------
  // Every reel calls this on arrival; the ninth at rest schedules FindWin.
  void spinDone();
  void FindWin(float dt);
  // Leaving the game: a spin or nudge under way is brought to rest at its
  // drawn stops and evaluated (paid) at once, and the jackpot is stored.
  void settleOnLeaving();
  void setEnabled(bool enabled);

  // --- evaluation ----------------------------------------------------------------
  // The nine symbols shown, row 0 the top row.
  slot::SymbolGrid shownSymbols() const;
  // Evaluates what the reels show at the current stake, with its draws taken now.
  void determinWin();
  // Pays the spin, shows its wins and saves the paid record with the spin's
  // journal entry cleared, in one store transaction.
  void determinWin(const slot::PendingSpin& spin);
  void animateBetLine(float dt);

  // --- holds, nudges, jackpot ------------------------------------------------------
  // 0 hide, 1 offer holds, 2 offer nudges.
  void hideShowHold(int state);
  static void setButtonImage(engine::MenuItemImage* button, const std::string& image);
  void updateJackpotTime(float dt);
  void flashJackpotFreeSpin(float dt);
  void showJackpotText();

  // --- notifications -------------------------------------------------------------
  void notificationScore(int kind, const std::string& value) override;
  void onScoreUpdate(engine::Ref* object);
  void rankUpdate(engine::Ref* object);

  void inspect(engine::JsonWriter& out) const override;

  // --- layout ------------------------------------------------------------------------
  void initGame11();
  void getItemList();
  std::vector<engine::Ptr<shapeItem>> getSuffledItems() const;
  // Line overlay n (1..8) placed at x (framework coordinates) over the grid.
  SelectLineScene* addLineOverlay(int lineNumber, float x, int mode);

  // Buttons.
  engine::MenuItemImage* cashOutButton = nullptr;
  engine::MenuItemImage* betButton = nullptr;
  engine::MenuItemImage* singleLineButton = nullptr;
  engine::MenuItemImage* spinButton = nullptr;
  engine::MenuItemImage* leaderButton = nullptr;
  engine::MenuItemImage* helpButton = nullptr;
  engine::MenuItemImage* supportButton = nullptr;
  engine::MenuItemImage* settingsButton = nullptr;
  engine::MenuItemImage* goBackButton = nullptr;
  std::array<engine::MenuItemImage*, 3> holdButtons{};

  // Displays.
  engine::LabelBMFont* rankValue = nullptr;
  engine::LabelBMFont* linesDisplay = nullptr;
  engine::LabelBMFont* creditsDisplay = nullptr;
  engine::LabelBMFont* betDisplay = nullptr;
  engine::LabelBMFont* winDisplay = nullptr;
  engine::LabelBMFont* gamesDisplay = nullptr;
  engine::Label* rankTitle = nullptr;
  engine::LabelBMFont* jackpotBanner = nullptr;

  // The symbol pictures' set: "item<set><symbol>.png".
  static constexpr int32_t kSymbolSet = 1;
  int32_t symbolSet = kSymbolSet;
  int32_t bonusCountdown = 20;
  bool ratePromptShown = false;
  int32_t spinCounter = 1;
  std::array<std::array<engine::Ptr<wheelLayer>, 3>, 3> reelRows{};
  std::vector<engine::Ptr<SelectLineScene>> lineOverlays;
  std::vector<engine::Ptr<shapeItem>> symbolItems;
  float overlayHeight = 0;
  float overlayWidth = 0;
  int32_t cellWidth = 0;
  float cellGap = 0;
  bool spinning = false;
  std::string rankText;
  bool freeSpinOnLine = false;
  bool freeSpinsWon = false;
  bool jackpotWon = false;
  int32_t freeSpins = 0;
  int32_t flashCount = 0;
  int32_t wonLastSpin = 0;
  int32_t betLineIndex = -1;
  engine::Sprite* jackpotSign = nullptr;
  engine::Sprite* spinCover = nullptr;
  engine::Sprite* freeSpinsSign = nullptr;
  int32_t bannerTicks = 0;
  // The spin or nudge under way, from its start to its evaluation.
  std::optional<slot::PendingSpin> spinInFlight;

  // Credits paid by the last evaluation, and the lines (1..8) that paid.
  int32_t lastWin = 0;
  std::vector<int> winLines;

  // Grid geometry of the layout.
  static constexpr float kCellHeight = 136.5f;
  static constexpr int kCellWidth = 159;
  static constexpr float kCellGap = 2.0f;
  static constexpr float kGridTop = 200.0f;
  static constexpr float kRowPitch = 138.5f;
  static constexpr float kColumnPitch = 161.0f;
  static constexpr float kSpinSeconds = 1.25f;
  static constexpr float kLineShowSeconds = 0.5f;
  static constexpr float kFlashSeconds = 0.15f;
  static constexpr float kBannerSeconds = 8.0f;

 private:
  void restoreJackpot();
  bool storeJackpot();
  // The spin whose reels were just set moving, at the current stake.
  slot::PendingSpin spinFromReels() const;
  // Saves the record, the jackpot and the spin in flight in one transaction.
  void journalSpin(const slot::PendingSpin& spin);
  // A spin cut short in an earlier run is shown on the reels and paid once;
  // a damaged entry is moved aside and pays nothing.
  void settlePendingSpin();
  // Pays, shows and saves the spin, without its sound and per-spin events.
  slot::SpinResult payAndShow(const slot::PendingSpin& spin);
  void showRankDisplays();
  void showFreeSpinDisplays();
  void refuseSpin();
  // Bet or Lines changed while a nudge stands: the nudge belonged to the spin
  // just played at the old stake, so the change withdraws it.
  void withdrawNudgeOffer();
  void runPerSpinEvents();
  void pushScreen(const MachineScreens::Screen& factory);
  void showRegisteredDialog(const MachineScreens::Dialog& factory);
  // Everything above the reels is gated while a dialog is open.
  bool acceptsTaps() const { return !dialogOpen && !isClosing(); }
};
