#pragma once
// An image ready to draw. It keeps its pixels (ARGB8888, straight alpha) in
// memory and uploads them to each renderer that draws it on first use, so a
// texture can be made before any window exists and survives a renderer
// being replaced.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Texture2D : public Ref {
 public:
  // Larger images are refused (every renderer can hold this size).
  static constexpr int kMaxSide = 8192;
  // Takes ownership of the surface (converted to ARGB8888 if needed); null
  // if the surface is null, too large or cannot be converted.
  static Ptr<Texture2D> createWithSurface(SDL_Surface* surface, std::string name);
  // Pixels are 0xAARRGGBB, row by row from the top.
  static Ptr<Texture2D> createWithPixels(int width, int height, const std::vector<uint32_t>& argb, std::string name);
  ~Texture2D() override;

  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  // The file it came from (as asked for) or the name it was made under.
  const std::string& getName() const { return name_; }
  // Alpha of the pixel at (x, y) from the top-left; 0 outside.
  uint8_t alphaAt(int x, int y) const;

  // The renderer's copy, uploaded on first call for that renderer.
  SDL_Texture* textureFor(SDL_Renderer* renderer, uint64_t rendererSerial);
  // Called by a renderer that goes away: its copies are gone with it.
  static void forgetRenderer(uint64_t rendererSerial);

  Texture2D(SDL_Surface* surface, std::string name);

 private:
  SDL_Surface* surface_;
  std::string name_;
  int width_, height_;
  SDL_Texture* uploaded_ = nullptr;
  uint64_t uploadedFor_ = 0;
};

}  // namespace engine
