/*
 * Sets up the slot machine's screen, answers its buttons and notifications, and writes its state
 * out as JSON. Set-up repairs the stored record first, then builds symbols and layout from it, and
 * only then restores the jackpot and pays a spin left unfinished, because each step reads what an
 * earlier one prepared. The bet and lines handlers change the shared gameData record and redraw
 * the stake; they do nothing during a spin or while free spins remain. Other screens and dialogs
 * come from the factories in machineScreens(), and an unset factory opens nothing.
 */
#include "game/slot/gameScene.h"

#include <algorithm>

#include "engine/platform/Audio.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "game/host/JavaInvoke.h"
#include "game/slot/SpinCharge.h"
#include "game/slot/SpinEvents.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"
#include "game/ui/gameSound.h"

float gameScene::ProgressiveJackpot = 0.0f;
bool gameScene::isFirst = true;

namespace {

constexpr const char* kPostScore = "[POST SCORE]";

// The record's settings the machine relies on: a damaged store must not give
// a bet outside 1..8 or index past the eight lines; valid values stay.
void enforceRecordInvariants(gameData& record) {
  // Forced on whatever the store says; runPerSpinEvents sends the top score only while ranknoti is
  // set.
  record.ranknoti = true;
  record.shake = true;
  if (record.skin > 3) record.skin = 1;
  if (record.theme >= 3) record.theme = 1;
  // The bet moves to the nearest limit, so a stored 12 becomes 8.
  record.bet = std::clamp(record.bet, slot::kMinBet, slot::kMaxBet);
  // Unlike the bet, a line count out of range falls back to 1: a stored 9 gives one line, not
  // eight.
  if (record.lines < 1 || record.lines > slot::kLineCount) record.lines = 1;
}

}  // namespace

engine::Ptr<engine::Scene> gameScene::scene() {
  auto scene = engine::Scene::create();
  // If the machine cannot be created, the caller still gets a scene, just an empty one.
  if (auto machine = engine::createNode<gameScene>()) scene->addChild(machine);
  return scene;
}

bool gameScene::init() {
  if (!initBase()) return false;
  gameData& record = *gameData::getData();
  auto* audio = engine::Audio::getInstance();
  audio->setEffectsVolume(0.5f);
  audio->setBackgroundMusicVolume(0.5f);
  // The record's volumes are applied last, so they replace the halves set above.
  audio->setBackgroundMusicVolume(record.musicvol);
  audio->setEffectsVolume(record.effectvol);

  ratePromptShown = false;
  wonLastSpin = 0;
  rankText.clear();
  bonusCountdown = slot::kFirstBonusCountdown;
  // Starts at 1 and grows after each evaluation, so a test against 12 made before the increase is
  // met at the twelfth evaluation. A spin settled below from an earlier run does not count, since
  // payAndShow leaves the counter alone.
  spinCounter = 1;
  GraphicsBase::scoreCallBack = this;
  gameData::settleBeforeLeaving(this, [this] { settleOnLeaving(); });

  enforceRecordInvariants(record);

  symbolSet = kSymbolSet;
  // initGame11 fills the reels from symbolItems, so the list must exist before it runs.
  getItemList();
  initGame11();
  rankText = kPostScore;
  // Dereferences all three hold buttons, so it cannot run before the layout has made them.
  hideShowHold(0);

  // Must come before settlePendingSpin, which replaces this value with the jackpot its spin
  // started with. Settling in turn needs the reels and line overlays that initGame11 built.
  restoreJackpot();
  settlePendingSpin();
  showJackpotText();
  // The rank shows first; the banner takes its place at the first tick, eight seconds in.
  jackpotBanner->setVisible(false);
  schedule(&gameScene::updateJackpotTime, kBannerSeconds);

  auto& centre = engine::NotificationCenter::instance();
  centre.addObserver(
      this, [this](engine::Ref* object) { rankUpdate(object); }, "rankupdate");
  // A shake notification takes the same path as a tap on Spin.
  centre.addObserver(
      this, [this](engine::Ref* object) { spinCallback(object); }, "shakedevice");
  centre.addObserver(
      this, [this](engine::Ref* object) { onScoreUpdate(object); }, "scoreupdate");

  javaInvoke::showAds(1);

  if (isFirst) {
    if (machineScreens().fetchRank) machineScreens().fetchRank();
    // The rank is fetched only for the first machine of a run; later ones show the placeholder
    // text until a "rankupdate" arrives.
    isFirst = false;
  } else if (!rankText.empty()) {
    rankValue->setString(rankText);
  }
  return true;
}

