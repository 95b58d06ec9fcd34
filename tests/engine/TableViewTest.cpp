#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "EngineFixture.h"
#include "HeadlessFrame.h"
#include "engine/scene/Layer.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Menu.h"
#include "engine/ui/TableView.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

constexpr float kCellHeight = 60;
constexpr Size kView{300, 300};  // exactly five cells
constexpr Vec2 kTablePosition{100, 200};

// A list of `count` cells of 60 units; every cell has a full-size coloured
// rectangle 800 units wide, far wider than the view, to show the clipping.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(ssize_t count) : count(count) {}
  ssize_t numberOfCellsInTableView(TableView*) override { return count; }
  Size cellSizeForTable(TableView*) override { return {kView.width, kCellHeight}; }
  Ptr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t idx) override {
    ++asked;
    Ptr<TableViewCell> cell = table->dequeueCell();
    if (!cell) {
      cell = TableViewCell::create();
      auto fill = LayerColor::create(Color4B(0, 200, 0, 255), 800, kCellHeight);
      fill->setPosition(-250, 0);
      cell->addChild(fill);
      ++built;
    }
    if (withButtons) addButton(*cell, idx);
    return cell;
  }
  void addButton(TableViewCell& cell, ssize_t idx) {
    cell.removeChildByTag(kButtonMenu);
    auto item = MenuItemImage::create("test/cell-button.png", "", [this, idx](Ref*) { pressed.push_back(idx); });
    item->setPosition(150, kCellHeight / 2);
    auto menu = Menu::create(item);
    menu->setPosition(0, 0);
    cell.addChild(menu, 1, kButtonMenu);
  }
  void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
  void scrollViewDidScroll(ScrollView* view) override { offsets.push_back(view->getContentOffset().y); }

  static constexpr int kButtonMenu = 77;
  ssize_t count;
  bool withButtons = false;
  int asked = 0, built = 0;
  std::vector<ssize_t> touched, pressed;
  std::vector<float> offsets;
};

class Table : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    TextureCache::getInstance()->addTexture(
        "test/cell-button.png",
        Texture2D::createWithPixels(100, 40, std::vector<uint32_t>(4000, 0xffff0000u), "test/cell-button.png"));
  }
  TableView* addTable(Rows& rows) {
    auto table = TableView::create(&rows, kView);
    table->setDelegate(&rows);
    table->setPosition(kTablePosition);
    scene()->addChild(table);
    table->reloadData();
    return table.get();
  }
  // The indices of the shown cells, top to bottom on screen, each checked to
  // sit in its slot: cell i's top edge is i cells below the content's top.
  static std::vector<ssize_t> shownTopDown(TableView& table) {
    std::vector<std::pair<float, ssize_t>> byTop;
    for (const auto& child : table.getContainer()->getChildren()) {
      auto* cell = dynamic_cast<TableViewCell*>(child.get());
      if (!cell) continue;
      const float top = cell->getPositionY() + kCellHeight;
      EXPECT_FLOAT_EQ(table.getContainerSize().height - top, kCellHeight * static_cast<float>(cell->getIdx()));
      byTop.emplace_back(-top, cell->getIdx());
    }
    std::sort(byTop.begin(), byTop.end());
    std::vector<ssize_t> order;
    for (auto& [top, idx] : byTop) order.push_back(idx);
    return order;
  }
  // The cells that should be visible at the table's offset: those overlapping the view.
  static std::vector<ssize_t> expectedVisible(TableView& table) {
    const double total = table.getContainerSize().height;
    const double bottom = -table.getContentOffset().y, top = bottom + kView.height;
    std::vector<ssize_t> visible;
    for (ssize_t i = 0; i < table.numberOfCells(); ++i) {
      const double cellTop = total - kCellHeight * static_cast<double>(i), cellBottom = cellTop - kCellHeight;
      if (cellTop > bottom && cellBottom < top) visible.push_back(i);
    }
    return visible;
  }
  EventDispatcher* input() { return director()->getEventDispatcher(); }
  // A point inside the view, `fromTop` units below its top edge.
  static Vec2 inView(float fromTop) { return {kTablePosition.x + 150, kTablePosition.y + kView.height - fromTop}; }
};

