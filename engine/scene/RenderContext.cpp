#include "engine/scene/RenderContext.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/Texture2D.h"

namespace engine {

namespace {
uint64_t nextSerial = 0;
constexpr float kEpsilon = 1e-4f;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;
}  // namespace

// The renderers cut a float rectangle's position and size to whole pixels
// separately, so two images that share an edge could leave a one-pixel gap
// between them (visible as seams in nine-slice panels). Rounding both edges to
// the pixel grid instead makes shared edges land on the same pixel.
static SDL_FRect snappedToPixels(SDL_Renderer* renderer, float x, float y, float w, float h) {
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer, &scaleX, &scaleY);
  if (scaleX <= 0 || scaleY <= 0) return SDL_FRect{x, y, w, h};
  // A small bias keeps a whole pixel count from truncating to one less.
  constexpr float kBias = 0.01f;
  auto snap = [](float start, float length, float scale, float& outStart, float& outLength) {
    const float first = std::round(start * scale), last = std::round((start + length) * scale);
    outStart = (first + kBias) / scale;
    outLength = (last - first + (last >= first ? kBias : -kBias)) / scale;
  };
  SDL_FRect snapped{};
  snap(x, w, scaleX, snapped.x, snapped.w);
  snap(y, h, scaleY, snapped.y, snapped.h);
  return snapped;
}

RenderContext::RenderContext(SDL_Renderer* renderer, Size designSize)
    : renderer_(renderer), design_(designSize), serial_(++nextSerial) {}

RenderContext::~RenderContext() { Texture2D::forgetRenderer(serial_); }

void RenderContext::beginFrame(Color3B clear) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderSetScale(renderer_, static_cast<float>(w) / design_.width, static_cast<float>(h) / design_.height);
  clips_.clear();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(renderer_);
  drawCalls_ = 0;
}

void RenderContext::drawTexture(Texture2D& texture, const Rect& source, const Rect& local, const AffineTransform& world,
                                const Color3B& color, uint8_t opacity, bool flipX, bool flipY) {
  if (opacity == 0 || local.size.width == 0 || local.size.height == 0) return;
  SDL_Texture* sdl = texture.textureFor(renderer_, serial_);
  if (!sdl) return;
  SDL_SetTextureColorMod(sdl, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(sdl, opacity);
  const SDL_Rect src{static_cast<int>(std::lround(source.origin.x)), static_cast<int>(std::lround(source.origin.y)),
                     static_cast<int>(std::lround(source.size.width)), static_cast<int>(std::lround(source.size.height))};

  // The image's top-left corner and its two edges, on screen (y down).
  const Vec2 topLeft = toScreen(world.apply({local.getMinX(), local.getMaxY()}));
  const Vec2 topRight = toScreen(world.apply({local.getMaxX(), local.getMaxY()}));
  const Vec2 bottomLeft = toScreen(world.apply({local.getMinX(), local.getMinY()}));
  const Vec2 across = topRight - topLeft;
  const Vec2 down = bottomLeft - topLeft;
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  ++drawCalls_;

  if (std::fabs(across.y) < kEpsilon && std::fabs(down.x) < kEpsilon) {
    SDL_FRect dst = snappedToPixels(renderer_, topLeft.x, topLeft.y, across.x, down.y);
    if (dst.w < 0) {
      dst.x += dst.w;
      dst.w = -dst.w;
      flip ^= SDL_FLIP_HORIZONTAL;
    }
    if (dst.h < 0) {
      dst.y += dst.h;
      dst.h = -dst.h;
      flip ^= SDL_FLIP_VERTICAL;
    }
    if (flip == 0) {
      SDL_RenderCopyF(renderer_, sdl, &src, &dst);
    } else {
      SDL_RenderCopyExF(renderer_, sdl, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
    return;
  }

  // Rotated (and possibly mirrored): SDL turns about the rectangle's centre.
  const float w = across.length(), h = down.length();
  const double angle = std::atan2(across.y, across.x) * kDegrees;
  // With the width along `across`, an unmirrored image's downward edge is
  // `across` turned a quarter clockwise on screen.
  const Vec2 expectedDown(-across.y, across.x);
  if (expectedDown.x * down.x + expectedDown.y * down.y < 0) flip ^= SDL_FLIP_VERTICAL;
  const Vec2 centre = topLeft + across * 0.5f + down * 0.5f;
  const SDL_FRect dst{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
  SDL_RenderCopyExF(renderer_, sdl, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void RenderContext::fillRect(const Rect& local, const AffineTransform& world, const Color4B& color) {
  fillPolygon({local.origin, {local.getMaxX(), local.getMinY()}, {local.getMaxX(), local.getMaxY()},
               {local.getMinX(), local.getMaxY()}},
              world, color);
}

void RenderContext::fillPolygon(const std::vector<Vec2>& local, const AffineTransform& world, const Color4B& color) {
  if (local.size() < 3 || color.a == 0) return;
  std::vector<SDL_Vertex> vertices;
  vertices.reserve(local.size());
  for (const Vec2& p : local) {
    const Vec2 s = toScreen(world.apply(p));
    vertices.push_back(SDL_Vertex{{s.x, s.y}, {color.r, color.g, color.b, color.a}, {0, 0}});
  }
  std::vector<int> indices;
  indices.reserve((local.size() - 2) * 3);
  for (int i = 1; i + 1 < static_cast<int>(local.size()); ++i) {
    indices.push_back(0);
    indices.push_back(i);
    indices.push_back(i + 1);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
  ++drawCalls_;
}

void RenderContext::drawLine(Vec2 from, Vec2 to, float width, const AffineTransform& world, const Color4B& color) {
  const Vec2 along = to - from;
  const float length = along.length();
  if (length == 0) return;
  const Vec2 side = Vec2(-along.y, along.x) * (width * 0.5f / length);
  fillPolygon({from + side, to + side, to - side, from - side}, world, color);
}

void RenderContext::pushClip(const Rect& worldRect) {
  Rect r = worldRect;
  if (!clips_.empty()) {
    const Rect& outer = clips_.back();
    const float minX = std::max(r.getMinX(), outer.getMinX()), maxX = std::min(r.getMaxX(), outer.getMaxX());
    const float minY = std::max(r.getMinY(), outer.getMinY()), maxY = std::min(r.getMaxY(), outer.getMaxY());
    r = Rect(minX, minY, std::max(0.f, maxX - minX), std::max(0.f, maxY - minY));
  }
  clips_.push_back(r);
  applyClip();
}

void RenderContext::popClip() {
  if (!clips_.empty()) clips_.pop_back();
  applyClip();
}

void RenderContext::applyClip() {
  if (clips_.empty()) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const Rect& r = clips_.back();
  const SDL_Rect clip{static_cast<int>(std::floor(r.getMinX())), static_cast<int>(std::floor(design_.height - r.getMaxY())),
                      static_cast<int>(std::ceil(r.size.width)), static_cast<int>(std::ceil(r.size.height))};
  SDL_RenderSetClipRect(renderer_, &clip);
}

}  // namespace engine

