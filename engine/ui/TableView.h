#pragma once
// A vertical scrolling list of cells. A data source tells how many cells
// there are, how tall each is and builds the cell for an index; the table
// asks only for the cells that are at least partly inside the view, and a
// cell that scrolls out is put in a queue from which the data source takes
// it back (dequeueCell) for the next index instead of building a new one.
// Moving the content costs two binary searches over the cell positions plus
// the cells that come in or go out, whatever the number of cells.
//
// Cells are filled from the top by default: cell 0 at the top of the
// content. The content offset is the container's position (see ScrollView):
// with offset (0, 0) the last cell (top-down) rests on the view's bottom
// edge, and at (0, −k × h) for cells of height h the cell at the bottom of
// the view is cell count − 1 − k.
//
// A delegate hears of every scroll step, of a tap on a cell (a touch that
// began and ended on the same cell without becoming a scroll), of the
// pressed cell's highlight and of cells about to be recycled.
#include <sys/types.h>

#include <deque>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

class TableView;

class TableViewCell : public Node {
 public:
  static constexpr ssize_t INVALID_INDEX = -1;
  static Ptr<TableViewCell> create();
  bool init() override;

  // The index the cell shows, INVALID_INDEX while it waits in the queue.
  ssize_t getIdx() const { return idx_; }
  void setIdx(ssize_t idx) { idx_ = idx; }
  // Called when the cell goes to the queue.
  virtual void reset() { idx_ = INVALID_INDEX; }
  void describe(JsonWriter& out) const override;

 private:
  ssize_t idx_ = INVALID_INDEX;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  // The size of one cell; by default every cell has cellSizeForTable's size.
  virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx);
  virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
  // The cell to show at idx: one from table->dequeueCell() or a new one.
  virtual Ptr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t idx) = 0;
  virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual void tableCellTouched(TableView* /*table*/, TableViewCell* /*cell*/) {}
  virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
  virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
  virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

class TableView : public ScrollView {
 public:
  enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };
  // More cells than this are cut (logged): the table keeps one position per cell.
  static constexpr ssize_t kMaxCells = 1 << 22;
  static constexpr size_t kMaxQueuedCells = 32;

  // The data source is not owned and must outlive the table or be cleared.
  static Ptr<TableView> create(TableViewDataSource* dataSource, const Size& viewSize);
  bool init() override { return init(nullptr, Size::ZERO); }
  bool init(TableViewDataSource* dataSource, const Size& viewSize);

  void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
  TableViewDataSource* getDataSource() const { return dataSource_; }
  // Not owned; also receives the scroll steps.
  void setDelegate(TableViewDelegate* delegate);
  TableViewDelegate* getDelegate() const { return tableDelegate_; }
  // The table scrolls vertically only; NONE keeps it still under the finger.
  void setDirection(Direction direction) override;
  void setVerticalFillOrder(VerticalFillOrder order);
  VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

  // Asks the data source again for everything. The first load shows the
  // first cell at the top; later loads keep the top of the view on the same
  // distance from the content's top, inside the new content.
  void reloadData();
  // A cell from the queue (reset), or null when the queue is empty.
  Ptr<TableViewCell> dequeueCell();
  // The shown cell for idx, or null when it is not on screen.
  TableViewCell* cellAtIndex(ssize_t idx) const;
  // Asks the data source for the cell at idx again if it is shown.
  void updateCellAtIndex(ssize_t idx);

  ssize_t numberOfCells() const { return count_; }
  size_t shownCellCount() const { return shown_.size(); }
  size_t queuedCellCount() const { return queue_.size(); }
  // Where cell idx lies in the container (empty for an index out of range).
  Rect cellRect(ssize_t idx) const;

  void describe(JsonWriter& out) const override;

 protected:
  void offsetChanged() override;
  void touchPressed(Vec2 location) override;
  void touchReleased() override;
  void tapped(Vec2 location) override;

 private:
  void updateCells();
  void showCell(ssize_t idx, bool atFront);
  void recycle(const Ptr<TableViewCell>& cell);
  ssize_t cellIndexAt(Vec2 worldLocation) const;
  // Distance from the content's leading edge (top when top-down) to a container y.
  double distanceFromStart(double containerY) const;

  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* tableDelegate_ = nullptr;
  VerticalFillOrder fillOrder_ = VerticalFillOrder::TOP_DOWN;
  ssize_t count_ = 0;
  // positions_[i]: distance from the leading edge to cell i; positions_[count_] = total.
  std::vector<double> positions_{0.0};
  std::deque<Ptr<TableViewCell>> shown_;  // ordered by index
  std::vector<Ptr<TableViewCell>> queue_;
  bool loaded_ = false;
  bool updating_ = false, updateAgain_ = false;
  bool reportedBadCell_ = false;
  ssize_t pressedIndex_ = TableViewCell::INVALID_INDEX;
  Ptr<TableViewCell> highlighted_;
};

}  // namespace engine
