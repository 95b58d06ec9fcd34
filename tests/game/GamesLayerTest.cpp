// The exit screen pushed over a plain screen: its catalogue, shuffle, table and buttons.
#include <gtest/gtest.h>

#include <set>

#include "engine/backend/SceneDump.h"
#include "engine/core/Seams.h"
#include "engine/scene/Label.h"
#include "game/app/GamesLayer.h"
#include "tests/game/ShellFixture.h"

namespace {

// Pushes the screen over the fixture's own plain one, then calls the table's data-source methods
// directly or taps through the director. The helpers turn entries and cells into plain lists of
// titles and tags, so a whole row or order can be compared at once.
class GamesLayerTest : public shelltest::ShellFixture {
 protected:
  // The frame after pushScene lets the director make the new scene the running one. The cast gives
  // null if some other screen is running, so the result also tells whether the push worked.
  GamesLayer* push() {
    director()->pushScene(GamesLayer::scene());
    frames(1);
    return dynamic_cast<GamesLayer*>(engine::runningScreen(*director()));
  }
  static std::vector<std::string> titles(const std::vector<engine::Ptr<gameItem>>& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry->title);
    return out;
  }
  // The titles are the original positions, "0", "1" and so on, so the order after a shuffle can be
  // read straight from them.
  static std::vector<engine::Ptr<gameItem>> listOf(size_t count) {
    std::vector<engine::Ptr<gameItem>> list;
    for (size_t n = 0; n < count; ++n) list.push_back(engine::make<gameItem>(std::to_string(n), "p", "i"));
    return list;
  }
  // The icon buttons a cell shows, by tag.
  static std::vector<int> iconTags(engine::Node* cell) {
    std::vector<int> tags;
    // Visits a node before its children and the children in order, so the tags come out in the
    // order the buttons were added. It is a std::function because the lambda has to call itself.
    std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
      if (auto* button = dynamic_cast<engine::MenuItemImage*>(node)) tags.push_back(button->getTag());
      for (const auto& child : node->getChildren()) walk(child.get());
    };
    walk(cell);
    return tags;
  }
};

TEST_F(GamesLayerTest, TwentyGamesMakeSevenCellsTheLastHoldingTwo) {
  GamesLayer* games = push();
  ASSERT_NE(games, nullptr);
  EXPECT_EQ(games->rows, 1);
  EXPECT_EQ(games->columns, 3);
  EXPECT_EQ(games->rowHeight, 250);
  EXPECT_EQ(games->columnWidth, 266);
  ASSERT_EQ(games->catalogue.size(), 20u);
  // The cell count is the catalogue size divided by three, cut down, plus one: 20 gives 6 + 1 = 7.
  // Each icon's tag is its index in the catalogue, 3 * cell + column, so the last cell holds 18
  // and 19.
  EXPECT_EQ(games->numberOfCellsInTableView(games->gamesTable), 7);
  EXPECT_EQ(games->cellSizeForTable(games->gamesTable), engine::Size(800, 250));
  for (ssize_t i = 0; i < 6; ++i)
    EXPECT_EQ(iconTags(games->tableCellAtIndex(games->gamesTable, i).get()),
              (std::vector<int>{static_cast<int>(3 * i), static_cast<int>(3 * i + 1), static_cast<int>(3 * i + 2)}));
  EXPECT_EQ(iconTags(games->tableCellAtIndex(games->gamesTable, 6).get()), (std::vector<int>{18, 19}));

  // A count that is a multiple of three leaves the last cell empty.
  games->catalogue.resize(18);
  // Here 18 / 3 + 1 is still 7, so the table asks for a cell with no entries behind it. Building
  // it must stop at the end of the catalogue instead of reading past it.
  EXPECT_EQ(games->numberOfCellsInTableView(games->gamesTable), 7);
  EXPECT_TRUE(iconTags(games->tableCellAtIndex(games->gamesTable, 6).get()).empty());
}

TEST_F(GamesLayerTest, CellsShowEachGamesBaseIconAndTitleInTheirColumn) {
  GamesLayer* games = push();
  auto cell = games->tableCellAtIndex(games->gamesTable, 2);
  ASSERT_EQ(cell->getChildrenCount(), 1u);
  auto* panel = dynamic_cast<GraphicsBase*>(cell->getChildren()[0].get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->getLocalZOrder(), 1);
  EXPECT_EQ(panel->getContentSize(), engine::Size(800, 250));
  // Column centres are half a column plus whole columns of 266: 133, 399 and 665. Cell 2 starts at
  // entry 2 * 3 = 6.
  const float centres[] = {133, 399, 665};
  for (int j = 0; j < 3; ++j) {
    const gameItem& entry = *games->catalogue[static_cast<size_t>(6 + j)];
    engine::MenuItemImage* icon = buttonWithImage(panel, entry.iconPath);
    ASSERT_NE(icon, nullptr) << entry.iconPath;
    EXPECT_EQ(icon->getTag(), 6 + j);
    EXPECT_FLOAT_EQ(icon->getScale(), 1.6f);
    // The left edge is given 36 before the column's centre, and imagePosition turns that corner
    // into a node position using the icon's own size, so replacing the artwork changes the
    // expected place as well.
    EXPECT_EQ(icon->getPosition(), panel->imagePosition(centres[j] - 36, 22, icon->getContentSize()));
    auto* title = dynamic_cast<engine::Label*>(labelWithText(panel, entry.title));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getPosition(), panel->labelPosition(centres[j], 175));
    EXPECT_EQ(title->getTextColor(), engine::Color4B(255, 255, 255, 255));
  }
}

