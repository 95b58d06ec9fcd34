/*
 * Computes the demo's artwork in code and puts it in the texture cache under file-like names.
 * registerArt gives add a function from a point to a colour, and add calls it once per pixel. Most
 * shapes find their distance to an edge and let coverage turn it into alpha, which smooths the
 * outline over one pixel.
 */
#include "DemoArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/TextureCache.h"

namespace demo {

namespace {

using engine::Texture2D;

// Clamping keeps a channel of, say, 300 from spilling into its neighbour's bits.
uint32_t argb(int a, int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Coverage of a pixel by a shape given as a signed distance (negative inside).
float coverage(float distance) { return std::clamp(0.5f - distance, 0.f, 1.f); }

void add(const char* name, int w, int h, const std::function<uint32_t(float x, float y)>& shade) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = shade(x + 0.5f, y + 0.5f);
  engine::TextureCache::getInstance()->addTexture(name, Texture2D::createWithPixels(w, h, pixels, name));
}

// Signed distance to the outline. For 360 by 120 with radius 36, the point (360, 60) gives qx = 36
// and qy = -24, so 36 + 0 - 36 = 0, on the edge; the centre gives 0 - 24 - 36 = -60.
float roundedBoxDistance(float x, float y, float w, float h, float radius) {
  const float qx = std::fabs(x - w / 2) - (w / 2 - radius), qy = std::fabs(y - h / 2) - (h / 2 - radius);
  const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
  return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

// The shade runs from top to bottom and is the red value; equal ends give a flat face. The outer 5
// pixels take the border colour.
void addButton(const char* name, int top, int bottom, int border) {
  constexpr int w = 360, h = 120;
  add(name, w, h, [=](float x, float y) {
    const float d = roundedBoxDistance(x, y, w, h, 36);
    const float a = coverage(d);
    const float t = y / h;
    const int shade = static_cast<int>(top + (bottom - top) * t);
    const bool rim = d > -5;
    return argb(static_cast<int>(a * 255), rim ? border : shade, rim ? border : shade / 2 + 40, rim ? border / 3 : 20);
  });
}

}  // namespace

void registerArt() {
  add("demo/background.png", 800, 1280, [](float x, float y) {
    const float t = y / 1280.f;
    // The glow is 1 at (400, 560) and falls to 1/e at 300 pixels, as 300 squared is 90000.
    const float glow = std::exp(-((x - 400) * (x - 400) + (y - 560) * (y - 560)) / 90000.f);
    return argb(255, static_cast<int>(10 + 30 * glow), static_cast<int>(40 + 60 * (1 - t) + 80 * glow),
                static_cast<int>(60 + 40 * t + 60 * glow));
  });
  addButton("demo/button.png", 250, 170, 255);
  addButton("demo/button-pressed.png", 170, 110, 220);
  addButton("demo/button-disabled.png", 120, 120, 140);
  add("demo/star.png", 256, 256, [](float x, float y) {
    const float dx = x - 128, dy = y - 128;
    const float angle = std::atan2(dy, dx), radius = std::hypot(dx, dy);
    // The cosine's absolute value peaks every 72 degrees, which makes five points, reaching from
    // radius 70 out to 120.
    const float edge = 70 + 50 * std::pow(std::fabs(std::cos(2.5f * angle)), 3.f);
    const float a = coverage(radius - edge);
    return argb(static_cast<int>(a * 255), 255, static_cast<int>(200 + 55 * (1 - radius / 128)), 60);
  });
  add("demo/chip.png", 128, 128, [](float x, float y) {
    const float d = std::hypot(x - 64, y - 64);
    const float a = coverage(d - 60);
    // Cuts the rim into eight 45-degree sectors. Adding 8 keeps the value positive, since
    // truncation would otherwise merge the two sectors around zero.
    const bool stripe = static_cast<int>(std::atan2(y - 64, x - 64) * 4 / 3.14159f + 8) % 2 == 0 && d > 44;
    return argb(static_cast<int>(a * 230), stripe ? 240 : 200, stripe ? 240 : 30, stripe ? 240 : 40);
  });
}

}  // namespace demo
