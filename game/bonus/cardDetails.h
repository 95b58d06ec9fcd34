#pragma once
// One card position of the video poker table: which deck card it shows,
// whether the player holds it, whether its face is up, and its button.
#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/ui/MenuItem.h"

class cardDetails : public engine::Ref {
 public:
  int32_t deckIndex = -1;  // -1 before the first deal
  bool held = false;
  bool faceShown = false;
  engine::Ptr<engine::MenuItemImage> cardButton;
};
