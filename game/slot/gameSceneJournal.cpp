// The spin in flight in the store: written with the record as a spin or nudge
// starts, cleared with the paid record by its evaluation (payAndShow), and
// finished at the next start when the game was killed in between.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "game/slot/gameScene.h"
#include "game/state/gameData.h"

namespace {

constexpr const char* kTag = "gameScene";

}  // namespace

slot::PendingSpin gameScene::spinFromReels() const {
  slot::PendingSpin spin;
  // While the reels move they report the symbols they will rest on.
  spin.grid = shownSymbols();
  spin.bet = gameData::getData()->bet;
  spin.lines = static_cast<int>(lineOverlays.size());
  spin.jackpot = ProgressiveJackpot;
  spin.draws = slot::drawGrowth(spin.grid, spin.lines, spin.bet, spin.jackpot);
  spin.startedAt = std::floor(engine::nowSeconds());
  return spin;
}

void gameScene::journalSpin(const slot::PendingSpin& spin) {
  spinInFlight = spin;
  auto& store = engine::KeyValueStore::shared();
  const bool saved = store.transaction([&] {
    return store.setString(slot::PendingSpin::kStoreKey, spin.text()) && gameData::getData()->save() && storeJackpot();
  });
  if (!saved) engine::logf(engine::LogLevel::Error, kTag, "the spin in flight was not saved");
}

void gameScene::settlePendingSpin() {
  auto& store = engine::KeyValueStore::shared();
  if (!store.has(slot::PendingSpin::kStoreKey)) return;
  const std::string text = store.getString(slot::PendingSpin::kStoreKey);
  const std::optional<slot::PendingSpin> spin = slot::PendingSpin::read(text);
  if (!spin) {
    engine::logf(engine::LogLevel::Error, kTag, "the spin in flight is unreadable; kept aside as %s, nothing paid",
                 slot::PendingSpin::kDamagedKey);
    store.transaction([&] {
      return store.setString(slot::PendingSpin::kDamagedKey, text) && store.erase(slot::PendingSpin::kStoreKey);
    });
    return;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) reelRows[static_cast<size_t>(r)][static_cast<size_t>(c)]->restOn(spin->grid.at(r, c));
  // It plays for the jackpot it started with, which then ages from the
  // spin's start as any stored jackpot does.
  ProgressiveJackpot = spin->jackpot;
  payAndShow(*spin);
  const float kept = slot::restoreJackpot(spin->startedAt, ProgressiveJackpot, std::floor(engine::nowSeconds()));
  if (kept != ProgressiveJackpot) {
    ProgressiveJackpot = kept;
    storeJackpot();
    showJackpotText();
  }
}
