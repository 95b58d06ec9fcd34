// The machine's one layout: artwork, the 3 x 3 reels with their frames, the
// line overlays, hold buttons, the rank and jackpot row, play buttons,
// displays, menu hotspots and the win signs. Every picture comes from
// "theme1/", whatever the record's theme and skin say.
#include <cstdio>

#include "game/slot/ReelStrips.h"
#include "game/slot/SpinCharge.h"
#include "game/slot/gameScene.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

namespace {

constexpr const char* kTheme = "theme1/";
// Window and cell are equally high, so a resting reel shows a single symbol.
constexpr int kReelWindowHeight = 136;
constexpr int kReelCellHeight = 136;
// Toolkit sizes: 35 x 1.1, 1.4, 1.2 and 0.8 truncated (35 = 800 / 480 x 21).
constexpr float kRankTitleSize = 38;
constexpr float kRankValueSize = 49;
constexpr float kNumberSize = 42;
constexpr float kTitleSize = 28;

std::string themed(const char* name) { return std::string(kTheme) + name; }

std::string symbolPicture(int set, int symbol) {
  char picture[32];
  // Symbols count from 0 but their pictures from 1: set 1, symbol 0 gives "item11.png".
  std::snprintf(picture, sizeof picture, "item%d%d.png", set, symbol + 1);
  return picture;
}

}  // namespace

// Keep this list in step with what initGame11 loads, or opening the machine has to decode the
// picture left out. The held and nudge pictures are absent because they appear only during play.
std::vector<std::string> gameScene::pictures() {
  std::vector<std::string> names;
  for (const char* name : {"BG.png", "Top.png", "middle.png", "slotbackactive.png", "bottom.png", "wheel1.png",
                           "hold.png", "CashOut1.png", "CashOut2.png", "SingleLine1.png", "SingleLine2.png", "Bet1.png",
                           "Bet2.png", "Spin1.png", "Spin2.png", "trans1.png", "goback.png"})
    names.push_back(themed(name));
  for (int k = 0; k < slot::kSymbolCount; ++k) names.push_back(symbolPicture(kSymbolSet, k));
  // The win signs carry no theme prefix, here as in initGame11.
  names.insert(names.end(), {"jackpot2.png", "freespins.png"});
  return names;
}

void gameScene::getItemList() {
  // An item's position in symbolItems is its symbol number, and getSuffledItems indexes the list
  // by it.
  symbolItems.clear();
  for (int k = 0; k < slot::kSymbolCount; ++k) {
    const slot::SymbolPayouts& pays = slot::kPayTable[static_cast<size_t>(k)];
    // Only the first pays.size entries of the payout array are in use, so just those are copied.
    std::vector<slot::winCount> entries(pays.payouts.begin(), pays.payouts.begin() + pays.size);
    symbolItems.push_back(engine::make<shapeItem>(k, symbolPicture(symbolSet, k), std::move(entries)));
  }
}

std::vector<engine::Ptr<shapeItem>> gameScene::getSuffledItems() const {
  std::vector<engine::Ptr<shapeItem>> strip;
  // Each reel gets a strip of its own, but the strips share the items of symbolItems.
  for (int symbol : slot::getSuffledItems()) strip.push_back(symbolItems[static_cast<size_t>(symbol)]);
  return strip;
}

SelectLineScene* gameScene::addLineOverlay(int lineNumber, float x, int mode) {
  auto overlay = SelectLineScene::getLineLayer(lineNumber, overlayWidth, overlayHeight);
  // A line number without an overlay adds nothing to the list.
  if (!overlay) return nullptr;
  // Layout distances run down from the top while positions run up from the bottom, hence the
  // subtraction of both the grid's top and the overlay's height.
  overlay->setPosition(x, static_cast<float>(screenHeight) - kGridTop - overlayHeight);
  addChild(overlay.get(), static_cast<int>(nextZ++));
  if (mode == 2) overlay->getLineLayer(2);
  // Overlays must be added in rising order without gaps: payAndShow takes entry n - 1 as line n.
  lineOverlays.push_back(overlay);
  return overlay.get();
}

