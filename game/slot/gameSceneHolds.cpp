// The three buttons under the middle row: hold one reel for the next spin, or
// nudge one reel a symbol on after a losing spin and evaluate again.
#include <algorithm>

#include "game/slot/gameScene.h"
#include "game/ui/gameSound.h"

void gameScene::setButtonImage(engine::MenuItemImage* button, const std::string& image) {
  button->setNormalImage(image);
  button->setSelectedImage(image);
  button->setDisabledImage(image);
}

void gameScene::hideShowHold(int state) {
  for (engine::MenuItemImage* button : holdButtons) {
    if (state == 0) {
      button->setVisible(false);
      button->setTag(slot::kHoldOffered);
    } else if (state == 1) {
      setButtonImage(button, "hold.png");
      button->setTag(slot::kHoldOffered);
      button->setVisible(true);
    } else if (state == 2) {
      setButtonImage(button, "nudge.png");
      button->setTag(slot::kNudgeOffered);
      button->setVisible(true);
    }
  }
}

void gameScene::holdCallback1(engine::Ref* /*sender*/) {
  if (acceptsTaps()) holdCallback(holdButtons[0], 1);
}

void gameScene::holdCallback2(engine::Ref* /*sender*/) {
  if (acceptsTaps()) holdCallback(holdButtons[1], 2);
}

void gameScene::holdCallback3(engine::Ref* /*sender*/) {
  if (acceptsTaps()) holdCallback(holdButtons[2], 3);
}

void gameScene::holdCallback(engine::MenuItemImage* button, int column) {
  if (!button || column < 1 || column > 3 || spinning || !button->isVisible()) return;
  const auto state = static_cast<slot::HoldButtonState>(button->getTag());
  if (state == slot::kHeld) return;
  gameSound::playEffect("menu");
  switch (slot::holdTapFor(state)) {
    case slot::HoldTap::kHoldReel:
      button->setTag(slot::kHeld);
      setButtonImage(button, "held.png");
      for (engine::MenuItemImage* other : holdButtons)
        if (other != button) other->setVisible(false);
      break;
    case slot::HoldTap::kNudgeReel:
      for (engine::MenuItemImage* each : holdButtons) {
        each->setTag(slot::kNudgeUsed);
        each->setVisible(false);
      }
      spinning = true;
      setEnabled(false);
      wheelLayer::gamescene = this;
      reelRows[1][static_cast<size_t>(column - 1)]->nudge();
      // Paid at the stake of the spin it follows (a change of it withdraws the offer).
      journalSpin(spinFromReels());
      break;
    case slot::HoldTap::kIgnore: break;
  }
}

void gameScene::withdrawNudgeOffer() {
  const bool offered = std::any_of(holdButtons.begin(), holdButtons.end(), [](const engine::MenuItemImage* button) {
    return button->getTag() == slot::kNudgeOffered && button->isVisible();
  });
  if (!offered) return;
  // As after a nudge taken: the offer rule leaves a used nudge alone.
  for (engine::MenuItemImage* button : holdButtons) {
    button->setTag(slot::kNudgeUsed);
    button->setVisible(false);
  }
}
