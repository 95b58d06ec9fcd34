/*
 * Draws one pay line and its winning blink into a single DrawNode. The static getLineLayer builds
 * the overlay with its full line, and the overload taking a mode then switches between the rest
 * and full pictures. Segments accumulate on the node, so a return to rest clears it first, which
 * removes the red frames too. select frames whatever setWinningCells last stored.
 */
#include "game/slot/SelectLineScene.h"

#include "game/slot/PayTable.h"

namespace {

constexpr float kPathHalfWidth = 3.0f;
constexpr float kTabHalfWidth = 4.5f;
constexpr float kFrameHalfWidth = 1.0f;
constexpr float kTab = 10.0f;
constexpr int kLastBlinkStep = 6;
constexpr int kLastFramedStep = 4;

struct Segment {
  engine::Vec2 from, to;
};

// The main path and the two end tabs of a line over a W x H grid.
struct LineShape {
  Segment path;
  std::array<Segment, 2> tabs;
};

LineShape shapeOf(int lineNumber, float w, float h) {
  using engine::Vec2;
  if (lineNumber <= 3) {
    const float y = lineNumber == 1 ? h / 2 + 5.5f : lineNumber == 2 ? h / 6 + 5.5f : 5 * h / 6;
    return {{Vec2(0, y), Vec2(w, y)}, {{{Vec2(-kTab, y), Vec2(0, y)}, {Vec2(w, y), Vec2(w + kTab, y)}}}};
  }
  if (lineNumber == 4)
    return {{Vec2(w, 0), Vec2(0, h)}, {{{Vec2(-kTab, h + kTab), Vec2(0, h)}, {Vec2(w, 0), Vec2(w + kTab, -kTab)}}}};
  if (lineNumber == 5)
    return {{Vec2(w, h), Vec2(0, 0)}, {{{Vec2(-kTab, -kTab), Vec2(0, 0)}, {Vec2(w, h), Vec2(w + kTab, h + kTab)}}}};
  const float x = (static_cast<float>(lineNumber - 6) + 0.5f) * (w / 3);
  return {{Vec2(x, 0), Vec2(x, h)}, {{{Vec2(x, h + kTab), Vec2(x, h)}, {Vec2(x, 0), Vec2(x, -kTab)}}}};
}

}  // namespace

engine::Ptr<SelectLineScene> SelectLineScene::getLineLayer(int lineNumber, float width, float height) {
  if (lineNumber < 1 || lineNumber > slot::kLineCount) return nullptr;
  auto overlay = engine::make<SelectLineScene>();
  if (!overlay->initBase(width, height)) return nullptr;
  // Number and size must be set before drawFullLine, because shapeOf and colour read them; the
  // default lineNumber of 0 would index outside kPayLines.
  overlay->lineNumber = lineNumber;
  overlay->rowCodes = slot::kPayLines[static_cast<size_t>(lineNumber - 1)].rowCodes;
  overlay->overlayW = width;
  overlay->overlayH = height;
  overlay->drawing = engine::DrawNode::create();
  overlay->addChild(overlay->drawing.get(), 1);
  overlay->drawFullLine();
  return overlay;
}

void SelectLineScene::getLineLayer(int mode) {
  if (mode == 2) {
    drawing->clear();
    drawTabs();
  } else if (mode == 3) {
    drawFullLine();
  }
}

engine::Color4B SelectLineScene::colour() const {
  const slot::LineColour c = slot::kPayLines[static_cast<size_t>(lineNumber - 1)].colour;
  return engine::Color4B(c.r, c.g, c.b, 255);
}

void SelectLineScene::drawTabs() {
  const LineShape shape = shapeOf(lineNumber, overlayW, overlayH);
  for (const Segment& tab : shape.tabs) drawing->drawSegment(tab.from, tab.to, kTabHalfWidth, colour());
}

void SelectLineScene::drawFullLine() {
  const LineShape shape = shapeOf(lineNumber, overlayW, overlayH);
  drawing->drawSegment(shape.path.from, shape.path.to, kPathHalfWidth, colour());
  drawTabs();
}

int SelectLineScene::columnOf(int position) const { return lineNumber >= 6 ? lineNumber - 6 : position; }

float SelectLineScene::rowCentre(int rowCode) const {
  if (rowCode == slot::kMiddleRow) return overlayH / 2;
  return rowCode == slot::kTopRow ? 5 * overlayH / 6 : overlayH / 6;
}

void SelectLineScene::setWinningCells(uint8_t positionBits) {
  winningCells.clear();
  for (int p = 0; p < 3; ++p)
    if ((positionBits >> p) & 1u) winningCells.push_back(p);
}

void SelectLineScene::drawShapeSelect() {
  const float third = overlayW / 3;
  // The size comes from the width alone, so the frame is square on any grid: width 300 gives third
  // 100, half 25 and a 50 x 50 frame.
  const float half = third / 4;
  const engine::Color4B red(255, 0, 0, 255);
  for (int p : winningCells) {
    const engine::Vec2 c(third * (static_cast<float>(columnOf(p)) + 0.5f), rowCentre(rowCodes[static_cast<size_t>(p)]));
    const engine::Vec2 a(c.x - half, c.y - half), b(c.x + half, c.y - half), d(c.x + half, c.y + half),
        e(c.x - half, c.y + half);
    drawing->drawSegment(a, b, kFrameHalfWidth, red);
    drawing->drawSegment(b, d, kFrameHalfWidth, red);
    drawing->drawSegment(d, e, kFrameHalfWidth, red);
    drawing->drawSegment(e, a, kFrameHalfWidth, red);
  }
}

void SelectLineScene::unSelect() {
  // A blink step left scheduled would draw the full line over the rest picture.
  unschedule(&SelectLineScene::blink);
  getLineLayer(2);
}

void SelectLineScene::select() {
  blinkStep = 0;
  getLineLayer(3);
  drawShapeSelect();
  schedule(&SelectLineScene::blink, kBlinkSeconds);
}

// Steps 0, 2 and 4 show the framed line, 1, 3 and 5 only the tabs. Step 6 draws the line unframed
// and ends the schedule, so that picture stays.
void SelectLineScene::blink(float /*dt*/) {
  const int s = blinkStep;
  if (s % 2 == 1) {
    getLineLayer(2);
  } else {
    getLineLayer(3);
    if (s <= kLastFramedStep) drawShapeSelect();
  }
  blinkStep += 1;
  if (s >= kLastBlinkStep) unschedule(&SelectLineScene::blink);
}