gameScene::~gameScene() {
  // The settler and the observers hold lambdas that capture this machine, so both must be gone
  // before it is destroyed.
  gameData::forgetSettler(this);
  engine::NotificationCenter::instance().removeAllObservers(this);
}

// --- buttons ------------------------------------------------------------------

void gameScene::betCallback(engine::Ref* /*sender*/) {
  // Free spins play at the stake they were won at: bet and lines wait.
  if (!acceptsTaps() || spinning || freeSpins > 0) return;
  gameSound::playEffect("bet");
  withdrawNudgeOffer();
  gameData& record = *gameData::getData();
  // Steps up by one and wraps from the highest bet to the lowest: 3 becomes 4, 8 becomes 1.
  record.bet = record.bet >= slot::kMaxBet ? slot::kMinBet : record.bet + 1;
  updateLabelText(betDisplay, slot::stakeFor(record.bet, record.lines), 10);
}

void gameScene::singleLineCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps() || spinning || freeSpins > 0) return;
  gameSound::playEffect("bet");
  withdrawNudgeOffer();
  gameData& record = *gameData::getData();
  record.lines += 1;
  if (record.lines > slot::kLineCount) {
    for (auto& overlay : lineOverlays) {
      overlay->unSelect();
      overlay->setVisible(false);
      overlay->removeFromParent();
    }
    lineOverlays.clear();
    record.lines = 1;
  }
  linesDisplay->setString(countText(record.lines));
  const float x = static_cast<float>(static_cast<int>((screenWidth - 3 * cellWidth - 2 * cellGap) * 0.5f));
  // Adds only the overlays that are missing: going from 3 lines to 4 adds just number 4. The list
  // must end up as long as record.lines, because spinFromReels takes the number of lines played
  // from it.
  for (int n = static_cast<int>(lineOverlays.size()) + 1; n <= record.lines; ++n) addLineOverlay(n, x, 1);
  record.save();
  updateLabelText(betDisplay, slot::stakeFor(record.bet, record.lines), 10);
}

void gameScene::pushScreen(const MachineScreens::Screen& factory) {
  if (!factory) return;
  if (auto next = factory()) engine::Director::getInstance()->pushScene(next.get());
}

void gameScene::showRegisteredDialog(const MachineScreens::Dialog& factory) {
  if (!factory) return;
  if (auto dialog = factory()) showDialogZoomed(this, dialog.get());
}

void gameScene::cashOutCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps()) return;
  gameSound::playEffect("menu");
  pushScreen(machineScreens().coinStore);
}

void gameScene::leaderCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps()) return;
  gameSound::playEffect("menu");
  pushScreen(machineScreens().leaderboard);
}

void gameScene::settingsCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps()) return;
  gameSound::playEffect("menu");
  showRegisteredDialog(machineScreens().settingsDialog);
}

void gameScene::helpCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps()) return;
  gameSound::playEffect("menu");
  showRegisteredDialog(machineScreens().helpDialog);
}

void gameScene::supportCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps()) return;
  gameSound::playEffect("menu");
  javaInvoke::showAds(0);
  pushScreen(machineScreens().support);
}

void gameScene::gotoMenuCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps()) return;
  backClicked();
}

void gameScene::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
  // A dialog over the machine takes the Back key itself.
  if (key == engine::KeyCode::Back && acceptsTaps()) backClicked();
}

void gameScene::backClicked() {
  if (spinning) return;
  // The jackpot and the record are saved before either way out, since the first one ends the game
  // at once.
  storeJackpot();
  gameData::getData()->save();
  javaInvoke::showAds(0);
  if (!gameData::bAdSupported || !machineScreens().exitScreen) {
    engine::Director::getInstance()->end();
    return;
  }
  pushScreen(machineScreens().exitScreen);
}

