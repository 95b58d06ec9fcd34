/*
 * Lays out one reel as a table of recycled picture cells and moves it from stop to stop. Moves
 * start in startMove and end in scrollViewDidScroll, which settles shownIndex and calls spinDone
 * on the machine. shownIndex depends on stopped: at rest it is the strip item in the window,
 * during a move it is one past the item that will land there. The strip must be filled before
 * cardScreenLayer runs, and spin, nudge and restOn do nothing until that has built the table.
 */
#include "game/slot/wheelLayer.h"

#include "engine/scene/Sprite.h"
#include "game/slot/ReelStrips.h"
#include "game/slot/gameScene.h"

ScreenHandle<gameScene> wheelLayer::gamescene;

namespace {

constexpr int kPictureTag = 1;

}  // namespace

bool wheelLayer::init() { return initBase(); }

bool wheelLayer::cardScreenLayer(int windowHeight, int cellWidthValue, int cellHeightValue) {
  if (strip.empty()) return false;
  if (!initBase(static_cast<float>(screenWidth), static_cast<float>(windowHeight))) return false;
  cellWidth = cellWidthValue;
  cellHeight = cellHeightValue;
  repeats = 4;
  spinTime = 0.5f;
  itemCount = static_cast<int32_t>(strip.size());
  table = engine::TableView::create(
      this, engine::Size(2.0f * static_cast<float>(cellWidth), static_cast<float>(windowHeight)));
  if (!table) return false;
  table->setDirection(engine::ScrollView::Direction::VERTICAL);
  table->setVerticalFillOrder(engine::TableView::VerticalFillOrder::TOP_DOWN);
  table->setTouchEnabled(false);
  table->setBounceable(false);
  table->setDelegate(this);
  table->setPosition(0, 0);
  addChild(table.get(), 0);
  table->reloadData();
  // At rest on a random cell k above the table's end: item itemCount - 1 - k.
  const int k = slot::drawStop(itemCount);
  stopped = true;
  table->setContentOffset(engine::Vec2(0, -static_cast<float>(cellHeight * k)));
  shownIndex = itemCount - 1 - k;
  return true;
}

int wheelLayer::restingIndex() const { return stopped ? shownIndex : slot::previousIndex(shownIndex, itemCount); }

// Lands on the item before shownIndex: with 10 items, 4 repeats and shownIndex 4 the offset is 4 -
// 30 = -26 cells, which puts cell 39 - 26 = 13, item 3, in the window.
float wheelLayer::targetOffset() const {
  return static_cast<float>(cellHeight * (shownIndex - (repeats - 1) * itemCount));
}

void wheelLayer::finishRunningMove() {
  if (stopped || !table) return;
  table->setContentOffset(engine::Vec2(0, targetOffset()));
}

void wheelLayer::startMove(float seconds) {
  // Cleared before the scroll starts, because scrollViewDidScroll ignores every step while stopped
  // is true.
  stopped = false;
  table->setContentOffsetInDuration(engine::Vec2(0, targetOffset()), seconds);
}

void wheelLayer::spin() {
  if (!table) return;
  finishRunningMove();
  const int stop = slot::drawStop(itemCount);
  // The jump to the table's end is made at rest, so it is no arrival.
  table->setContentOffset(engine::Vec2(0, 0));
  shownIndex = stop;
  startMove(spinTime);
}

// Keeps shownIndex as it is: after a landing at -26 cells it is 3, so the new target is -27, one
// cell further.
void wheelLayer::nudge() {
  if (!table) return;
  finishRunningMove();
  startMove(kNudgeSeconds);
}

void wheelLayer::restOn(int symbol) {
  if (!table) return;
  // The first match wins and is shown in the last repeat: item 3 of 10 rests at -6 cells, cell 33.
  // A symbol absent from the strip leaves the reel unchanged.
  for (int index = 0; index < itemCount; ++index) {
    if (strip[static_cast<size_t>(index)]->itemIndex != symbol) continue;
    stopped = true;
    shownIndex = index;
    table->setContentOffset(engine::Vec2(0, -static_cast<float>(cellHeight * (itemCount - 1 - index))));
    return;
  }
}

void wheelLayer::scrollViewDidScroll(engine::ScrollView* /*view*/) {
  // An arrival is the step that ends the move, which the table takes exactly
  // at its target; the steps on the way and the jumps made at rest are not.
  if (stopped || table->isMoving()) return;
  // Set before spinDone, which goes on only when it finds every reel stopped, this one included.
  stopped = true;
  shownIndex = slot::previousIndex(shownIndex, itemCount);
  if (gameScene* machine = gamescene) machine->spinDone();
}

engine::Size wheelLayer::cellSizeForTable(engine::TableView* /*view*/) {
  return engine::Size(static_cast<float>(cellWidth), static_cast<float>(cellHeight));
}

ssize_t wheelLayer::numberOfCellsInTableView(engine::TableView* /*view*/) {
  return static_cast<ssize_t>(repeats) * itemCount;
}

engine::Ptr<engine::TableViewCell> wheelLayer::tableCellAtIndex(engine::TableView* view, ssize_t idx) {
  const std::string& picture = strip[static_cast<size_t>(idx % itemCount)]->imageName;
  // A recycled cell still has its sprite, so only the picture is swapped.
  if (auto cell = view->dequeueCell()) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(cell->getChildByTag(kPictureTag))) {
      sprite->setTexture(picture);
      return cell;
    }
  }
  auto cell = engine::TableViewCell::create();
  auto sprite = engine::Sprite::create(picture);
  sprite->setPosition(static_cast<float>(cellWidth), static_cast<float>(cellHeight / 2));
  sprite->setScale(kPictureScale);
  cell->addChild(sprite.get(), 0, kPictureTag);
  return cell;
}
