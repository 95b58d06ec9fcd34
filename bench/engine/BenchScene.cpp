/*
 * Supplies the picture that both renderers draw: the disc's pixels, functions that turn an index
 * into a position or a text, and a scene assembled from them. The bare SDL loop calls the same
 * index functions, so changing a position or text here changes both frames alike.
 */
#include "BenchScene.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace bench {

engine::Ptr<engine::Texture2D> discTexture() {
  std::vector<uint32_t> pixels(128 * 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const float d = std::hypot(x - 63.5f, y - 63.5f);
      // Alpha climbs by 8 per pixel inward from radius 64 and levels off at 200 from radius 39; at
      // d = 60 it is 32. Clamping comes before the cast because the corners give negative values.
      const auto a = static_cast<uint32_t>(std::clamp((64 - d) * 8, 0.f, 200.f));
      pixels[static_cast<size_t>(y * 128 + x)] = a << 24 | (200u << 16) | (static_cast<uint32_t>(x * 2) << 8) | 60u;
    }
  }
  return engine::Texture2D::createWithPixels(128, 128, pixels, "bench/disc");
}

SDL_FPoint spriteCentre(int i) {
  // The remainders keep x in 64..735 and y in 64..1215, so a sprite reaching 64 units each way
  // stays inside 800 × 1280. Sprite 7 lands at (71, 1121).
  return {static_cast<float>(64 + (i * 97) % 672), static_cast<float>(64 + (i * 151) % 1152)};
}

SDL_FPoint labelCentre(int i) { return {400, static_cast<float>(60 + i * 60)}; }

const char* labelText(int i) {
  static const char* texts[] = {"CREDITS 1500", "BET 8", "LINES 3", "WIN PAID 240", "GAMES 17"};
  return texts[i % 5];
}

engine::Ptr<engine::Scene> buildScene(const engine::Ptr<engine::Texture2D>& disc) {
  auto scene = engine::Scene::create();
  for (int i = 0; i < kSprites; ++i) {
    auto sprite = engine::Sprite::createWithTexture(disc);
    const SDL_FPoint c = spriteCentre(i);
    sprite->setPosition(c.x, c.y);
    scene->addChild(sprite);
  }
  for (int i = 0; i < kLabels; ++i) {
    auto label = engine::Label::createWithSystemFont(labelText(i), "Arial Bold", 32);
    const SDL_FPoint c = labelCentre(i);
    label->setPosition(c.x, c.y);
    scene->addChild(label, 1);
  }
  return scene;
}

}  // namespace bench
