/*
 * Builds the hub's panel from a small table of games and starts the one whose icon is tapped. init
 * fills the array of factories; getBackGroundLayer then makes one item per kind and tags each icon
 * with its index, which plaBonusCallback uses to pick the factory. The close controls, an icon tap
 * and the Back key all end in close, which clears the owner's dialogOpen flag and zooms the hub
 * away.
 */
#include "game/bonus/BonusScene.h"

#include <cmath>
#include <cstdio>

#include "engine/runtime/Director.h"
#include "game/bonus/FortuneWheelScene.h"
#include "game/bonus/MatakaScene.h"
#include "game/bonus/VideoPokerScene.h"
#include "game/ui/LabelFit.h"
#include "game/ui/ScreenText.h"

namespace {

const engine::Color4B kBlack(0, 0, 0, 255);

struct ItemSpec {
  const char* image;  // format with one %s for the folder
  const char* title;
};

// Indexed by kind, so the rows keep the order of the kind constants and of defaultGames; a row
// moved alone would start a different game from the one its picture shows.
constexpr ItemSpec kItems[BonusScene::kGameCount] = {
    {"%siconvideopoker.png", "Video Poker"},
    {"%swheelicon.png", "Wheel Of Fortune"},
    {"%sbigbet.png", "Big Bet"},
};

// The wheel is a layer, so it needs a scene around it before it can be pushed. A layer that cannot
// be built gives null, which the tap handler takes as nothing to start.
engine::Ptr<engine::Scene> wheelScene() {
  auto layer = FortuneWheelScene::create();
  if (!layer) return nullptr;
  auto scene = engine::Scene::create();
  scene->addChild(layer);
  return scene;
}

}  // namespace

engine::Ptr<bonusItem> bonusItem::create(const std::string& image, const std::string& title, int32_t kind) {
  auto item = engine::make<bonusItem>();
  item->image = image;
  item->title = title;
  item->kind = kind;
  return item;
}

std::array<BonusScene::GameFactory, BonusScene::kGameCount> BonusScene::defaultGames() {
  return {GameFactory{&VideoPokerScene::scene}, GameFactory{wheelScene}, GameFactory{&MatakaScene::scene}};
}

bool BonusScene::init() {
  if (!initBase()) return false;
  imageFolder = kFolder;
  games = defaultGames();
  return true;
}

std::string BonusScene::image(const char* format) const { return imageName(format, imageFolder); }

BonusScene* BonusScene::getBackGroundLayer(const std::string& /*credits*/) {
  constexpr float w = 800, h = 1280;
  initBase(w, h);
  // Without this a second call would append a second set of items, and their indices would no
  // longer be valid kinds.
  items.clear();
  for (int kind = 0; kind < kGameCount; ++kind)
    items.push_back(bonusItem::create(image(kItems[kind].image), kItems[kind].title, kind));

  const float unit = captionUnit(visibleSize.width);
  addGraphics(w / 2 - 343, h / 2 - 481, image("%spop-bg.png"));
  addButton(2 * w / 3 - 10, h / 2 + 381, image("%sclose-nor.png"), image("%sclose-focus.png"), image("%sclose-nor.png"),
            &BonusScene::close1Callback)
      ->setMainAction(true);
  const std::string closeCorner = image("%sclosebonus.png");
  addButton(w / 2 + 273, h / 2 - 491, closeCorner, closeCorner, closeCorner, &BonusScene::close1Callback);
  auto message = engine::Label::createWithTTF("You got bonus games, tap on icon to play", fontName, unit * 0.9f,
                                              engine::Size(650, 250), engine::TextHAlignment::CENTER,
                                              engine::TextVAlignment::CENTER);
  message->setTextColor(kBlack);
  addLabel(w / 2, h / 2 - 381, message.get());

  // With w = 800, 400 / 3 = 133.33 is cut to 133, so the columns start at 133, 333 and 533; the
  // first row is at 640 - 271 = 369.
  const float firstX = std::trunc((w - 400) / 3);
  const float firstY = h / 2 - 271;
  for (size_t i = 0; i < items.size() && i < static_cast<size_t>(kColumns * kRows); ++i) {
    const bonusItem& item = *items[i];
    // Items fill the grid row by row: i = 2 is the last column of row 0, and i = 3 would open row
    // 1, 240 units lower.
    const float x = firstX + 200.f * static_cast<float>(i % kColumns);
    const float y = firstY + 240.f * static_cast<float>(i / kColumns);
    engine::MenuItemImage* icon = addButton(x + 30, y, item.image, item.image, item.image,
                                            &BonusScene::plaBonusCallback);
    // plaBonusCallback reads this tag back as the kind, which holds because the items were pushed
    // in kind order.
    icon->setTag(static_cast<int>(i));
    icon->setScale(2.0f);
    auto caption = engine::Label::createWithTTF(item.title, fontName, unit * 0.7f, engine::Size(200, 200),
                                                engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    caption->setTextColor(kBlack);
    fitOnOneLine(*caption, caption->getDimensions().width);
    addLabel(x + 70, y + 130, caption.get());
  }
  return this;
}

void BonusScene::plaBonusCallback(engine::Ref* sender) {
  // One game per hub: nothing more once the closing zoom has begun.
  if (isClosing()) return;
  auto* icon = dynamic_cast<engine::Node*>(sender);
  // A sender that is not a node gives -1, which fails the range check, so the hub closes without
  // starting a game.
  const int kind = icon ? icon->getTag() : -1;
  if (kind >= 0 && kind < kGameCount && games[static_cast<size_t>(kind)]) {
    auto game = games[static_cast<size_t>(kind)]();
    // A game that could not be built starts nothing; the hub just closes.
    if (game && !game->getChildren().empty()) {
      engine::Director::getInstance()->pushScene(game);
      // Its zoom-out waits while the machine is covered; the machine must come
      // back without the hub on show.
      setVisible(false);
    }
  }
  close();
}

void BonusScene::close1Callback(engine::Ref* /*sender*/) { close(); }

void BonusScene::onKeyReleased(engine::KeyCode key, engine::Event* event) {
  if (key != engine::KeyCode::Back) return;
  // Back closes the hub only; the machine beneath must not take it as well.
  if (event) event->stopPropagation();
  // During the closing zoom the key is still consumed above, but close does not run a second time.
  if (!isClosing()) close();
}

void BonusScene::close() {
  if (dialogOwner) dialogOwner->dialogOpen = false;
  removeDialogZoomed(this);
}