void gameScene::initGame11() {
  const gameData& record = *gameData::getData();
  const float half = static_cast<float>(screenWidth / 2);
  cellWidth = kCellWidth;
  cellGap = kCellGap;

  addGraphics(0, 0, themed("BG.png"));
  addGraphics(0, 0, themed("Top.png"));
  addGraphics(half - 400, 87, themed("middle.png"));
  spinCover = addGraphics(half - 408, 204, themed("slotbackactive.png"));
  spinCover->setVisible(false);
  addGraphics(half - 410, 724, themed("bottom.png"));

  // The three columns and two gaps are 3 x 159 + 2 x 2 = 481 wide. On a screen 800 wide this gives
  // 159.5 - 3 = 156.5, and the columns start at 156.5, 317.5 and 478.5.
  const float x0 = (static_cast<float>(screenWidth) - 3 * kCellWidth - 2 * kCellGap) * 0.5f - 3;
  for (int r = 0; r < 3; ++r) {
    // The pitch is a cell's height plus the gap, 136.5 + 2, so the rows start at 200, 338.5 and
    // 477.
    const float top = kGridTop + kRowPitch * static_cast<float>(r);
    for (int c = 0; c < 3; ++c) {
      const float left = x0 + kColumnPitch * static_cast<float>(c);
      addGraphics(left - 33, top - 27, themed("wheel1.png"))->setScale(0.78f);
      auto reel = engine::createNode<wheelLayer>();
      reel->strip = getSuffledItems();
      reel->cardScreenLayer(kReelWindowHeight, kCellWidth, kReelCellHeight);
      reel->setPosition(left - 79 - 5, static_cast<float>(screenHeight) - top - kCellHeight);
      reel->spinTime = kSpinSeconds;
      addChild(reel.get(), static_cast<int>(nextZ++));
      // Kept by row and column as well as in the scene, since nudges and restored spins address
      // single reels.
      reelRows[static_cast<size_t>(r)][static_cast<size_t>(c)] = reel;
    }
  }
  // The reels find their machine through this shared pointer, so the machine built last receives
  // their reports.
  wheelLayer::gamescene = this;
  // Both sizes, 413.5 by 481, must be set before the first addLineOverlay call, which reads them.
  overlayHeight = 3 * kCellHeight + 4;
  overlayWidth = 2 * kCellGap + 3 * kCellWidth;
  const float overlayX = (static_cast<float>(screenWidth) - 477 - 4) * 0.5f - 5;
  // init has already brought record.lines into 1..8, so at least one overlay is made.
  for (int n = 1; n <= record.lines; ++n) addLineOverlay(n, overlayX, 2);

  // The callbacks take no column number, so each button needs a method of its own.
  auto holdAction = [](int k) {
    return k == 0 ? &gameScene::holdCallback1 : k == 1 ? &gameScene::holdCallback2 : &gameScene::holdCallback3;
  };
  for (int k = 0; k < 3; ++k) {
    const std::string hold = themed("hold.png");
    // The buttons stand at x = 227, 389 and 551, one for each column; init hides them until a spin
    // offers something.
    engine::MenuItemImage* button = addButton(227.0f + 162.0f * static_cast<float>(k), 638.5f, hold, hold, hold,
                                              holdAction(k));
    button->setScale(2);
    holdButtons[static_cast<size_t>(k)] = button;
  }

  rankTitle = addLabel(154.5f, 60, "MY RANK", kRankTitleSize);
  rankValue = addBMLabel(560, 60, "[POST SCORE]", kRankValueSize);
  // Shares the row at y = 60 with the rank title and value; updateJackpotTime shows either the
  // banner or those two.
  jackpotBanner = addBMLabel(400, 60, "", kRankTitleSize);

  cashOutButton = addButton(44, 1064, themed("CashOut1.png"), themed("CashOut2.png"), themed("CashOut2.png"),
                            &gameScene::cashOutCallback);
  singleLineButton = addButton(226, 1064, themed("SingleLine1.png"), themed("SingleLine2.png"),
                               themed("SingleLine2.png"), &gameScene::singleLineCallback);
  betButton = addButton(408, 1064, themed("Bet1.png"), themed("Bet2.png"), themed("Bet2.png"), &gameScene::betCallback);
  spinButton = addButton(590, 1064, themed("Spin1.png"), themed("Spin2.png"), themed("Spin2.png"),
                         &gameScene::spinCallback);
  spinButton->setMainAction(true);

  creditsDisplay = addBMLabel(192, 1003.3f, "0", kNumberSize);
  addLabel(205, 937, "CREDITS", kTitleSize);
  betDisplay = addBMLabel(366.5f, 1003.3f, "0", kNumberSize);
  addLabel(379.5f, 937, "BET", kTitleSize);
  linesDisplay = addBMLabel(473.5f, 1003.3f, "0", kNumberSize);
  addLabel(486.5f, 937, "LINES", kTitleSize);
  winDisplay = addBMLabel(630, 1003.3f, "0", kNumberSize);
  addLabel(643, 937, "WIN PAID", kTitleSize);
  addLabel(99, 862, "GAMES", kTitleSize);
  gamesDisplay = addBMLabel(302, 859, "0", kNumberSize);

  // One picture serves all three states, so a press does not change the image.
  const std::string hotspot = themed("trans1.png");
  leaderButton = addButton(560, 784, hotspot, hotspot, hotspot, &gameScene::leaderCallback);
  settingsButton = addButton(560, 856, hotspot, hotspot, hotspot, &gameScene::settingsCallback);
  helpButton = addButton(650, 784, hotspot, hotspot, hotspot, &gameScene::helpCallback);
  supportButton = addButton(656, 856, hotspot, hotspot, hotspot, &gameScene::supportCallback);
  const std::string goBack = themed("goback.png");
  goBackButton = addButton(624, 828, goBack, goBack, goBack, &gameScene::gotoMenuCallback);
  goBackButton->setScale(0.9f);

  jackpotSign = addGraphics(half - 145, 100, "jackpot2.png");
  jackpotSign->setScale(2);
  // Both win signs occupy the same place and stay hidden until an evaluation shows them.
  jackpotSign->setVisible(false);
  freeSpinsSign = addGraphics(half - 145, 100, "freespins.png");
  freeSpinsSign->setScale(2);
  freeSpinsSign->setVisible(false);

  // The labels were created with "0" and take the record's values here; bet 2 on 3 lines shows a
  // stake of 6. The win display keeps its 0 until something is evaluated.
  betDisplay->setString(countText(slot::stakeFor(record.bet, record.lines)));
  creditsDisplay->setString(wholeText(record.score));
  linesDisplay->setString(countText(record.lines));
  gamesDisplay->setString(wholeText(record.games));
}
