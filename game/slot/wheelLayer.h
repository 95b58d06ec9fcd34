#pragma once
// One reel: a vertical strip of symbol pictures scrolled behind a window one
// cell tall. The strip is a table of repeats x itemCount cells (cell c shows
// strip[c mod itemCount]) filled from the top; the content offset (0, y) with
// y = -k x cellHeight puts cell count - 1 - k at the window's bottom. A spin
// draws one stop, jumps to the table's end and scrolls down to the stop at
// constant speed; a nudge scrolls one cell. The reel reports to the machine
// (wheelLayer::gamescene) once per arrival, when its scroll has ended exactly
// on its target.
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/TableView.h"
#include "game/slot/shapeItem.h"
#include "game/ui/GraphicsBase.h"

class gameScene;

class wheelLayer : public GraphicsBase, public engine::TableViewDataSource, public engine::TableViewDelegate {
 public:
  // The machine that hears of every stop; none (or one that is gone) hears
  // no report.
  static ScreenHandle<gameScene> gamescene;

  bool init() override;
  // Set-up once the strip is given: an area screenWidth x windowHeight, the
  // table (2 x cellWidth wide), and a random cell shown at rest.
  bool cardScreenLayer(int windowHeight, int cellWidthValue, int cellHeightValue);

  // A reel still moving first finishes its running scroll (and reports it).
  void spin();
  void nudge();
  // Brings the reel to rest showing `symbol` (an itemIndex of its strip), as
  // a spin cut short in an earlier run came to rest; no arrival is reported.
  void restOn(int symbol);

  // The symbol in the window at rest (what pays); while the reel moves, the
  // one it will come to rest on.
  const shapeItem& shownItem() const { return *strip[static_cast<size_t>(restingIndex())]; }
  int restingIndex() const;
  engine::TableView* getTable() const { return table.get(); }
  // Where the content offset rests once the current move has ended.
  float targetOffset() const;

  // Table data source and delegate.
  engine::Size cellSizeForTable(engine::TableView* view) override;
  engine::Ptr<engine::TableViewCell> tableCellAtIndex(engine::TableView* view, ssize_t idx) override;
  ssize_t numberOfCellsInTableView(engine::TableView* view) override;
  void scrollViewDidScroll(engine::ScrollView* view) override;

  std::vector<engine::Ptr<shapeItem>> strip;
  engine::Ptr<engine::TableView> table;
  float spinTime = 0.5f;
  int32_t shownIndex = 0;
  bool stopped = true;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t repeats = 4;
  int32_t itemCount = 0;

  static constexpr float kNudgeSeconds = 0.3f;
  static constexpr float kPictureScale = 1.35f;

 private:
  void startMove(float seconds);
  void finishRunningMove();
};
