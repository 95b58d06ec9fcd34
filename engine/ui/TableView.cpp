/*
 * Shows a long list while keeping nodes in the container only for cells that the view touches.
 * reloadData() sums the cell heights into positions_, which the other methods search, and sets the
 * offset. When the offset changes, offsetChanged() runs updateCells(), which recycles the cells
 * that left and has showCell() fetch those that came in. shown_ stays ordered by index, and queue_
 * holds cells for reuse. Touches become cell indices through the same positions_.
 */
#include "engine/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

// --- cell -------------------------------------------------------------------

Ptr<TableViewCell> TableViewCell::create() { return createNode<TableViewCell>(); }

bool TableViewCell::init() {
  setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  return true;
}

void TableViewCell::describe(JsonWriter& out) const {
  out.Key("idx");
  out.Int64(idx_);
}

// A table whose cells share one size needs to override only cellSizeForTable().
Size TableViewDataSource::tableCellSizeForIndex(TableView* table, ssize_t) { return cellSizeForTable(table); }

// --- table ------------------------------------------------------------------

Ptr<TableView> TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
  auto table = make<TableView>();
  if (!table->init(dataSource, viewSize)) return nullptr;
  return table;
}

bool TableView::init(TableViewDataSource* dataSource, const Size& viewSize) {
  if (!ScrollView::init(viewSize)) return false;
  dataSource_ = dataSource;
  ScrollView::setDirection(Direction::VERTICAL);
  return true;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
  tableDelegate_ = delegate;
  ScrollView::setDelegate(delegate);
}

void TableView::setDirection(Direction direction) {
  if (direction != Direction::VERTICAL && direction != Direction::NONE) {
    logMessage(LogLevel::Warn, "engine", "TableView scrolls vertically only; direction kept");
    return;
  }
  ScrollView::setDirection(direction);
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
  if (fillOrder_ == order) return;
  fillOrder_ = order;
  if (loaded_) reloadData();
}

void TableView::reloadData() {
  Ptr<TableView> keep(this);
  // Recycling comes first, while the cells still carry their old indices for the delegate, and so
  // that the data source finds them in the queue when it is asked for cells again.
  for (auto& cell : shown_) recycle(cell);
  shown_.clear();
  highlighted_.reset();
  pressedIndex_ = TableViewCell::INVALID_INDEX;
  reportedBadCell_ = false;

  const Size view = getViewSize();
  const double oldTotal = positions_.back();
  // Taken before positions_ is rebuilt, since it needs the old total. With a view of 400, an
  // offset of -500 and a total of 1000 the gap is -100: the content's top lies 100 above the view.
  // If the new total is 1500, the top-down offset becomes 400 + 100 - 1500 = -1000, which again
  // hides 100.
  const double topGap = view.height - (getContentOffset().y + oldTotal);

  ssize_t count = dataSource_ ? dataSource_->numberOfCellsInTableView(this) : 0;
  if (count < 0) count = 0;
  if (count > kMaxCells) {
    logf(LogLevel::Warn, "engine", "TableView: %zd cells asked for, showing the first %zd", count, kMaxCells);
    count = kMaxCells;
  }
  count_ = count;
  positions_.assign(static_cast<size_t>(count_) + 1, 0.0);
  for (ssize_t i = 0; i < count_; ++i) {
    const float h = dataSource_->tableCellSizeForIndex(this, i).height;
    // A negative, infinite or NaN height counts as 0, so positions_ never decreases, as the binary
    // searches require. Heights 100, 50 and 70 give 0, 100, 150, 220.
    positions_[static_cast<size_t>(i) + 1] = positions_[static_cast<size_t>(i)] + (std::isfinite(h) && h > 0 ? h : 0.0);
  }
  const double total = positions_.back();
  setContainerSize(Size(view.width, static_cast<float>(total)));

  Vec2 offset;
  if (!loaded_) {
    offset = fillOrder_ == VerticalFillOrder::TOP_DOWN ? getMinContainerOffset() : getMaxContainerOffset();
  } else if (fillOrder_ == VerticalFillOrder::TOP_DOWN) {
    offset = Vec2(0, static_cast<float>(view.height - topGap - total));
  } else {
    offset = getContentOffset();
  }
  const Vec2 lo = getMinContainerOffset(), hi = getMaxContainerOffset();
  offset = Vec2(std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y));
  // Must precede setting the offset: updateCells() returns at once while this is false.
  loaded_ = true;
  setContentOffset(offset, false);
}

