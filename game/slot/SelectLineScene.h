#pragma once
// One pay line drawn over the reel grid: its full path in the line's colour,
// or at rest only the two end tabs beside the grid; a winning line blinks
// three times with its winning cells framed and then stays drawn until the
// next spin returns it to rest. Coordinates are the overlay's own (origin at
// its bottom-left corner, y up); the overlay is as large as the grid.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/DrawNode.h"
#include "game/ui/GraphicsBase.h"

class SelectLineScene : public GraphicsBase {
 public:
  // mode 1 creates the overlay of `lineNumber` (1..8) showing its full line.
  static engine::Ptr<SelectLineScene> getLineLayer(int lineNumber, float width, float height);
  // mode 2: only the end tabs (rest); mode 3: the full line added on top.
  void getLineLayer(int mode);

  bool init() override { return true; }
  // Stops blinking and rests.
  void unSelect();
  // Presents the line as a winner (blinks, frames the winning cells).
  void select();
  void drawShapeSelect();
  // Positions 0..2 of the line to frame when it wins.
  void setWinningCells(uint8_t positionBits);

  engine::Ptr<engine::DrawNode> drawing;
  std::vector<int> winningCells;
  std::array<int32_t, 5> rowCodes{};
  int32_t lineNumber = 0;
  float overlayW = 0;
  float overlayH = 0;
  int32_t blinkStep = 0;
  bool isWinning = false;

  static constexpr float kBlinkSeconds = 0.1f;

 private:
  void blink(float dt);
  void drawFullLine();
  void drawTabs();
  engine::Color4B colour() const;
  // The column of position p: the position itself, or the line's own column for 6-8.
  int columnOf(int position) const;
  float rowCentre(int rowCode) const;
};
