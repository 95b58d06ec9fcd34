// The engine's widgets on one screen: a clipped scrolling list, an entry box,
// a password box, a message box of several lines, a slider, a nine-slice
// panel at two sizes and drawn shapes.
// Artwork is drawn in code, so the sample needs no asset files.
//   ornaly-widgets                      (window)
//   ornaly-widgets --headless --script samples/widgets.script
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/Launcher.h"
#include "engine/platform/Application.h"
#include "engine/runtime/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemLabel.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TableView.h"

namespace {

using namespace engine;

constexpr const char* kFont = "Arial Bold";

// Packs a colour with alpha in the top byte. Alpha is clamped and rounded (0.5 gives 128), but r,
// g and b are not masked, so each must already be 0 to 255 or it spills into its neighbour.
uint32_t argb(float a, int r, int g, int b) {
  const auto alpha = static_cast<uint32_t>(std::clamp(a, 0.f, 1.f) * 255.f + 0.5f);
  return alpha << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// A rounded rectangle w × h with a border, anti-aliased.
void addRoundedBox(const char* name, int w, int h, float radius, float border, uint32_t fillRgb, uint32_t borderRgb) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Sampling at the pixel's centre keeps the shape symmetric.
      const float px = x + 0.5f, py = y + 0.5f;
      // Offsets from the centre of the corner arc, folded into one quadrant. In the 60 × 60 panel
      // with radius 16, the pixel at x 0, y 30 gets qx = 29.5 - 14 = 15.5 and qy = 0.5 - 14 =
      // -13.5.
      const float qx = std::fabs(px - w / 2.f) - (w / 2.f - radius), qy = std::fabs(py - h / 2.f) - (h / 2.f - radius);
      // Signed distance to the outline, negative inside. That same pixel gives 15.5 + 0 - 16 =
      // -0.5, while the corner pixel (0, 0) gives about 21.9 - 16 = 5.9.
      const float d = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - radius;
      // Coverage fades over one pixel around the outline: 1 at a distance of -0.5, one half at 0,
      // and 0 from 0.5 outwards.
      const float cover = std::clamp(0.5f - d, 0.f, 1.f);
      // The border is measured inwards from the outline. Only the outer edge is smoothed; border
      // and fill meet without blending.
      const uint32_t rgb = d > -border ? borderRgb : fillRgb;
      pixels[static_cast<size_t>(y * w + x)] = argb(cover, rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff);
    }
  }
  TextureCache::getInstance()->addTexture(name, Texture2D::createWithPixels(w, h, pixels, name));
}

void registerArt() {
  addRoundedBox("widgets/panel.png", 60, 60, 16, 4, 0x24406a, 0xf0c040);
  addRoundedBox("widgets/edit.png", 30, 30, 8, 2, 0xffffff, 0x5070a0);
  addRoundedBox("widgets/track.png", 400, 24, 12, 2, 0x303848, 0x101418);
  addRoundedBox("widgets/progress.png", 400, 24, 12, 2, 0x40c060, 0x101418);
  // A radius of half the side leaves no straight edge, so the thumb is a full circle; the tracks
  // use half their height for round ends.
  addRoundedBox("widgets/thumb.png", 44, 44, 22, 3, 0xf0f0f0, 0x404040);
  addRoundedBox("widgets/row.png", 30, 30, 6, 1, 0x2e5a88, 0x1a3450);
}

class WidgetsScreen : public Layer, public TableViewDataSource, public TableViewDelegate, public EditBoxDelegate {
 public:
  bool init() override {
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);
    // Order -10 keeps the backdrop behind the children added without an order of their own.
    addChild(LayerColor::create(Color4B(18, 22, 34, 255)), -10);
    const Size size = Director::getInstance()->getVisibleSize();

    auto title = Label::createWithSystemFont("Engine widgets", kFont, 56);
    title->setPosition(size.width / 2, size.height - 60);
    addChild(title);

    // A list of 200 rows in a 360 × 500 window, clipped by the table.
    caption("Scrolling list (clipped)", 220, 1180);
    auto frame = Scale9Sprite::create("widgets/panel.png");
    frame->setPreferredSize(Size(380, 520));
    frame->setPosition(220, 900);
    addChild(frame);
    auto table = TableView::create(this, Size(360, 500));
    table->setDelegate(this);
    // The frame is placed by its centre and covers x 30 to 410, y 640 to 1160; the table starts at
    // its lower-left corner and covers 40 to 400 and 650 to 1150, which leaves a 10-unit rim all
    // round.
    table->setPosition(40, 650);
    addChild(table);
    table->reloadData();
    table_ = table.get();
    touchedLabel_ = caption("Tap a row", 220, 620).get();

