/*
 * Turns the help screen into a dialog whose return line comes from a table worked out at compile
 * time. getBackGroundLayer() reads the player's lines and bet once, while building, and
 * returnLine() looks up and formats the figure. Closing tells the owner first and then removes the
 * dialog.
 */
#include "game/app/HelpScene.h"

#include <array>
#include <cstdio>

#include "game/host/JavaInvoke.h"
#include "game/slot/SlotReturn.h"
#include "game/state/gameData.h"
#include "game/ui/gameSound.h"

namespace {

// These limits size the table and also bound the clamping in returnLine(); the two uses must agree
// or a lookup could leave the table.
constexpr int kMaxLines = 8;
constexpr int kMaxBet = 8;

// Every return the machine can have, computed by the compiler from the pay,
// line and jackpot tables.
constexpr auto kReturns = [] {
  std::array<std::array<double, kMaxBet>, kMaxLines> table{};
  // Lines and bets count from 1 and indexes from 0, so 3 lines at bet 5 is stored at [2][4].
  for (int lines = 1; lines <= kMaxLines; ++lines)
    for (int bet = 1; bet <= kMaxBet; ++bet)
      table[static_cast<size_t>(lines - 1)][static_cast<size_t>(bet - 1)] = slot::returnToPlayer(lines, bet);
  return table;
}();

int clampTo(int value, int high) { return value < 1 ? 1 : value > high ? high : value; }

}  // namespace

std::string HelpScene::returnLine(int lines, int bet) {
  // Values outside the table are pulled to its edge before indexing: 0 becomes 1 and 12 becomes 8.
  // The text then names the clamped values.
  lines = clampTo(lines, kMaxLines);
  bet = clampTo(bet, kMaxBet);
  const double rtp = kReturns[static_cast<size_t>(lines - 1)][static_cast<size_t>(bet - 1)];
  char text[96];
  std::snprintf(text, sizeof text, "Return to player at %d %s, bet %d: %.2f%%", lines, lines == 1 ? "line" : "lines",
                bet, rtp * 100.0);
  return text;
}

GraphicsBase* HelpScene::getBackGroundLayer() {
  const int w = static_cast<int>(kWidth);
  const int h = static_cast<int>(kHeight);
  // Repeats the base set-up with the dialog's size in place of the one init() used.
  initBase(kWidth, kHeight);
  addGraphics(0, 0, "Paytable.png");
  const gameData* record = gameData::getData();
  addLabel(static_cast<float>(w / 2), kReturnLineY, returnLine(record->lines, record->bet), 16)
      ->setTextColor(engine::Color4B(255, 255, 255, 255));
  if (gameData::bAdSupported) {
    addButton(static_cast<float>(w / 2 - 358), static_cast<float>(h / 2 - 448), "privacy.png", "privacy.png",
              "privacy.png", &HelpScene::privacyCallback)
        ->setScale(0.7f);
  }
  addButton(static_cast<float>(w / 2 + 308), static_cast<float>(h / 2 - 464), "closenormal.png", "closefocus.png",
            "closenormal.png", &HelpScene::menuCloseCallback)
      ->setMainAction(true);
  return this;
}

void HelpScene::privacyCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  javaInvoke::showPrivacy();
}

void HelpScene::menuCloseCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  // The owner is optional. Its flag is cleared before the removal starts.
  if (dialogOwner) dialogOwner->dialogOpen = false;
  removeDialogZoomed(this);
}
