/*
 * Gives each test a clean engine: fresh temporary folders, an empty texture cache and a reset
 * Director, set up in the constructor and undone in the destructor. Since the Director and the
 * caches are process-wide, the static helpers act on whatever test is current. Time moves only
 * when run() or frames() steps it, and tap() and screenRect() convert between the screens' y-down
 * units and the engine's y-up ones.
 */
#include "tests/game/support/ScreenFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/DataFolder.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "game/state/gameData.h"

namespace fs = std::filesystem;

namespace gametest {

namespace {

std::string makeTempFolder(const char* prefix) {
  // mkdtemp() writes the chosen name over the X characters, which is why the pattern is a mutable
  // string.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  return mkdtemp(pattern.data());
}

}  // namespace

ScreenFixture::ScreenFixture() : data_(makeTempFolder("screen-data")), assets_(makeTempFolder("screen-assets")) {
  engine::setDataFolder(data_);
  director()->reset();
  director()->setDesignResolutionSize(800, 1280);
  engine::FileUtils::getInstance()->setDefaultResourceRootPath(assets_);
  engine::FileUtils::getInstance()->setSearchPaths({});
  engine::TextureCache::getInstance()->removeAllTextures();
}

ScreenFixture::~ScreenFixture() {
  director()->reset();
  engine::TextureCache::getInstance()->removeAllTextures();
  engine::closeAllFonts();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(data_, ignored);
  fs::remove_all(assets_, ignored);
}

void ScreenFixture::run(engine::Scene* scene) {
  director()->runWithScene(scene);
  director()->step(kFrame);
}

void ScreenFixture::frames(int count) {
  for (int i = 0; i < count; ++i) director()->step(kFrame);
}

// No frame is stepped here, so work the screen leaves to its next update needs a frames() call
// afterwards. At height 1280, a tap at y = 100 reaches the engine at 1180.
void ScreenFixture::tap(float x, float y) {
  const float height = director()->getVisibleSize().height;
  auto* input = director()->getEventDispatcher();
  input->touchBegan(engine::Vec2(x, height - y));
  input->touchEnded(engine::Vec2(x, height - y));
}

void ScreenFixture::image(const std::string& name, int width, int height, uint32_t argb) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
  engine::TextureCache::getInstance()->addTexture(name,
                                                  engine::Texture2D::createWithPixels(width, height, pixels, name));
}

void ScreenFixture::assetFile(const std::string& name) const {
  // The name may contain folders, so the parents are made first; opening the file would fail
  // without them.
  const fs::path path = fs::path(assets_) / name;
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

engine::Rect ScreenFixture::screenRect(const engine::Node* node) {
  const engine::Rect world = node->getWorldBoundingBox();
  const float height = director()->getVisibleSize().height;
  // The upper edge becomes the origin: at height 1280, a node spanning world y 1000 to 1100 starts
  // at 1280 − 1100 = 180.
  return {world.getMinX(), height - world.getMaxY(), world.size.width, world.size.height};
}

}  // namespace gametest