TEST_F(GamesLayerTest, EveryTitleStaysOnItsTileShrinkingOnlyWhenTooLong) {
  GamesLayer* games = push();
  for (ssize_t i = 0; i < games->numberOfCellsInTableView(games->gamesTable); ++i) {
    auto cell = games->tableCellAtIndex(games->gamesTable, i);
    ASSERT_EQ(cell->getChildrenCount(), 1u);
    auto* panel = cell->getChildren()[0].get();
    for (const auto& child : panel->getChildren()) {
      auto* title = dynamic_cast<engine::Label*>(child.get());
      if (!title) continue;
      // A label at the full size, 26 * 1.1 = 28.6, measures how wide the title would be unshrunk.
      // Titles that fit must keep exactly that size, and only the wider ones may be smaller.
      auto full = engine::Label::createWithTTF(title->getString(), title->getFontName(), 26 * 1.1f);
      EXPECT_LE(title->getContentSize().width, GamesLayer::kTitleWidth) << title->getString();
      if (full->getContentSize().width <= GamesLayer::kTitleWidth)
        EXPECT_FLOAT_EQ(title->getFontSize(), 26 * 1.1f) << title->getString();
      else
        EXPECT_LT(title->getFontSize(), 26 * 1.1f) << title->getString();
    }
  }
}

TEST_F(GamesLayerTest, TheShuffleNeverLeavesTheLastEntryLastAndKeepsEveryEntry) {
  const auto original = titles(GamesLayer::makeCatalogue());
  ASSERT_EQ(original.size(), 20u);
  // The titles must be distinct, or comparing the last title before and after a shuffle would not
  // identify the entry.
  EXPECT_EQ(std::set<std::string>(original.begin(), original.end()).size(), 20u);
  // An even shuffle would leave the last of 20 entries in place about once in 20 tries, so 200
  // seeds would expose it. Comparing multisets catches an entry that was lost or copied while
  // swapping.
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    engine::seedRandom(seed);
    auto list = GamesLayer::makeCatalogue();
    GamesLayer::shuffle(list);
    const auto shuffled = titles(list);
    EXPECT_NE(shuffled.back(), original.back()) << seed;
    EXPECT_EQ(std::multiset<std::string>(shuffled.begin(), shuffled.end()),
              std::multiset<std::string>(original.begin(), original.end()));
  }
  // Lists of 0 and 1 have nothing to swap and must come back the same size. With two entries the
  // rule leaves a single outcome, the swap, so "1" has to come first.
  for (size_t count : {0u, 1u, 2u}) {
    auto list = listOf(count);
    GamesLayer::shuffle(list);
    EXPECT_EQ(list.size(), count);
    if (count == 2) {
      EXPECT_EQ(list[0]->title, "1");
    }
  }
}

TEST_F(GamesLayerTest, TheListScrollsUnderTheFinger) {
  GamesLayer* games = push();
  engine::TableView* table = games->gamesTable;
  const engine::Rect view = screenRect(table);
  // The view is 950 high and cells are 250, so about four fit. The seventh starts out of sight,
  // and cellAtIndex gives null for it.
  EXPECT_FLOAT_EQ(view.getMinY(), 1280 - 130 - 950);
  EXPECT_FLOAT_EQ(view.getMaxY(), 1280 - 130);
  EXPECT_NE(table->cellAtIndex(0), nullptr);
  EXPECT_EQ(table->cellAtIndex(6), nullptr);

  auto* input = director()->getEventDispatcher();
  // Seven cells take 1750, which is 800 more than the view. The finger travels 30 * 30 = 900,
  // enough to reach the end. It moves in small steps with a frame between them, so the list
  // follows a drag and does not see one jump.
  for (int step = 0; step <= 30; ++step) {
    input->touchMoved(engine::Vec2(400, 300 + step * 30.0f));
    // The first move puts the pointer at the starting point, and the press then happens there.
    if (step == 0) input->touchBegan(engine::Vec2(400, 300));
    frames(1);
  }
  input->touchEnded(engine::Vec2(400, 1200));
  // Gives the list time to come to rest after the release before the visible cells are checked.
  frames(120);
  EXPECT_NE(table->cellAtIndex(6), nullptr);  // the last cell came into view
  EXPECT_EQ(table->cellAtIndex(0), nullptr);
}

TEST_F(GamesLayerTest, CancelReturnsToTheScreenBeneathExitEndsBackDoesNothing) {
  GamesLayer* games = push();
  ASSERT_EQ(director()->getSceneCount(), 2u);
  // The Back key must leave this screen running; only its own Cancel button goes back.
  games->onKeyReleased(engine::KeyCode::Back, nullptr);
  frames(1);
  EXPECT_EQ(engine::runningScreen(*director()), games);

  // An icon tap stays on the screen.
  const engine::Rect iconRect = screenRect(buttonWithImage(games, games->catalogue[0]->iconPath));
  tap(iconRect.getMidX(), iconRect.getMidY());
  frames(1);
  EXPECT_EQ(engine::runningScreen(*director()), games);
  EXPECT_EQ(playedEffects(), std::vector<std::string>{"sfx/menu_option.mp3"});  // "positive" plays the click

  tap(27 + 75, 15 + 35);  // Cancel
  frames(1);
  EXPECT_EQ(engine::runningScreen(*director()), owner_.get());
  EXPECT_FALSE(director()->isEnding());

  // Cancel has removed the first exit screen, so Exit needs a newly pushed one. The earlier
  // pointer is not used past that point.
  push();
  tap(623 + 75, 15 + 35);  // Exit
  EXPECT_TRUE(director()->isEnding());
}

}  // namespace
