/*
 * Builds the exit screen and feeds its table of games. scene() sets the grid shape and runs
 * init(), which leads to getPopupLayer(): that fills and shuffles the catalogue, then creates the
 * table, which calls back into this class for its cells. Each icon's tag is its index in the
 * shuffled catalogue, and gameClicked() uses the tag to find the package to show. The catalogue
 * must therefore keep its order once cells exist.
 */
#include "game/app/GamesLayer.h"

#include <array>
#include <cstdio>
#include <utility>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Seams.h"
#include "engine/runtime/Director.h"
#include "game/host/JavaInvoke.h"
#include "game/state/gameData.h"
#include "game/ui/LabelFit.h"
#include "game/ui/gameSound.h"

bool GamesLayer::bExitAd = false;

namespace {

struct CatalogueEntry {
  const char* title;
  const char* packageId;
};
// Position matters: makeCatalogue() numbers the icon files by it, so an entry inserted in the
// middle shifts the picture of each one after it. The size must match the list too, because a
// missing entry would leave null pointers that std::string cannot be built from.
constexpr std::array<CatalogueEntry, 20> kCatalogue = {{
    {"Lucky Sevens", "com.kv.luckysevens"},       {"Royal Bells", "com.kv.royalbells"},
    {"Cherry Pop", "com.kv.cherrypop"},           {"Crown Keno", "com.kv.crownkeno"},
    {"Diamond Dice", "com.kv.diamonddice"},       {"Gold Rush", "com.kv.goldrush"},
    {"Ruby Roulette", "com.kv.rubyroulette"},     {"Star Bingo", "com.kv.starbingo"},
    {"Poker Palace", "com.kv.pokerpalace"},       {"Mega Melon", "com.kv.megamelon"},
    {"Grape Escape", "com.kv.grapeescape"},       {"Lemon Drop", "com.kv.lemondrop"},
    {"Orange Blitz", "com.kv.orangeblitz"},       {"Bar Hopper", "com.kv.barhopper"},
    {"Jackpot Jewels", "com.kv.jackpotjewels"},   {"Money Bag", "com.kv.moneybag"},
    {"Lucky Horseshoe", "com.kv.luckyhorseshoe"}, {"Clover Fortune", "com.kv.cloverfortune"},
    {"Wheel Deal", "com.kv.wheeldeal"},           {"Ace High", "com.kv.acehigh"},
}};

constexpr engine::Color4B kWhite(255, 255, 255, 255);

// A caption size of f caption units, cut to a whole number for the toolkit.
float units(float f) { return static_cast<float>(static_cast<int>(35 * f)); }

}  // namespace

engine::Ptr<engine::Scene> GamesLayer::scene() {
  auto scene = engine::Scene::create();
  // init() is called by hand below, after the grid shape is set, because the layout divides by
  // rows and columns. If init() fails, the scene is returned without the screen.
  auto screen = engine::make<GamesLayer>();
  screen->rows = 1;
  screen->columns = 3;
  if (screen->init()) scene->addChild(screen);
  return scene;
}

bool GamesLayer::init() {
  if (!initBase()) return false;
  engine::logf(engine::LogLevel::Debug, "games", "GamesLayer");
  getPopupLayer();
  return true;
}

GamesLayer::~GamesLayer() {
  // The table was given this object as data source and delegate. Both links are cut while the
  // object still exists, so a table that outlives it cannot call into it.
  if (gamesTable) {
    gamesTable->setDataSource(nullptr);
    gamesTable->setDelegate(nullptr);
  }
}

std::vector<engine::Ptr<gameItem>> GamesLayer::makeCatalogue() {
  std::vector<engine::Ptr<gameItem>> list;
  list.reserve(kCatalogue.size());
  for (size_t n = 0; n < kCatalogue.size(); ++n) {
    char icon[32];
    // Numbers start at 1 and have two digits: n = 0 gives "games/icon01.png" and n = 19 gives
    // "games/icon20.png".
    std::snprintf(icon, sizeof icon, "games/icon%02zu.png", n + 1);
    list.push_back(engine::make<gameItem>(kCatalogue[n].title, kCatalogue[n].packageId, icon));
  }
  return list;
}

void GamesLayer::shuffle(std::vector<engine::Ptr<gameItem>>& list) {
  // Signed, so that the loop below can count down past 0 and stop; an unsigned index would wrap
  // round instead.
  const auto count = static_cast<long long>(list.size());
  if (count < 2) return;  // the divisor count − 1 would be zero
  for (long long i = count - 1; i >= 0; --i) {
    const uint32_t r = engine::random32();
    // With 20 entries the partner is r mod 19, from 0 to 18. The first step therefore moves the
    // entry at index 19 to another place, and the later steps leave index 19 alone. One number is
    // drawn for each step, i = 0 included.
    std::swap(list[static_cast<size_t>(i)], list[r % static_cast<uint32_t>(count - 1)]);
  }
}

