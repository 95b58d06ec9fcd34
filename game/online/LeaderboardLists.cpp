// The list screens (Today, Week, Ahead Players, AllTime, Richest) and the
// rows of their table.
#include <cstdio>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/online/LeaderboardScene.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

namespace {

// The row width is also the table's width, and 365, the half of it, places the table and its
// header around the middle of the screen.
constexpr float kRowWidth = 730;
constexpr float kRowHeight = 65;

std::string image(const char* pattern) { return imageName(pattern, LeaderboardScene::pref); }

engine::Ptr<engine::Label> boxedLabel(const std::string& text, float size, float w, float h) {
  return engine::Label::createWithSystemFont(text, LeaderboardScene::fontName, size, engine::Size(w, h),
                                             engine::TextHAlignment::LEFT, engine::TextVAlignment::CENTER);
}

}  // namespace

// Builds one list screen and sends the request that fills it. The returned nodes are what
// showScreen hides and shows when the player changes tabs, so a node left out of them would stay
// visible on other screens.
std::vector<engine::Node*> LeaderboardScene::getListLayer(int32_t index) {
  std::vector<engine::Node*> elements;
  const float W = static_cast<float>(screenWidth);
  const float H = static_cast<float>(screenHeight);
  elements.push_back(widgets->addScaleGraphics(W / 2 - 450, 123, 900, H - 125, image("%sboard.png")));
  elements.push_back(addGraphics(W / 2 - 365, 135, image("%spopupheader.png")));

  struct Column {
    const char* title;
    float width;
    float offset;
  };
  // Offsets count from the header's left edge at W/2 - 365. With W = 1000 that edge is 135, so the
  // titles are placed at 335, 435 and 735.
  for (const Column& column :
       {Column{"Score", 300, 200}, Column{"Player", 200, 300}, Column{"City / Country", 300, 600}}) {
    auto title = boxedLabel(column.title, textSize, column.width, 65);
    title->setColor(engine::Color3B(255, 255, 255));
    addLabel(W / 2 - 365 + column.offset, 170, title.get());
    elements.push_back(title.get());
  }

  // This member, like listTable and rankLabel, now points at the newest list screen, which is
  // where answerList writes.
  listStatusLabel = widgets->addLabel1(W / 2, H / 2, "Loading info...", fontName, static_cast<int>(textSize));
  listStatusLabel->setColor(engine::Color3B(0, 0, 0));
  elements.push_back(listStatusLabel);

  // All list screens share scoreList, so the table built before stops asking this scene for rows
  // that now belong to another list.
  if (listTable) listTable->setDataSource(nullptr);
  // Height and position both depend on H, and it cancels out: H - 250 - (H - 457) puts the table
  // at y = 207 on any screen height.
  auto table = engine::TableView::create(this, engine::Size(kRowWidth, H - 457));
  table->setDirection(engine::ScrollView::Direction::VERTICAL);
  table->setVerticalFillOrder(engine::TableView::VerticalFillOrder::TOP_DOWN);
  table->setDelegate(this);
  // Placed by its top-left corner like an image: (W/2 − 365, 250) from the top.
  table->setPosition(engine::Vec2(W / 2 - 365, H - 250 - (H - 457)));
  addChild(table.get(), static_cast<int>(nextZ++));
  listTable = table.get();
  elements.push_back(listTable);

  rankLabel = widgets->addLabel1(W / 3, H - 195, "MY RANK: ", fontName, static_cast<int>(textSize));
  rankLabel->setColor(engine::Color3B(0, 0, 0));
  elements.push_back(rankLabel);
  elements.push_back(widgets->addLabelButton(
      W / 2 + 195, H - 240, [this](engine::Ref* sender) { closeCallback(sender); }, "Close", 0, &elements));

  // answerList appends its rows, so the list must be empty before the request goes out; otherwise
  // the previous screen's rows would stay in front of the new ones. The reload clears the table
  // while the answer is awaited.
  scoreList.clear();
  listTable->reloadData();
  const gameData* record = gameData::getData();
  // The richest list is asked for by account id, the others by device id.
  if (index == kRichest) {
    getRichestList(record->pid);
  } else {
    const bool daily = index == kToday, weekly = index == kWeek;
    // Ahead Players and AllTime both ask for "all" and differ just in the last argument, 2 against
    // 1.
    getTopScorer(gameData::gameName, 10, 0,
                 daily    ? "daily"
                 : weekly ? "weekly"
                          : "all",
                 record->devid, index == kAheadPlayers ? 2 : 1);
  }
  return elements;
}

engine::Size LeaderboardScene::cellSizeForTable(engine::TableView* /*table*/) {
  return engine::Size(kRowWidth, kRowHeight);
}

// The count follows scoreList directly, so the table has to be reloaded after each change to the
// list.
ssize_t LeaderboardScene::numberOfCellsInTableView(engine::TableView* /*table*/) {
  return static_cast<ssize_t>(scoreList.size());
}

// Fills a recycled or new cell for one row: stripe first, then the labels on top of it.
engine::Ptr<engine::TableViewCell> LeaderboardScene::tableCellAtIndex(engine::TableView* table, ssize_t idx) {
  engine::Ptr<engine::TableViewCell> cell = table->dequeueCell();
  if (!cell) cell = engine::TableViewCell::create();
  // A recycled cell still carries the stripe and labels of the row it showed before.
  cell->removeAllChildren();
  // An index outside the list yields an empty cell instead of reading past the end of scoreList.
  if (idx < 0 || static_cast<size_t>(idx) >= scoreList.size()) return cell;
  const score& row = *scoreList[static_cast<size_t>(idx)];
  // Odd and even indexes take different stripes; the first row, index 0, gets liststripe2.
  auto stripe = engine::Sprite::create(image(idx % 2 ? "%sliststripe1.png" : "%sliststripe2.png"));
  if (stripe) {
    stripe->setAnchorPoint(engine::Vec2(0, 0));
    stripe->setPosition(engine::Vec2(0, 0));
    cell->addChild(stripe.get());
  }
  const float size = captionUnit(static_cast<float>(screenWidth)) * 0.7f;
  char text[64];
  // Positions are counted from 1 for the player, so index 0 reads "1.".
  std::snprintf(text, sizeof text, "%d.", static_cast<int>(idx + 1));
  auto position = engine::Label::createWithSystemFont(text, fontName, size);
  const std::string score = wholeText(static_cast<double>(row.scr));
  struct Cell {
    engine::Ptr<engine::Label> label;
    float x;
  };
  // Each entry holds a reference to its label, which keeps it alive until addChild has taken it.
  const Cell labels[] = {{position, 20},
                         {boxedLabel(score, size, 240, 65), 170},
                         {boxedLabel(row.name, size, 200, 65), 350},
                         {boxedLabel(row.city + " / " + row.cont, size, 300, 65), 610}};
  for (const Cell& item : labels) {
    item.label->setColor(engine::Color3B(0, 0, 0));
    // 32 is about half of the 65 row height and puts the four texts on one line.
    item.label->setPosition(engine::Vec2(item.x, 32));
    cell->addChild(item.label.get());
  }
  return cell;
}