TEST_F(Table, FillsFromTheTopAndReusesCellsWhileScrolling) {
  struct Case {
    const char* name;
    ssize_t count;
    std::vector<ssize_t> firstScreen;
  };
  const Case cases[] = {
      {"empty", 0, {}},
      {"one cell", 1, {0}},
      {"exactly a screenful", 5, {0, 1, 2, 3, 4}},
      {"many cells", 1000, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows(c.count);
    TableView* table = addTable(rows);
    EXPECT_EQ(shownTopDown(*table), c.firstScreen);
    if (c.count > 0) {
      // Cell 0's top edge is the view's top edge.
      TableViewCell* first = table->cellAtIndex(0);
      ASSERT_NE(first, nullptr);
      EXPECT_FLOAT_EQ(first->convertToWorldSpace(Vec2(0, kCellHeight)).y, kTablePosition.y + kView.height);
    }
    // Scroll through the whole content by uneven steps, checking the shown set each time.
    const float from = table->getMinContainerOffset().y, to = table->getMaxContainerOffset().y;
    for (float y = from; y <= to + 1; y += 7.5f) {
      table->setContentOffset(Vec2(0, y));
      ASSERT_EQ(shownTopDown(*table), expectedVisible(*table)) << "offset " << y;
    }
    // Never more cells built than fit on screen at once (five, six when cut at both edges).
    EXPECT_LE(rows.built, 6);
    EXPECT_LE(table->shownCellCount() + table->queuedCellCount(), 6u);
    scene()->removeAllChildren();
  }
}

TEST_F(Table, OffsetsFollowTheContainerConvention) {
  // With offset (0, −k·h) the cell at the view's bottom is count − 1 − k.
  Rows rows(40);
  TableView* table = addTable(rows);
  table->setViewSize(Size(kView.width, kCellHeight));
  for (int k : {0, 1, 7, 39}) {
    table->setContentOffset(Vec2(0, -kCellHeight * static_cast<float>(k)));
    ASSERT_EQ(table->shownCellCount(), 1u) << k;
    EXPECT_EQ(shownTopDown(*table).front(), 39 - k);
  }
}

TEST_F(Table, BadInputNeverCrashes) {
  struct Weird : Rows {
    Weird() : Rows(-3) {}
    Size tableCellSizeForIndex(TableView*, ssize_t idx) override {
      return {10, idx % 3 == 0 ? -5.f : idx % 3 == 1 ? std::numeric_limits<float>::quiet_NaN() : 20.f};
    }
    Ptr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t idx) override {
      if (idx % 2 == 0) return nullptr;
      return Rows::tableCellAtIndex(table, idx);
    }
  };
  Weird rows;
  TableView* table = addTable(rows);
  EXPECT_EQ(table->numberOfCells(), 0);
  rows.count = 50;
  table->reloadData();
  EXPECT_EQ(table->numberOfCells(), 50);
  // Only every third size (20) is usable; negative and NaN sizes count as 0.
  EXPECT_FLOAT_EQ(table->getContainerSize().height, 16 * 20.f);
  for (float y : {1e9f, -1e9f, 0.f, -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    table->setContentOffset(Vec2(0, y));
    table->setContentOffset(Vec2(0, y), true);
    frames(20);
  }
  EXPECT_EQ(table->cellAtIndex(-5), nullptr);
  EXPECT_EQ(table->cellAtIndex(1 << 30), nullptr);
  table->updateCellAtIndex(-1);
  table->updateCellAtIndex(1 << 30);
  EXPECT_EQ(table->cellRect(-1), Rect::ZERO);
  // No data source at all.
  auto orphan = TableView::create(nullptr, kView);
  scene()->addChild(orphan);
  orphan->reloadData();
  orphan->setContentOffset(Vec2(0, -100));
  EXPECT_EQ(orphan->shownCellCount(), 0u);
}

TEST_F(Table, TheSameCellTwiceLeavesTheSecondSlotEmpty) {
  struct Stubborn : Rows {
    Stubborn() : Rows(10) {}
    Ptr<TableViewCell> tableCellAtIndex(TableView*, ssize_t) override {
      if (!only) only = TableViewCell::create();
      return only;
    }
    Ptr<TableViewCell> only;
  };
  Stubborn rows;
  TableView* table = addTable(rows);
  EXPECT_EQ(table->shownCellCount(), 1u);
  table->setContentOffset(Vec2(0, table->getContentOffset().y + 100));
  EXPECT_LE(table->shownCellCount(), 1u);
}

TEST_F(Table, HugeCountsAreCut) {
  Rows rows(std::numeric_limits<ssize_t>::max());
  TableView* table = addTable(rows);
  EXPECT_EQ(table->numberOfCells(), TableView::kMaxCells);
  // Offsets are floats: this far down they are only exact to a few units, so
  // the first screen may cut a sixth cell.
  EXPECT_GE(table->shownCellCount(), 5u);
  EXPECT_LE(table->shownCellCount(), 6u);
  EXPECT_NE(table->cellAtIndex(0), nullptr);
}

TEST_F(Table, ReloadKeepsTheTopOfTheViewAndFitsShorterContent) {
  Rows rows(100);
  TableView* table = addTable(rows);
  table->setContentOffset(Vec2(0, table->getMinContainerOffset().y + 10 * kCellHeight));
  ASSERT_EQ(shownTopDown(*table).front(), 10);
  rows.count = 200;
  table->reloadData();
  EXPECT_EQ(shownTopDown(*table).front(), 10);
  rows.count = 3;
  table->reloadData();
  EXPECT_EQ(shownTopDown(*table), (std::vector<ssize_t>{0, 1, 2}));
  EXPECT_FLOAT_EQ(table->getContentOffset().y, kView.height - 3 * kCellHeight);
}

TEST_F(Table, TapsAndScrollsAreToldApartByTheThreshold) {
  struct Case {
    const char* name;
    std::vector<float> moves;  // the finger's distance from the view's top; upwards scrolls into the list
    float up;
    bool tap;
    float scrolledAtLeast;
  };
  const Case cases[] = {
      {"still", {}, 250, true, 0},
      {"wobble within the threshold", {245, 255, 243}, 243, true, 0},
      {"just past the threshold",
       {250 - ScrollView::kScrollThreshold - 1},
       250 - ScrollView::kScrollThreshold - 1,
       false,
       0},
      {"long drag", {220, 180, 140}, 140, false, 50},
      {"ended on the next cell within the threshold", {}, 238, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows(100);
    TableView* table = addTable(rows);
    const float before = table->getContentOffset().y;
    input()->touchBegan(inView(250));  // on cell 4
    frames(1);
    for (float m : c.moves) {
      input()->touchMoved(inView(m));
      frames(1);
    }
    if (c.up != (c.moves.empty() ? 250 : c.moves.back())) input()->touchMoved(inView(c.up));
    input()->touchEnded(inView(c.up));
    if (c.tap) {
      EXPECT_EQ(rows.touched, std::vector<ssize_t>{4});
      EXPECT_EQ(table->getContentOffset().y, before);
    } else {
      EXPECT_TRUE(rows.touched.empty());
    }
    EXPECT_GE(table->getContentOffset().y, before + c.scrolledAtLeast);
    scene()->removeAllChildren();
  }
}

TEST_F(Table, ButtonsInCellsWorkForTapsButNotForDrags) {
  Rows rows(100);
  rows.withButtons = true;
  TableView* table = addTable(rows);
  // Cell 2's button, tapped.
  input()->touchBegan(inView(150));
  input()->touchEnded(inView(150));
  EXPECT_EQ(rows.pressed, std::vector<ssize_t>{2});
  // A drag that starts on a button scrolls and does not press it, even if it ends on it.
  rows.pressed.clear();
  const float before = table->getContentOffset().y;
  input()->touchBegan(inView(150));
  input()->touchMoved(inView(200));
  frames(1);
  input()->touchMoved(inView(150));
  input()->touchEnded(inView(150));
  EXPECT_TRUE(rows.pressed.empty());
  EXPECT_NE(table->getContentOffset().y, before);
  // A touch above the view, where cell 0's hidden part lies after a small scroll, presses nothing.
  frames(60);
  table->setContentOffset(Vec2(0, table->getMinContainerOffset().y + 40));
  input()->touchBegan(Vec2(kTablePosition.x + 150, kTablePosition.y + kView.height + 10));
  input()->touchEnded(Vec2(kTablePosition.x + 150, kTablePosition.y + kView.height + 10));
  EXPECT_TRUE(rows.pressed.empty());
  frames(1);
  // The next tap inside works again.
  input()->touchBegan(inView(150));
  input()->touchEnded(inView(150));
  EXPECT_EQ(rows.pressed.size(), 1u);
}

TEST_F(Table, FlingKeepsMovingThenBouncesBackInsideTheEnds) {
  Rows rows(100);
  TableView* table = addTable(rows);
  // A fast upward flick (content moves up: offset grows).
  input()->touchBegan(inView(250));
  for (float y = 230; y >= 50; y -= 30) {
    frames(1);
    input()->touchMoved(inView(y));
  }
  frames(1);
  input()->touchEnded(inView(50));
  const float released = table->getContentOffset().y;
  frames(2);
  EXPECT_GT(table->getContentOffset().y, released) << "inertia carries on after release";
  frames(600);
  EXPECT_FALSE(table->isMoving());
  const float rest = table->getContentOffset().y;
  EXPECT_GE(rest, table->getMinContainerOffset().y);
  EXPECT_LE(rest, table->getMaxContainerOffset().y);

  // Pulled down past the top and released slowly: springs back to the top exactly.
  table->setContentOffset(Vec2(0, table->getMinContainerOffset().y));
  input()->touchBegan(inView(20));
  for (float y = 40; y <= 200; y += 20) {
    input()->touchMoved(inView(y));
    frames(1);
  }
  frames(10);  // held still: no fling
  EXPECT_LT(table->getContentOffset().y, table->getMinContainerOffset().y - 50);
  input()->touchEnded(inView(200));
  frames(60);
  EXPECT_FLOAT_EQ(table->getContentOffset().y, table->getMinContainerOffset().y);
}

TEST_F(Table, TimedOffsetMovesAreStraightAndExact) {
  Rows rows(40);
  TableView* table = addTable(rows);
  table->setViewSize(Size(kView.width, kCellHeight));
  table->setTouchEnabled(false);
  table->setContentOffset(Vec2(0, 0));
  rows.offsets.clear();
  const float target = -kCellHeight * 27;
  table->setContentOffsetInDuration(Vec2(0, target), 1.25f);
  frames(80);
  ASSERT_GE(rows.offsets.size(), 75u);
  EXPECT_EQ(rows.offsets.back(), target);
  EXPECT_EQ(table->getContentOffset().y, target);
  // Constant speed: equal steps per frame (within float rounding), always downwards.
  const float step = target / 75.0f;
  for (size_t i = 1; i < rows.offsets.size(); ++i) {
    EXPECT_NEAR(rows.offsets[i] - rows.offsets[i - 1], step, 0.01f) << i;
  }
  ASSERT_EQ(table->shownCellCount(), 1u);
  EXPECT_EQ(shownTopDown(*table).front(), 39 - 27);
  // Touches are off: a drag changes nothing.
  input()->touchBegan(inView(10));
  input()->touchMoved(inView(50));
  input()->touchEnded(inView(50));
  EXPECT_EQ(table->getContentOffset().y, target);
}

TEST_F(Table, DrawsNothingOutsideTheView) {
  enginetest::HeadlessFrame frame;
  ASSERT_TRUE(frame.ok());
  Rows rows(100);
  TableView* table = addTable(rows);
  table->setContentOffset(Vec2(0, table->getContentOffset().y + 25));  // cells cut at both edges
  frame.draw(Color3B(10, 20, 30));
  const int left = static_cast<int>(kTablePosition.x), bottom = static_cast<int>(kTablePosition.y);
  const int right = left + static_cast<int>(kView.width), top = bottom + static_cast<int>(kView.height);
  constexpr uint32_t kClear = 0x0a141e, kCell = 0x00c800;
  for (int y = bottom - 20; y < top + 20; y += 3) {
    for (int x = 0; x < 800; x += 5) {
      const bool inside = x >= left && x < right && y >= bottom && y < top;
      ASSERT_EQ(frame.at(x, y), inside ? kCell : kClear) << x << "," << y;
    }
  }
}

}  // namespace

namespace {

using namespace engine;

TEST_F(Table, ATouchThatStopsAFlingIsNoTap) {
  Rows rows(100);
  rows.withButtons = true;
  TableView* table = addTable(rows);
  input()->touchBegan(inView(280));
  for (float y = 250; y >= 40; y -= 30) {
    frames(1);
    input()->touchMoved(inView(y));
  }
  frames(1);
  input()->touchEnded(inView(40));
  frames(3);
  ASSERT_TRUE(table->isMoving());
  // On a button and on a cell: the content stops, nothing is pressed or touched.
  input()->touchBegan(inView(150));
  EXPECT_FALSE(table->isMoving());
  frames(1);
  input()->touchEnded(inView(150));
  EXPECT_TRUE(rows.pressed.empty());
  EXPECT_TRUE(rows.touched.empty());
  // The next tap is a tap again.
  frames(1);
  // Rows aligned again so that the finger is on a button's centre.
  table->setContentOffset(Vec2(0, table->getMinContainerOffset().y + 3 * kCellHeight));
  input()->touchBegan(inView(150));
  input()->touchEnded(inView(150));
  EXPECT_EQ(rows.pressed.size(), 1u);
  EXPECT_EQ(rows.touched.size(), 1u);
}

}  // namespace

namespace {

using namespace engine;

TEST_F(Table, InAScaledParentTheContentFollowsTheFinger) {
  Rows rows(100);
  auto dialog = Node::create();
  dialog->setScale(2);
  scene()->addChild(dialog);
  auto table = TableView::create(&rows, kView);
  table->setPosition(10, 10);
  dialog->addChild(table);
  table->reloadData();
  const float before = table->getContentOffset().y;
  // On screen the view spans y 20..620; move the finger up by 100 screen units after the threshold.
  input()->touchBegan(Vec2(200, 300));
  input()->touchMoved(Vec2(200, 340));
  const float started = table->getContentOffset().y;
  input()->touchMoved(Vec2(200, 440));
  EXPECT_GT(started, before);
  EXPECT_FLOAT_EQ(table->getContentOffset().y - started, 50) << "100 screen units are 50 of the view's own";
  input()->touchEnded(Vec2(200, 440));
}

}  // namespace