void GamesLayer::getPopupLayer() {
  // Filled before the table is created, since reloadData() below needs the entries to count and
  // build cells.
  catalogue = makeCatalogue();
  shuffle(catalogue);

  engine::logf(engine::LogLevel::Debug, "games", "GamesLayer 1");
  addGraphics(0, 0, "slotbg.png");
  addLabel(static_cast<float>(screenWidth / 2), 50, "Exit Game", units(0.8f))->setTextColor(kWhite);
  addLabel(400, 150, "More games from same developer, tap icon to download", units(0.5f))->setTextColor(kWhite);

  engine::logf(engine::LogLevel::Debug, "games", "GamesLayer 2");
  addButton(static_cast<float>(screenWidth - 177), 15, "leaderboard/btexit.png", "leaderboard/btexit.png",
            "leaderboard/btexit.png", &GamesLayer::menuCloseCallback)
      ->setScale(1.1f);
  addButton(27, 15, "leaderboard/btcancel.png", "leaderboard/btcancel.png", "leaderboard/btcancel.png",
            &GamesLayer::menuCancelCallback)
      ->setScale(1.3f);

  cellWidth = 800;
  cellHeight = 250;
  // The window is 950 high while seven cells of 250 need 1750, hence the scrolling.
  auto table = engine::TableView::create(this, engine::Size(800, 950));
  table->setDirection(engine::ScrollView::Direction::VERTICAL);
  table->setPosition(engine::Vec2(0, 130));
  table->setVerticalFillOrder(engine::TableView::VerticalFillOrder::TOP_DOWN);
  table->setDelegate(this);
  // Whole-number division: 250 / 1 gives rows of 250, and 800 / 3 gives columns of 266 with 2
  // units left over at the right. Both must be set before reloadData(), as tableCellAtIndex()
  // places the tiles by them.
  rowHeight = cellHeight / rows;
  columnWidth = cellWidth / columns;
  addChild(table.get(), static_cast<int>(nextZ));
  ++nextZ;
  gamesTable = table.get();
  gamesTable->reloadData();
}

engine::Size GamesLayer::cellSizeForTable(engine::TableView* /*table*/) {
  return engine::Size(static_cast<float>(cellWidth), static_cast<float>(cellHeight));
}

ssize_t GamesLayer::numberOfCellsInTableView(engine::TableView* /*table*/) {
  // 20 games at 3 to a cell give 20 / 3 + 1 = 7 cells, the last one holding the remaining two.
  // With an exact multiple, the last cell has no tiles.
  return static_cast<ssize_t>(catalogue.size()) / (rows * columns) + 1;
}

engine::Ptr<engine::TableViewCell> GamesLayer::tableCellAtIndex(engine::TableView* /*table*/, ssize_t idx) {
  auto cell = engine::TableViewCell::create();
  // A GraphicsBase of the cell's size, so the usual add helpers work in the cell's own
  // coordinates.
  auto panel = engine::make<GraphicsBase>();
  panel->initBase(static_cast<float>(cellWidth), static_cast<float>(cellHeight));
  const auto count = static_cast<ssize_t>(catalogue.size());
  // Row by row, left to right, until the catalogue runs out.
  for (int place = 0; place < rows * columns; ++place) {
    const int r = place / columns;
    const int j = place % columns;
    // For cell 6 with one row of three, n is 18, 19 and then 20; the last is past the end of 20
    // games and stops the loop.
    const ssize_t n = (idx * rows + r) * columns + j;
    if (n >= count) break;
    const auto& entry = catalogue[static_cast<size_t>(n)];
    const float y = static_cast<float>(rowHeight * r);
    // The centre of the column: 133, 399 and 665 for a width of 266.
    const float g = static_cast<float>(columnWidth * j + columnWidth / 2);
    panel->addGraphics(g - 79, y, "games/gamebase.png");
    // The button belongs to the panel, so a lambda carries the tap back to this screen.
    engine::MenuItemImage* icon = panel->addButton(g - 36, y + 22, entry->iconPath, entry->iconPath, entry->iconPath,
                                                   [this](engine::Ref* sender) { gameClicked(sender); });
    icon->setScale(1.6f);
    icon->setTag(static_cast<int>(n));
    engine::Label* title = panel->addLabel(g, y + 175, entry->title, units(0.75f));
    title->setTextColor(kWhite);
    // A long title is drawn smaller rather than spilling off its tile.
    fitOnOneLine(*title, kTitleWidth);
  }
  cell->addChild(panel.get(), 1);
  return cell;
}

void GamesLayer::gameClicked(engine::Ref* sender) {
  gameSound::playEffect("positive");
  auto* icon = dynamic_cast<engine::Node*>(sender);
  // The tag is used as an index, so a sender that is no node or whose tag lies outside the
  // catalogue is dropped; the sound has played by then.
  if (!icon || icon->getTag() < 0 || static_cast<size_t>(icon->getTag()) >= catalogue.size()) return;
  javaInvoke::showAppDownload(catalogue[static_cast<size_t>(icon->getTag())]->packageId, gameData::DownloadMarket);
}

void GamesLayer::menuCloseCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("positive");
  engine::Director::getInstance()->end();
}

void GamesLayer::menuCancelCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("click1");
  // Nothing after the pop reads a member, so it does not matter if the screen is released by it.
  engine::Director::getInstance()->popScene();
  javaInvoke::showAds(1);
}

void GamesLayer::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("catalogue");
  out.StartArray();
  // Titles come out in shuffled order, the order in which the table shows them.
  for (const auto& entry : catalogue) out.String(entry->title.c_str());
  out.EndArray();
}
