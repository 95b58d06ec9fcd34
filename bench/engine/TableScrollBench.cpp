// Scrolling a table by one design unit per frame, as the reel and the long
// lists do: the per-frame cost must not grow with the number of rows. Prints
// the median microseconds per frame at 100 and 10,000 rows and their ratio,
// for the update alone (offset move, cell reuse, one Director step) and for
// the update plus drawing the frame with the software renderer.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/Timing.h"
#include "engine/backend/RenderTarget.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/TableView.h"

namespace {

using namespace engine;

constexpr float kRowHeight = 65;
constexpr Size kView{730, 823};
constexpr int kBatches = 21;
constexpr int kFramesPerBatch = 200;

class Rows : public TableViewDataSource {
 public:
  explicit Rows(ssize_t count) : count_(count) {}
  ssize_t numberOfCellsInTableView(TableView*) override { return count_; }
  Size cellSizeForTable(TableView*) override { return {kView.width, kRowHeight}; }
  Ptr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t idx) override {
    Ptr<TableViewCell> cell = table->dequeueCell();
    if (!cell) {
      cell = TableViewCell::create();
      cell->addChild(LayerColor::create(Color4B(40, 60, 90, 255), kView.width, kRowHeight), 0, 1);
      auto icon = Sprite::create("bench/row-icon.png");
      icon->setPosition(40, kRowHeight / 2);
      cell->addChild(icon, 1, 2);
    }
    cell->getChildByTag(1)->setOpacity(idx % 2 ? 255 : 200);
    return cell;
  }

 private:
  ssize_t count_;
};

// Median microseconds per frame over kBatches batches.
double measure(ssize_t rows, RenderContext* draw) {
  auto* director = Director::getInstance();
  director->reset();
  Rows source(rows);
  auto scene = Scene::create();
  auto table = TableView::create(&source, kView);
  table->setPosition(35, 250);
  scene->addChild(table);
  director->runWithScene(scene);
  director->setRenderContext(draw);
  director->step(1.0f / 60);
  table->reloadData();

  const float top = table->getMinContainerOffset().y, bottom = table->getMaxContainerOffset().y;
  float y = top, step = 1;
  auto frame = [&] {
    // Back and forth inside the content, one unit per frame.
    if (y + step > bottom || y + step < top) step = -step;
    y += step;
    table->setContentOffset(Vec2(0, y));
    director->step(1.0f / 60);
  };
  for (int i = 0; i < 300; ++i) frame();
  std::vector<double> perFrame;
  for (int b = 0; b < kBatches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFramesPerBatch; ++i) frame();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    perFrame.push_back(spent.count() / kFramesPerBatch);
  }
  if (table->shownCellCount() < 12) std::fprintf(stderr, "only %zu cells shown\n", table->shownCellCount());
  director->setRenderContext(nullptr);
  director->reset();
  return bench::median(perFrame);
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TextureCache::getInstance()->addTexture(
      "bench/row-icon.png",
      Texture2D::createWithPixels(48, 48, std::vector<uint32_t>(48 * 48, 0xffd0a020u), "bench/row-icon.png"));
  auto target = HeadlessTarget::create(Director::getInstance()->getVisibleSize());
  if (!target) {
    std::fprintf(stderr, "no software renderer\n");
    return 1;
  }
  struct Mode {
    const char* name;
    RenderContext* context;
  };
  for (const Mode& mode : {Mode{"update", nullptr}, Mode{"update+draw", &target->context()}}) {
    const double small = measure(100, mode.context);
    const double large = measure(10000, mode.context);
    std::printf("table scroll %-11s 100 rows: %8.2f us/frame   10000 rows: %8.2f us/frame   ratio %.2f\n", mode.name,
                small, large, large / small);
  }
  TextureCache::getInstance()->removeAllTextures();
  return 0;
}
