#include "game/bonus/VideoHelpScene.h"

#include "game/ui/gameSound.h"

bool VideoHelpScene::init() {
  if (!initBase(kWidth, kHeight)) return false;
  addGraphics(0, 0, "videopoker/rules.png");
  // The close button overhangs the picture's top-right corner: (655, -30).
  constexpr int kCloseX = static_cast<int>(kWidth) / 2 + 305;
  constexpr int kCloseY = static_cast<int>(kHeight) / 2 - 412;
  addButton(kCloseX, kCloseY, "videopoker/closebutton.png", "videopoker/closebutton.png", "videopoker/closebutton.png",
            &VideoHelpScene::menuCloseCallback)
      ->setMainAction(true);
  return true;
}

void VideoHelpScene::menuCloseCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  if (dialogOwner) dialogOwner->dialogOpen = false;
  // Removing the dialog releases it; it must outlive this call.
  engine::Ptr<VideoHelpScene> keep(this);
  removeFromParent();
}
