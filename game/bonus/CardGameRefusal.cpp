#include "game/bonus/CardGameRefusal.h"

#include "engine/scene/Label.h"
#include "game/ui/GraphicsBase.h"

namespace {

// The bubble moves by rise + 50 units: 30 in all.
constexpr float kRise = -20;
constexpr int kOutline = 3;

}  // namespace

void showCreditsRefusal(GraphicsBase& screen, float x, float y) {
  const float size = 21.f * screen.visibleSize.width / 480.f;
  engine::Label* bubble = screen.showMessageBubble(x, y, kCreditsNotSufficient, size, kRise);
  if (bubble) bubble->enableOutline(engine::Color4B(0, 0, 0, 255), kOutline);
}
