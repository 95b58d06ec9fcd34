// The evaluation after every spin or nudge: the pure determinWin over the nine
// symbols, then what the screen shows and the events tied to the spin counter.
#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "game/host/JavaInvoke.h"
#include "game/slot/SpinEvents.h"
#include "game/slot/gameScene.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"
#include "game/ui/gameSound.h"

namespace {

constexpr float kBurstSize = 70;  // twice the caption unit
constexpr int kRatePromptCount = 12;
constexpr int kGiftEvery = 5;
constexpr int kRankPushEvery = 35;

}  // namespace

void gameScene::determinWin() {
  const slot::PendingSpin spin = spinFromReels();
  determinWin(spin);
}

void gameScene::determinWin(const slot::PendingSpin& spin) {
  const slot::SpinResult result = payAndShow(spin);
  if (const char* sound = slot::winSoundFor(result)) gameSound::playEffect(sound);
  runPerSpinEvents();
}

slot::SpinResult gameScene::payAndShow(const slot::PendingSpin& pending) {
  gameData& record = *gameData::getData();
  freeSpinsWon = false;
  jackpotWon = false;
  wonLastSpin = 0;
  const slot::SpinResult spin = pending.evaluate(ProgressiveJackpot);

  winLines.clear();
  // The overlays are the played lines; a spin of more lines than are shown
  // (only a restored one could be) is paid in full all the same.
  const int shown = std::min(spin.lineCount, static_cast<int>(lineOverlays.size()));
  for (int n = 1; n <= shown; ++n) {
    SelectLineScene& overlay = *lineOverlays[static_cast<size_t>(n - 1)];
    const slot::LineWin& line = spin.line(n);
    overlay.isWinning = spin.lineWon(n);
    overlay.setWinningCells(overlay.isWinning ? line.winningCells : 0);
    freeSpinOnLine = line.freeSpinOnLine;
    if (overlay.isWinning) winLines.push_back(n);
  }
  freeSpins += spin.freeSpinsAwarded;
  freeSpinsWon = spin.freeSpinsWon;
  jackpotWon = spin.jackpotWon;
  if (jackpotWon)
    showStarBurstIncrement(static_cast<float>(screenWidth / 2), static_cast<float>(screenHeight / 2), "", kBurstSize,
                           spin.jackpotShown);
  showJackpotText();
  if (freeSpinsWon) {
    wonLastSpin = 1;
    showFreeSpinDisplays();
  }

  record.score += spin.total;
  updateLabelText(creditsDisplay, record.score, 10);
  winDisplay->setString(countText(spin.total));
  lastWin = spin.total;
  // A challenge this spin completes: its score and length, sent once stored.
  std::optional<std::pair<int, int32_t>> challengeEnded;
  if (spin.total >= 1) {
    wonLastSpin = 1;
    if (record.chTarget >= 1) {
      record.challengescore += spin.total;
      record.chgames += 1;
      if (record.chgames == record.chTarget) {
        challengeEnded.emplace(static_cast<int>(record.challengescore), record.chTarget);
        record.chTarget = 0;
      }
    }
    if (jackpotWon) jackpotSign->setVisible(true);
  }
  // The paid record, the jackpot after this spin and the end of the spin's
  // journal entry reach the store together: a restart neither pays the spin
  // again nor loses what it paid.
  spinInFlight.reset();
  auto& store = engine::KeyValueStore::shared();
  const bool saved = store.transaction(
      [&] { return record.save() && storeJackpot() && store.erase(slot::PendingSpin::kStoreKey); });
  if (!saved) engine::logf(engine::LogLevel::Error, "gameScene", "the paid spin was not saved");
  // Only once the store has the ended challenge: a restart after the call
  // finds nothing left to settle, so the score is never sent twice (a kill
  // in the instant between the two loses it instead).
  if (challengeEnded) javaInvoke::addChallengeScore(challengeEnded->first, challengeEnded->second);
  return spin;
}

void gameScene::showFreeSpinDisplays() {
  rankTitle->setString("FREE SPINS");
  rankValue->setString(countText(freeSpins));
  freeSpinsSign->setVisible(true);
  rankTitle->setVisible(true);
  rankValue->setVisible(true);
  jackpotBanner->setVisible(false);
}

void gameScene::runPerSpinEvents() {
  gameData& record = *gameData::getData();
  MachineScreens& screens = machineScreens();
  // A hub due while another dialog is open waits for the next evaluation, so
  // one dialog's closing never opens the machine under another.
  const bool hubWaits = dialogOpen && bonusCountdown == 0 && record.bonus;
  if (hubWaits) {
  } else if (slot::advanceBonusCountdown(bonusCountdown, record.bonus)) {
    if (screens.bonusHub) {
      if (auto hub = screens.bonusHub(wholeText(record.score))) showDialogZoomed(this, hub.get());
    }
    javaInvoke::showAd();
  } else if (!ratePromptShown && spinCounter == kRatePromptCount) {
    ratePromptShown = true;
    if (gameData::bAdSupported) javaInvoke::showAppRating("Ornaly", gameData::packageID, gameData::DownloadMarket);
  }
  spinCounter += 1;
  if (spinCounter % kGiftEvery == 0 && !dialogOpen && screens.giftBoxDue && screens.giftBox && screens.giftBoxDue()) {
    if (auto gift = screens.giftBox()) showDialogZoomed(this, gift.get());
  }
  if (spinCounter % kRankPushEvery == 0 && record.ranknoti) javaInvoke::updateTopScore(wholeText(record.score), 1);
}

void gameScene::animateBetLine(float /*dt*/) {
  // The list can shrink while lines blink (the lines button wraps to one).
  const int count = static_cast<int>(lineOverlays.size());
  if (betLineIndex < 0 || betLineIndex >= count) {
    unschedule(&gameScene::animateBetLine);
    return;
  }
  while (betLineIndex < count) {
    SelectLineScene& overlay = *lineOverlays[static_cast<size_t>(betLineIndex)];
    betLineIndex += 1;
    if (overlay.isWinning) {
      overlay.select();
      return;
    }
  }
}