// Hands out the cell queued last, whereas recycle() discards the one queued first when the queue
// is full.
Ptr<TableViewCell> TableView::dequeueCell() {
  if (queue_.empty()) return nullptr;
  Ptr<TableViewCell> cell = std::move(queue_.back());
  queue_.pop_back();
  return cell;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
  if (shown_.empty() || idx < shown_.front()->getIdx() || idx > shown_.back()->getIdx()) return nullptr;
  // Shown cells are few and ordered; a missing slot (a null from the data source) leaves a gap.
  auto it = std::lower_bound(shown_.begin(), shown_.end(), idx,
                             [](const Ptr<TableViewCell>& c, ssize_t i) { return c->getIdx() < i; });
  return it != shown_.end() && (*it)->getIdx() == idx ? it->get() : nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx) {
  if (idx < 0 || idx >= count_ || updating_) return;
  auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Ptr<TableViewCell>& c) { return c->getIdx() == idx; });
  if (it == shown_.end()) return;
  // The old cell is queued before showCell() asks for a new one, so the data source can take the
  // same cell back.
  Ptr<TableViewCell> old = *it;
  shown_.erase(it);
  recycle(old);
  updating_ = true;
  showCell(idx, false);
  updating_ = false;
  // showCell() appended the cell at the back, but cellAtIndex() and updateCells() rely on
  // ascending indices.
  std::sort(shown_.begin(), shown_.end(),
            [](const Ptr<TableViewCell>& a, const Ptr<TableViewCell>& b) { return a->getIdx() < b->getIdx(); });
}

Rect TableView::cellRect(ssize_t idx) const {
  if (idx < 0 || idx >= count_) return Rect::ZERO;
  const double start = positions_[static_cast<size_t>(idx)], end = positions_[static_cast<size_t>(idx) + 1];
  // Container y grows upwards while top-down positions grow downwards. With three cells of 100,
  // cell 0 lies at y = 300 - 100 = 200 top-down and at y = 0 bottom-up.
  const double y = fillOrder_ == VerticalFillOrder::TOP_DOWN ? positions_.back() - end : start;
  return Rect(0, static_cast<float>(y), getViewSize().width, static_cast<float>(end - start));
}

double TableView::distanceFromStart(double containerY) const {
  return fillOrder_ == VerticalFillOrder::TOP_DOWN ? positions_.back() - containerY : containerY;
}

void TableView::offsetChanged() {
  if (updating_) {
    updateAgain_ = true;
    return;
  }
  Ptr<TableView> keep(this);
  updating_ = true;
  // An offset change made while updateCells() runs, say by the data source, only sets
  // updateAgain_. The loop then makes another pass with the new offset, so shown_ is not altered
  // by a nested pass halfway through this one.
  do {
    updateAgain_ = false;
    updateCells();
  } while (updateAgain_);
  updating_ = false;
}

void TableView::updateCells() {
  if (!loaded_) return;
  // The view's span in container coordinates, as distances from the leading edge.
  const double bottom = -static_cast<double>(getContentOffset().y);
  const double top = bottom + getViewSize().height;
  double from = distanceFromStart(top), to = distanceFromStart(bottom);
  if (from > to) std::swap(from, to);

  // The range 0 to -1 means that nothing is in view, and the loops below then recycle every shown
  // cell. For a view of 400, a total of 1000, cells of 100 and a top-down offset of -600, the span
  // is 0 to 400 and the searches give cells 0 to 3; cell 4 only touches the edge and is left out.
  ssize_t first = 0, last = -1;
  if (count_ > 0 && to > 0 && from < positions_.back()) {
    // First cell whose far edge lies beyond `from`, last whose near edge lies before `to`.
    first = std::upper_bound(positions_.begin() + 1, positions_.end(), from) - (positions_.begin() + 1);
    last = (std::lower_bound(positions_.begin(), positions_.end() - 1, to) - positions_.begin()) - 1;
    first = std::clamp<ssize_t>(first, 0, count_ - 1);
    last = std::clamp<ssize_t>(last, -1, count_ - 1);
  }

  while (!shown_.empty() && (shown_.front()->getIdx() < first || shown_.front()->getIdx() > last)) {
    // A copy, because recycle() takes a reference and pop_front() destroys the element.
    Ptr<TableViewCell> cell = shown_.front();
    shown_.pop_front();
    recycle(cell);
  }
  while (!shown_.empty() && shown_.back()->getIdx() > last) {
    Ptr<TableViewCell> cell = shown_.back();
    shown_.pop_back();
    recycle(cell);
  }
  if (first > last) return;
  if (shown_.empty()) {
    for (ssize_t i = first; i <= last; ++i) showCell(i, false);
    return;
  }
  // By now the cells that left are in the queue, ready for reuse. Only the two ends are extended:
  // with 3 to 6 shown and 1 to 8 wanted, 2 and 1 go to the front, then 7 and 8 to the back, which
  // keeps shown_ ordered. A gap between the ends is not asked for again here.
  const ssize_t front = shown_.front()->getIdx(), back = shown_.back()->getIdx();
  for (ssize_t i = front - 1; i >= first; --i) showCell(i, true);
  for (ssize_t i = back + 1; i <= last; ++i) showCell(i, false);
}

