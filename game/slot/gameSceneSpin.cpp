// The spin cycle: the stake or a free spin, the reels that are not held, the
// arrivals, and FindWin on the frame after the last one.
#include "engine/platform/Audio.h"
#include "game/slot/SpinCharge.h"
#include "game/slot/gameScene.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"
#include "game/ui/gameSound.h"

void gameScene::spinCallback(engine::Ref* /*sender*/) {
  if (!acceptsTaps() || spinning) return;
  gameData& record = *gameData::getData();
  const slot::SpinCharge charge = slot::chargeSpin(record.score, freeSpins, record.bet, record.lines);
  if (charge == slot::SpinCharge::kRefused) {
    refuseSpin();
    return;
  }
  wheelLayer::gamescene = this;
  jackpotSign->setVisible(false);
  freeSpinsSign->setVisible(false);
  betLineIndex = -1;
  if (charge == slot::SpinCharge::kStake) {
    updateLabelText(creditsDisplay, record.score, 10);
  } else if (freeSpins == 0) {
    showRankDisplays();
  } else {
    rankValue->setString(countText(freeSpins));
  }
  winDisplay->setString("0");
  lastWin = 0;
  winLines.clear();
  record.games += 1;
  gamesDisplay->setString(wholeText(record.games));
  for (auto& overlay : lineOverlays) {
    overlay->unSelect();
    overlay->winningCells.clear();
    overlay->isWinning = false;
  }
  setEnabled(false);
  spinning = true;
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 3; ++c) {
      if (r == 1) {
        if (holdButtons[c]->getTag() == slot::kHeld) continue;
        holdButtons[c]->setVisible(false);
      }
      reelRows[r][c]->spin();
    }
  // From here to its evaluation the spin is in the store with the stake it took.
  journalSpin(spinFromReels());
  gameSound::playMusic(1);
}

void gameScene::refuseSpin() {
  gameSound::playEffect("menu");
  showRefusalBubble(static_cast<float>(screenWidth / 2), 560, "NOT ENOUGH CREDITS", 35, 0);
}

void gameScene::showRankDisplays() {
  rankTitle->setString("MY RANK");
  rankValue->setString(rankText);
}

void gameScene::spinDone() {
  if (!spinning) return;
  for (const auto& row : reelRows)
    for (const auto& reel : row)
      if (!reel->stopped) return;
  // After the last report has returned, and only once.
  if (!isScheduled(&gameScene::FindWin)) scheduleOnce(&gameScene::FindWin, 0);
}

void gameScene::FindWin(float /*dt*/) {
  engine::Audio::getInstance()->stopBackgroundMusic();
  if (spinInFlight) {
    const slot::PendingSpin spin = *spinInFlight;
    determinWin(spin);
  } else {
    determinWin();
  }
  setEnabled(true);
  betLineIndex = 0;
  schedule(&gameScene::animateBetLine, kLineShowSeconds);
  flashCount = 8;
  schedule(&gameScene::flashJackpotFreeSpin, kFlashSeconds);
  spinning = false;
}

void gameScene::settleOnLeaving() {
  if (spinning) {
    // Each moving reel jumps to the end of its move, which is its arrival;
    // the last one asks for FindWin, run here instead of on a next frame.
    wheelLayer::gamescene = this;
    for (const auto& row : reelRows)
      for (const auto& reel : row)
        if (!reel->stopped) reel->getTable()->setContentOffset(engine::Vec2(0, reel->targetOffset()));
    unschedule(&gameScene::FindWin);
    FindWin(0);
  }
  storeJackpot();
}

void gameScene::setEnabled(bool enabled) {
  cashOutButton->setEnabled(enabled);
  spinButton->setEnabled(enabled);
  // Free spins play at the stake they were won at: bet and lines wait for them.
  betButton->setEnabled(enabled && freeSpins == 0);
  singleLineButton->setEnabled(enabled && freeSpins == 0);
  spinCover->setVisible(!enabled);
  const auto first = static_cast<slot::HoldButtonState>(holdButtons[0]->getTag());
  const slot::HoldOffer offer = slot::holdOfferFor(spinCounter, enabled, first, wonLastSpin != 0);
  if (offer != slot::HoldOffer::kLeave) hideShowHold(static_cast<int>(offer));
}

slot::SymbolGrid gameScene::shownSymbols() const {
  slot::SymbolGrid grid;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const auto& reel = reelRows[static_cast<size_t>(r)][static_cast<size_t>(c)];
      grid.at(r, c) = reel ? reel->shownItem().itemIndex : 0;
    }
  return grid;
}
