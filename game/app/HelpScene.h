#pragma once
// The help dialog: the pay table picture, a line under it with the machine's
// exact return to player at the player's lines and bet, the privacy button
// (where ads are supported) and the close button. Built anew for each opening.
#include <string>

#include "game/ui/GraphicsBase.h"

class HelpScene : public GraphicsBase {
 public:
  static constexpr float kWidth = 717;
  static constexpr float kHeight = 896;
  // The free band under the pay table picture holds the return line.
  static constexpr float kReturnLineY = 871;

  bool init() override { return initBase(); }
  // Turns the screen into the 717 × 896 dialog and returns it.
  GraphicsBase* getBackGroundLayer();
  void privacyCallback(engine::Ref* sender);
  void menuCloseCallback(engine::Ref* sender);

  // "Return to player at L lines, bet B: R%", from the machine's own tables.
  static std::string returnLine(int lines, int bet);
};