    // Entry boxes.
    caption("Entry box", 610, 1180);
    name_ = addBox(Vec2(610, 1120), "Your name", false);
    caption("Password", 610, 1050);
    password_ = addBox(Vec2(610, 990), "Password", true);

    // Slider at 30 %.
    caption("Volume", 610, 920);
    auto slider = Slider::create("widgets/track.png", "widgets/progress.png", "widgets/thumb.png");
    slider->setScale(0.75f);
    slider->setPosition(610, 870);
    // Set before the callback is attached, because showVolume writes to volumeLabel_, which is
    // still null here. The first text is therefore shown by hand once the label exists.
    slider->setValue(0.3f);
    slider->setValueChangedCallback([this](Slider*, float v) { showVolume(v); });
    addChild(slider);
    volumeLabel_ = caption("", 610, 820).get();
    showVolume(slider->getValue());

    // A message box of several lines.
    message_ = addBox(Vec2(610, 700), "Message (several lines)", false, Size(340, 150));
    message_->setInputMode(EditBox::InputMode::ANY);
    // Replaces the limit of 20 that addBox gives each box.
    message_->setMaxLength(200);

    // One nine-slice image at two sizes.
    caption("Nine-slice panel, two sizes", 400, 560);
    // x is the panel's centre: the small one spans 80 to 220 and the large one 290 to 710, so they
    // do not overlap.
    for (const auto& [w, h, x] : {std::tuple{140.f, 90.f, 150.f}, std::tuple{420.f, 200.f, 500.f}}) {
      auto panel = Scale9Sprite::create("widgets/panel.png");
      panel->setPreferredSize(Size(w, h));
      panel->setPosition(x, 420);
      addChild(panel);
    }

    // Drawn shapes.
    caption("Drawn shapes", 400, 280);
    auto shapes = DrawNode::create();
    shapes->drawSolidCircle(Vec2(100, 160), 50, 0, 48, Color4B(230, 80, 80, 255));
    shapes->drawCircle(Vec2(100, 160), 62, 0, 48, true, Color4B(255, 255, 255, 255));
    shapes->drawPolygon({{200, 110}, {300, 110}, {320, 180}, {250, 220}, {180, 180}}, Color4B(80, 160, 240, 200), 4,
                        Color4B(255, 255, 255, 255));
    shapes->drawSegment(Vec2(360, 120), Vec2(500, 210), 12, Color4B(250, 200, 60, 180));
    shapes->drawTriangle(Vec2(540, 110), Vec2(640, 110), Vec2(590, 210), Color4B(120, 220, 120, 255));
    // Dot centres run from x 680 to 768, so with radius 8 they stay within the rectangle drawn
    // from 670 to 780. Alpha climbs from 80 to 240; a sixth dot would reach 280 and no longer fit
    // a byte.
    for (int i = 0; i < 5; ++i)
      shapes->drawDot(Vec2(680 + 22 * static_cast<float>(i), 160), 8, Color4B(255, 255, 255, 80 + 40 * i));
    shapes->drawRect(Vec2(670, 120), Vec2(780, 200), Color4B(200, 200, 200, 255));
    addChild(shapes);

