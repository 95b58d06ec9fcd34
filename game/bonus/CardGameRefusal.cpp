#include "game/bonus/CardGameRefusal.h"

#include "game/ui/GraphicsBase.h"
#include "game/ui/ScreenText.h"

namespace {

// The bubble moves by rise + 50 units: 100 in all.
constexpr float kRise = 50;

}  // namespace

void showCreditsRefusal(GraphicsBase& screen, float x, float y) {
  const float size = captionUnit(screen.visibleSize.width);
  screen.showRefusalBubble(x, y, kCreditsNotSufficient, size, kRise);
}
