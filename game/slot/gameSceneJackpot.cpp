// The progressive jackpot's banner and storage, and the flashing win signs.
#include <cmath>

#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "game/slot/gameScene.h"
#include "game/ui/ScreenText.h"

namespace {

// Eight ticks swap the banner and the rank and the ninth stores the jackpot, so at 8 seconds a
// tick it is stored every 72 seconds.
constexpr int kSwapTicks = 8;
constexpr float kBannerScale = 1.25f;

double wholeSecondsNow() { return std::floor(engine::nowSeconds()); }

}  // namespace

void gameScene::restoreJackpot() {
  auto& store = engine::KeyValueStore::shared();
  const double storedAt = store.getDouble("pjack", 0);
  const float storedValue = store.getFloat("jackval", 0);
  // The slot:: prefix picks the plain function that ages the stored value up to now; without it
  // this method would call itself.
  ProgressiveJackpot = slot::restoreJackpot(storedAt, storedValue, wholeSecondsNow());
}

bool gameScene::storeJackpot() {
  auto& store = engine::KeyValueStore::shared();
  // Value and time are stored together, because the value is later aged from that time.
  return store.transaction(
      [&] { return store.setDouble("pjack", wholeSecondsNow()) && store.setFloat("jackval", ProgressiveJackpot); });
}

void gameScene::showJackpotText() {
  jackpotBanner->setString("PROGRESSIVE JACKPOT    " +
                           wholeText(static_cast<double>(ProgressiveJackpot) + slot::kJackpotBase));
  jackpotBanner->setScale(kBannerScale);
}

void gameScene::updateJackpotTime(float /*dt*/) {
  if (bannerTicks >= kSwapTicks) {
    bannerTicks = 0;
    storeJackpot();
    return;
  }
  bannerTicks += 1;
  // Banner and rank share one row, so they always get opposite visibility.
  const bool showBanner = !jackpotBanner->isVisible();
  jackpotBanner->setVisible(showBanner);
  rankValue->setVisible(!showBanner);
  rankTitle->setVisible(!showBanner);
}

void gameScene::flashJackpotFreeSpin(float /*dt*/) {
  // Running out of flashes only stops the timer; the signs are hidden here only when betLineIndex
  // is -1.
  if (betLineIndex == -1 || flashCount <= 0) {
    unschedule(&gameScene::flashJackpotFreeSpin);
    if (betLineIndex == -1) {
      jackpotSign->setVisible(false);
      freeSpinsSign->setVisible(false);
    }
    return;
  }
  flashCount -= 1;
  if (jackpotWon) jackpotSign->setVisible(!jackpotSign->isVisible());
  if (freeSpinsWon) freeSpinsSign->setVisible(!freeSpinsSign->isVisible());
}
