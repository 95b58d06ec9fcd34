/*
 * Builds a promotion screen with four picture tiles that slide into place, one of which, picked at
 * random, pulses after a delay. Touching a tile passes its number to the host, while the main
 * picture, the close button and the Back key lead on to the splash scene. init() creates the
 * tiles, starts their slides and schedules the pulse; highlightAd carries the choice from init()
 * to showBackImage().
 */
#include "game/app/CrossAds.h"

#include <array>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/core/Json.h"
#include "engine/core/Seams.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Director.h"
#include "game/app/SplashScene.h"
#include "game/host/JavaInvoke.h"
#include "game/state/gameData.h"

namespace {

struct Tile {
  const char* picture;
  float x, y;    // top-left corner
  float dx, dy;  // start offset, node units (y up)
};
constexpr std::array<Tile, CrossAds::kTileCount> kTiles = {{
    {"crossad1.png", 50, 630, -400, 0},
    {"crossad2.png", 450, 630, 400, 0},
    {"crossad3.png", 50, 930, -400, -300},
    {"crossad4.png", 450, 930, 400, -300},
}};

}  // namespace

engine::Ptr<engine::Scene> CrossAds::scene() {
  auto scene = engine::Scene::create();
  if (auto screen = engine::createNode<CrossAds>()) scene->addChild(screen);
  return scene;
}

// One missing tile picture is enough to answer false; the main picture, close button and bar are
// not checked.
bool CrossAds::isAdready() {
  const engine::FileUtils* files = engine::FileUtils::getInstance();
  for (const Tile& tile : kTiles)
    if (!files->isFileExist(tile.picture)) return false;
  return true;
}

bool CrossAds::init() {
  if (!initBase()) return false;
  // Keeps the two low bits, giving 0 to 3, one for each tile.
  const uint32_t k = engine::random32() & 3u;
  std::vector<engine::MenuItemImage*> tiles;
  tiles.push_back(
      addButton(0, 0, "crossadmain1.png", "crossadmain1.png", "crossadmain1.png", &CrossAds::gotoGameScreen));
  addButton(static_cast<float>(screenWidth - 70), -8, "adclose1.png", "adclose1.png", "adclose1.png",
            &CrossAds::gotoGameScreen)
      ->setScale(0.6f);
  addGraphics(0, 640, "adbar1.png");
  // 35 * 0.55 is 19.25, which the inner cast cuts to a size of 19.
  addLabel(400, 660, "More Games", static_cast<float>(static_cast<int>(35 * 0.55)));

  for (size_t n = 0; n < kTiles.size(); ++n) {
    const Tile& tile = kTiles[n];
    engine::MenuItemImage* button = addButton(tile.x, tile.y, tile.picture, tile.picture, tile.picture,
                                              &CrossAds::showad);
    button->setRotation(90);
    // Tags run from 1 to 4, which leaves 0 free for inspect() to report that no tile is
    // highlighted.
    button->setTag(static_cast<int>(n) + 1);
    tiles.push_back(button);
  }
  // tiles[0] is the main picture, so tile n sits at n + 1: k = 2 picks tiles[3], whose tag is 3.
  highlightAd = tiles[k + 1];
  for (size_t n = 0; n < kTiles.size(); ++n) showStartAction(tiles[n + 1], kTiles[n].dx, kTiles[n].dy);
  scheduleOnce(&CrossAds::showBackImage, kPulseDelay);
  return true;
}

void CrossAds::showStartAction(engine::Node* tile, float dx, float dy) {
  // The final position must be read before the tile is moved, as it is the target of the slide.
  // The third tile, with offsets -400 and -300, starts 400 to the left of it and 300 below.
  const engine::Vec2 home = tile->getPosition();
  tile->setScale(kTileScale);
  tile->setPosition(engine::Vec2(home.x + dx, home.y + dy));
  tile->runAction(engine::MoveTo::create(kSlideSeconds, home));
}

void CrossAds::showBackImage(float /*elapsed*/) {
  if (!highlightAd) return;
  // The second factor is the inverse of the first, so each round returns to the tile's own scale
  // and the pulse does not drift.
  highlightAd->runAction(engine::RepeatForever::create(engine::Sequence::create(
      engine::ScaleBy::create(1.0f, kPulseScale), engine::ScaleBy::create(1.0f, 1.0f / kPulseScale))));
}

void CrossAds::showad(engine::Ref* sender) {
  auto* tile = dynamic_cast<engine::Node*>(sender);
  if (!tile) return;
  // Does nothing when the host has no "showCrossAd" (II)V.
  javaInvoke::showCrossAd(tile->getTag(), gameData::DownloadMarket);
}

void CrossAds::gotoGameScreen(engine::Ref* /*sender*/) {
  // A second press or the Back key during the change would otherwise replace the scene again.
  if (leaving_) return;
  leaving_ = true;
  engine::Director::getInstance()->replaceScene(SplashScene::scene());
}

void CrossAds::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
  if (key == engine::KeyCode::Back) gotoGameScreen(nullptr);
}

void CrossAds::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("highlightAd");
  out.Int(highlightAd ? highlightAd->getTag() : 0);
}