// --- notifications ----------------------------------------------------------------

void gameScene::notificationScore(int kind, const std::string& value) {
  // Kinds 1 and 2 replace the rank, and an empty value keeps the old one. Kind 3 changes only the
  // credits shown, not the record's score.
  if (kind == 1 || kind == 2) {
    if (value.empty()) return;
    rankText = value;
    rankValue->setString(rankText);
  } else if (kind == 3) {
    creditsDisplay->setString(value);
  }
}

void gameScene::onScoreUpdate(engine::Ref* /*object*/) {
  // The notification's object is ignored; the score is read again from the record.
  creditsDisplay->setString(wholeText(gameData::getData()->score));
}

void gameScene::rankUpdate(engine::Ref* object) { notificationScore(1, notificationText(object)); }

// --- dump ---------------------------------------------------------------------------

namespace {

void writeEnabled(engine::JsonWriter& out, const char* name, const engine::MenuItemImage* button) {
  out.Key(name);
  // A missing button is reported as false, so the dump does not depend on the layout being
  // complete.
  out.Bool(button && button->isEnabled() && button->isEffectivelyVisible());
}

}  // namespace

void gameScene::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  const gameData& record = *gameData::getData();
  out.Key("games");
  out.Double(record.games);
  out.Key("bet");
  out.Int(record.bet);
  out.Key("lines");
  out.Int(record.lines);
  out.Key("freeSpins");
  out.Int(freeSpins);
  out.Key("jackpot");
  // This is the part above the base: 12 here reads as 1512 on the banner.
  out.Double(ProgressiveJackpot);
  out.Key("symbols");
  out.StartArray();
  // Moving reels already report the symbols they will stop on, so during a spin this is the coming
  // result; "turning" tells which reels are still under way.
  const slot::SymbolGrid grid = shownSymbols();
  for (int row = 0; row < 3; ++row) {
    out.StartArray();
    for (int column = 0; column < 3; ++column) out.Int(grid.at(row, column));
    out.EndArray();
  }
  out.EndArray();
  out.Key("spinning");
  out.Bool(spinning);
  out.Key("turning");
  out.StartArray();
  for (const auto& row : reelRows)
    for (const auto& reel : row) out.Bool(reel && !reel->stopped);
  out.EndArray();
  out.Key("held");
  out.StartArray();
  for (const auto* button : holdButtons) out.Bool(button && button->getTag() == slot::kHeld);
  out.EndArray();
  out.Key("nudge");
  out.Bool(std::any_of(holdButtons.begin(), holdButtons.end(), [](const engine::MenuItemImage* button) {
    return button && button->getTag() == slot::kNudgeOffered && button->isVisible();
  }));
  out.Key("holdOffered");
  // The tag alone is not enough: hidden buttons keep the hold tag after hideShowHold(0), and so do
  // the two hidden when the third is held.
  out.Bool(std::any_of(holdButtons.begin(), holdButtons.end(), [](const engine::MenuItemImage* button) {
    return button && button->getTag() == slot::kHoldOffered && button->isVisible();
  }));
  out.Key("lastWin");
  out.Int(lastWin);
  out.Key("winLines");
  out.StartArray();
  for (int line : winLines) out.Int(line);
  out.EndArray();
  out.Key("spinCounter");
  out.Int(spinCounter);
  out.Key("bonusCountdown");
  out.Int(bonusCountdown);
  out.Key("rank");
  out.String(rankText.c_str());
  out.Key("buttons");
  out.StartObject();
  writeEnabled(out, "spin", spinButton);
  writeEnabled(out, "bet", betButton);
  writeEnabled(out, "lines", singleLineButton);
  writeEnabled(out, "cashOut", cashOutButton);
  writeEnabled(out, "leader", leaderButton);
  writeEnabled(out, "settings", settingsButton);
  writeEnabled(out, "help", helpButton);
  writeEnabled(out, "support", supportButton);
  out.EndObject();
}