void TableView::showCell(ssize_t idx, bool atFront) {
  if (!dataSource_) return;
  Ptr<TableViewCell> cell = dataSource_->tableCellAtIndex(this, idx);
  // A cell that still has a parent is on display somewhere, so it is refused instead of being
  // added a second time. The error is logged once per reload, not at each scroll step.
  if (!cell || cell->getParent()) {
    if (!reportedBadCell_) {
      logf(LogLevel::Error, "engine", "TableView: the data source gave %s for cell %zd; the slot stays empty",
           cell ? "a cell that is already in use" : "no cell", idx);
      reportedBadCell_ = true;
    }
    return;
  }
  cell->setIdx(idx);
  const Rect slot = cellRect(idx);
  cell->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  cell->setPosition(slot.origin);
  cell->setContentSize(slot.size);
  getContainer()->addChild(cell);
  if (atFront) {
    shown_.push_front(std::move(cell));
  } else {
    shown_.push_back(std::move(cell));
  }
}

void TableView::recycle(const Ptr<TableViewCell>& cell) {
  // The delegate is told before removal and reset(), while the cell still has its index and
  // parent.
  if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell.get());
  if (highlighted_ == cell) highlighted_.reset();
  cell->removeFromParentAndCleanup(true);
  cell->reset();
  // A data source that builds a new cell every time never takes them back; keep the queue short.
  if (queue_.size() >= kMaxQueuedCells) queue_.erase(queue_.begin());
  queue_.push_back(cell);
}

ssize_t TableView::cellIndexAt(Vec2 worldLocation) const {
  if (count_ == 0) return TableViewCell::INVALID_INDEX;
  const double d = distanceFromStart(getContainer()->convertToNodeSpace(worldLocation).y);
  if (d < 0 || d >= positions_.back()) return TableViewCell::INVALID_INDEX;
  // A shared edge belongs to the later cell: with cells of 100, d = 100 gives cell 1. Cells of
  // height 0 are skipped, as upper_bound passes over equal positions.
  const ssize_t idx = (std::upper_bound(positions_.begin(), positions_.end(), d) - positions_.begin()) - 1;
  return std::clamp<ssize_t>(idx, 0, count_ - 1);
}

void TableView::touchPressed(Vec2 location) {
  pressedIndex_ = cellIndexAt(location);
  TableViewCell* cell = cellAtIndex(pressedIndex_);
  if (!cell) return;
  highlighted_ = Ptr<TableViewCell>(cell);
  if (tableDelegate_) tableDelegate_->tableCellHighlight(this, cell);
}

void TableView::touchReleased() {
  if (!highlighted_) return;
  // highlighted_ is emptied before the delegate is called, so one highlight is not reported as
  // ended twice.
  Ptr<TableViewCell> cell = std::move(highlighted_);
  highlighted_.reset();
  if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell.get());
}

void TableView::tapped(Vec2 location) {
  const ssize_t idx = cellIndexAt(location);
  // The pressed index is cleared even when the tap is rejected, so it cannot match a later tap.
  const ssize_t pressed = std::exchange(pressedIndex_, TableViewCell::INVALID_INDEX);
  if (idx == TableViewCell::INVALID_INDEX || idx != pressed) return;
  TableViewCell* cell = cellAtIndex(idx);
  if (cell && tableDelegate_) {
    Ptr<TableView> keep(this);
    tableDelegate_->tableCellTouched(this, cell);
  }
}

void TableView::describe(JsonWriter& out) const {
  ScrollView::describe(out);
  out.Key("cells");
  out.Int64(count_);
}

}  // namespace engine
