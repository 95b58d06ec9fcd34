#include "game/bonus/CardGameRefusal.h"

#include "game/ui/GraphicsBase.h"

namespace {

// The bubble moves by rise + 50 units: 100 in all.
constexpr float kRise = 50;

}  // namespace

void showCreditsRefusal(GraphicsBase& screen, float x, float y) {
  const float size = 21.f * screen.visibleSize.width / 480.f;
  screen.showRefusalBubble(x, y, kCreditsNotSufficient, size, kRise);
}