    // A label button.
    auto button = MenuItemLabel::create(Label::createWithSystemFont("Clear the boxes", kFont, 32), [this](Ref*) {
      for (EditBox* box : {name_, password_, message_}) box->setText("");
    });
    button->setPosition(400, 40);
    auto menu = Menu::create(button);
    // With the menu at the origin, the button's position reads as screen coordinates.
    menu->setPosition(0, 0);
    addChild(menu);
    return true;
  }

  // TableViewDataSource
  ssize_t numberOfCellsInTableView(TableView*) override { return 200; }
  Size cellSizeForTable(TableView*) override { return Size(360, 64); }
  // Reuses a cell the table has finished with and builds one only when none is waiting. A reused
  // cell still shows its former row, so whatever depends on idx must be set after the if block, as
  // the text is.
  Ptr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t idx) override {
    Ptr<TableViewCell> cell = table->dequeueCell();
    if (!cell) {
      cell = TableViewCell::create();
      auto background = Scale9Sprite::create("widgets/row.png");
      // Centred in the 360 × 64 cell, this leaves 4 units at each side and 3 above and below,
      // which show as gaps between rows.
      background->setPreferredSize(Size(352, 58));
      background->setPosition(180, 32);
      cell->addChild(background, 0);
      auto text = Label::createWithSystemFont("", kFont, 28);
      text->setAnchorPoint(Vec2(0, 0.5f));
      text->setPosition(20, 32);
      cell->addChild(text, 1, kRowText);
    }
    // Indexes start at 0 and captions at 1: idx 0 reads "Row 1". tableCellTouched adds the same 1,
    // so both texts agree.
    cell->getChildByTag<Label>(kRowText)->setString("Row " + std::to_string(idx + 1));
    return cell;
  }
  void tableCellTouched(TableView*, TableViewCell* cell) override {
    touchedLabel_->setString("Tapped row " + std::to_string(cell->getIdx() + 1));
  }

  void onKeyReleased(KeyCode key, Event*) override {
    if (key == KeyCode::Back) Director::getInstance()->end();
  }
  // Writes keys and values into an object the caller has already opened. It reads pointers that
  // init() fills, so it must run after init(). The password is reported by length only, keeping
  // its text out of the output.
  void inspect(JsonWriter& out) const override {
    out.Key("screen");
    out.String("WidgetsScreen");
    out.Key("offset");
    out.Double(static_cast<double>(table_->getContentOffset().y));
    out.Key("name");
    out.String(name_->getText());
    out.Key("passwordLength");
    out.Uint(static_cast<unsigned>(password_->getText().size()));
  }

 private:
  static constexpr int kRowText = 1;

  Ptr<Label> caption(const std::string& text, float x, float y) {
    auto label = Label::createWithSystemFont(text, kFont, 26);
    label->setTextColor(Color4B(200, 210, 230, 255));
    label->setPosition(x, y);
    addChild(label);
    return label;
  }
  // Builds a box with the shared look and limits and makes this screen its delegate. The returned
  // pointer does not own the box; the caller may adjust it further, as the message box does.
  EditBox* addBox(Vec2 at, const std::string& placeholder, bool password, Size size = Size(340, 56)) {
    auto box = EditBox::create(size, "widgets/edit.png");
    box->setPosition(at);
    box->setFont(kFont, 24);
    box->setFontColor(Color3B::BLACK);
    box->setPlaceHolder(placeholder);
    box->setPlaceholderFontColor(Color3B(140, 140, 150));
    box->setMaxLength(20);
    box->setReturnType(EditBox::KeyboardReturnType::DONE);
    if (password) box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setDelegate(this);
    addChild(box);
    return box.get();
  }
  void showVolume(float v) {
    char text[32];
    // Rounds to a whole percentage, so 0.3 shows as "30 %"; the doubled sign prints a single one.
    std::snprintf(text, sizeof text, "%.0f %%", v * 100);
    volumeLabel_->setString(text);
  }

  // Plain pointers to children of this screen, set in init(). They own nothing and hold only while
  // those children stay in the tree, so removing one means clearing its pointer too.
  TableView* table_ = nullptr;
  EditBox *name_ = nullptr, *password_ = nullptr, *message_ = nullptr;
  Label *touchedLabel_ = nullptr, *volumeLabel_ = nullptr;
};

class WidgetsApp : public Application {
 public:
  bool applicationDidFinishLaunching() override {
    // Must come before the screen is created, since its init() asks for these images by name and
    // no files stand behind them.
    registerArt();
    auto scene = Scene::create();
    auto screen = createNode<WidgetsScreen>();
    // A screen whose init() fails ends the launch here, before any scene runs.
    if (!screen) return false;
    scene->addChild(screen);
    Director::getInstance()->runWithScene(scene);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Lives on main's stack, so it outlasts the whole of runMain, which is handed it to run.
  WidgetsApp app;
  const AppDescriptor descriptor{.name = "ornaly-widgets",
                                 .title = "Widgets",
                                 .dataFolderName = "ornaly-widgets",
                                 .assetVariable = "ORNALY_ASSETS"};
  return runMain(argc, argv, app, descriptor);
}
