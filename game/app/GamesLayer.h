#pragma once
// The exit screen, pushed over the slot machine by its Back key: "Exit Game",
// the maker's other games as icons in a vertically scrolling table (a tap on an
// icon opens that game's store page through the host), Exit (ends the run)
// and Cancel (back to the machine, banner ads on again). The Back key does
// nothing here. The catalogue is rebuilt and reshuffled for every opening.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/ui/TableView.h"
#include "game/ui/GraphicsBase.h"

// One entry of the catalogue.
class gameItem : public engine::Ref {
 public:
  gameItem(std::string titleText, std::string package, std::string icon)
      : title(std::move(titleText)), packageId(std::move(package)), iconPath(std::move(icon)) {}
  const std::string title;
  const std::string packageId;
  const std::string iconPath;
};

class GamesLayer : public GraphicsBase, public engine::TableViewDataSource, public engine::TableViewDelegate {
 public:
  // Set by the slot machine just before it pushes the screen (its exit form).
  static bool bExitAd;
  // Widest a game's title may be drawn: the width of its tile, less a margin.
  static constexpr float kTitleWidth = 150;

  static engine::Ptr<engine::Scene> scene();
  bool init() override;
  void getPopupLayer();
  void gameClicked(engine::Ref* sender);
  void menuCloseCallback(engine::Ref* sender);
  void menuCancelCallback(engine::Ref* sender);

  // The fixed catalogue, in its order before the shuffle.
  static std::vector<engine::Ptr<gameItem>> makeCatalogue();
  // For i from count − 1 down to 0, exchanges entries i and r mod (count − 1)
  // for a fresh draw r; lists of one entry or none stay as they are.
  static void shuffle(std::vector<engine::Ptr<gameItem>>& list);

  // engine::TableViewDataSource
  engine::Size cellSizeForTable(engine::TableView* table) override;
  engine::Ptr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
  ssize_t numberOfCellsInTableView(engine::TableView* table) override;

  void inspect(engine::JsonWriter& out) const override;

  std::vector<engine::Ptr<gameItem>> catalogue;
  int32_t rowHeight = 0;
  int32_t columnWidth = 0;
  int32_t rows = 1;
  int32_t columns = 3;
  int32_t cellWidth = 800;
  int32_t cellHeight = 250;
  engine::TableView* gamesTable = nullptr;

  ~GamesLayer() override;
};
