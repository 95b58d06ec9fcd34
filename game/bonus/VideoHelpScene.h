#pragma once
// The video poker's rules dialog: the rules picture and a close button.
#include "game/ui/GraphicsBase.h"

class VideoHelpScene : public GraphicsBase {
 public:
  static constexpr float kWidth = 700;
  static constexpr float kHeight = 765;

  bool init() override;
  void menuCloseCallback(engine::Ref* sender);
};
