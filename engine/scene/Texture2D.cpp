/*
 * Keeps an image's pixels in an SDL surface and makes a renderer copy when one is asked for. Each
 * texture holds one copy at a time, labelled with the serial of the renderer it was made for. A
 * list of live textures lets a departing renderer drop its copies, after which the next draw
 * uploads again from the surface.
 */
#include "engine/scene/Texture2D.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Live textures, so that a renderer going away can clear their copies.
std::vector<Texture2D*>& liveTextures() {
  static std::vector<Texture2D*> all;
  return all;
}
}  // namespace

// The surface is consumed on failure too: each path that returns null has freed it or was given
// none.
Ptr<Texture2D> Texture2D::createWithSurface(SDL_Surface* surface, std::string name) {
  if (!surface) return nullptr;
  if (surface->w > kMaxSide || surface->h > kMaxSide || surface->w <= 0 || surface->h <= 0) {
    logf(LogLevel::Error, "engine", "image %s is %d x %d; images are at most %d pixels a side", name.c_str(),
         surface->w, surface->h, kMaxSide);
    SDL_FreeSurface(surface);
    return nullptr;
  }
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!converted) {
      logf(LogLevel::Error, "engine", "cannot convert image %s: %s", name.c_str(), SDL_GetError());
      return nullptr;
    }
    surface = converted;
  }
  return make<Texture2D>(surface, std::move(name));
}

Ptr<Texture2D> Texture2D::createWithPixels(int width, int height, const std::vector<uint32_t>& argb, std::string name) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by pitch in bytes, since a surface may pad its rows beyond the width.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    std::copy_n(argb.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width, row);
  }
  return make<Texture2D>(surface, std::move(name));
}

Texture2D::Texture2D(SDL_Surface* surface, std::string name)
    : surface_(surface), name_(std::move(name)), width_(surface->w), height_(surface->h) {
  liveTextures().push_back(this);
}

// Leaves the live list first, so forgetRenderer cannot meet a destroyed texture.
Texture2D::~Texture2D() {
  std::erase(liveTextures(), this);
  if (uploaded_) SDL_DestroyTexture(uploaded_);
  SDL_FreeSurface(surface_);
}

uint8_t Texture2D::alphaAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                      y * surface_->pitch);
  // Alpha is the top byte: 0x80FF0000 gives 128.
  return static_cast<uint8_t>(row[x] >> 24);
}

// Compares serials, not pointers, because a new renderer could get an old one's address. Drawing
// with two renderers in turn uploads again at each change.
SDL_Texture* Texture2D::textureFor(SDL_Renderer* renderer, uint64_t rendererSerial) {
  if (uploaded_ && uploadedFor_ == rendererSerial) return uploaded_;
  if (uploaded_) SDL_DestroyTexture(uploaded_);
  uploaded_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width_, height_);
  uploadedFor_ = rendererSerial;
  if (!uploaded_) {
    logf(LogLevel::Error, "engine", "cannot upload texture %s: %s", name_.c_str(), SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(uploaded_, nullptr, surface_->pixels, surface_->pitch);
  SDL_SetTextureBlendMode(uploaded_, SDL_BLENDMODE_BLEND);
  return uploaded_;
}

void Texture2D::forgetRenderer(uint64_t rendererSerial) {
  for (Texture2D* t : liveTextures()) {
    if (t->uploaded_ && t->uploadedFor_ == rendererSerial) {
      SDL_DestroyTexture(t->uploaded_);
      // Cleared so that neither the destructor nor textureFor uses the destroyed copy.
      t->uploaded_ = nullptr;
      t->uploadedFor_ = 0;
    }
  }
}

}  // namespace engine
