#pragma once
// One symbol of the machine as its reels hold it: its number, its picture and
// its pay entries (read from the pay table, which stays the one source).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/slot/PayTable.h"

class shapeItem : public engine::Ref {
 public:
  shapeItem(int32_t index, std::string picture, std::vector<slot::winCount> pays)
      : payouts(std::move(pays)), itemIndex(index), imageName(std::move(picture)) {}

  std::vector<slot::winCount> payouts;
  int32_t itemIndex = 0;
  std::string imageName;
};
