#pragma once
// Drawing for nodes, over one SDL_Renderer (the window's accelerated one or
// the software renderer of the headless target). Coordinates given to it are
// a node's local coordinates plus the node's world transform; the context
// maps the 800 × 1280 design area (y up) onto the output, which is exactly
// the design size headless and the window's size (stretched) on the desktop.
#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"

struct SDL_Renderer;

namespace engine {

class Texture2D;

class RenderContext {
 public:
  // Does not own the renderer; the owner must destroy this context before it.
  RenderContext(SDL_Renderer* renderer, Size designSize);
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Clears to an opaque colour and sets the scale from design units to the output.
  void beginFrame(Color3B clear);

  // Draws the texels `source` (pixels, from the texture's top-left) into the
  // local rectangle `local` (y up) under `world`, tinted and faded.
  void drawTexture(Texture2D& texture, const Rect& source, const Rect& local, const AffineTransform& world,
                   const Color3B& color, uint8_t opacity, bool flipX = false, bool flipY = false);
  void fillRect(const Rect& local, const AffineTransform& world, const Color4B& color);
  // A convex or fan-shaped polygon given in local coordinates.
  void fillPolygon(const std::vector<Vec2>& local, const AffineTransform& world, const Color4B& color);
  void drawLine(Vec2 from, Vec2 to, float width, const AffineTransform& world, const Color4B& color);

  // Restricts drawing to a world rectangle (nested clips intersect).
  void pushClip(const Rect& worldRect);
  void popClip();

  SDL_Renderer* renderer() const { return renderer_; }
  uint64_t serial() const { return serial_; }
  Size designSize() const { return design_; }
  // Draw calls since beginFrame (for benches and tests).
  unsigned drawCalls() const { return drawCalls_; }

 private:
  Vec2 toScreen(Vec2 world) const { return {world.x, design_.height - world.y}; }
  void applyClip();

  SDL_Renderer* renderer_;
  Size design_;
  uint64_t serial_;
  std::vector<Rect> clips_;
  unsigned drawCalls_ = 0;
};

}  // namespace engine
