#pragma once
// Drawing for nodes, over one SDL_Renderer (the window's accelerated one or
// the software renderer of the headless target). Coordinates given to it are
// a node's local coordinates plus the node's world transform; the context
// maps the 800 × 1280 design area (y up) onto the output: exactly the design
// size headless, and in a window the largest rectangle of the design's shape
// that fits, centred, with bars of the clear colour around it.
//
// A window's context can keep each frame's draw calls instead of drawing
// them at once (setSkipUnchangedFrames): endFrame then draws only when the
// calls differ from the last frame drawn, so a screen where nothing moves
// costs no drawing and no present.
#include <SDL_rect.h>
#include <SDL_render.h>

#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Texture2D;

// Where the design area lands on an output of w × h pixels (its shape kept).
struct DesignFit {
  int x = 0, y = 0, w = 0, h = 0;
  bool fills(int outputW, int outputH) const { return x == 0 && y == 0 && w == outputW && h == outputH; }
};
DesignFit fitDesign(int outputW, int outputH, Size design);

class RenderContext {
 public:
  // Does not own the renderer; the owner must destroy this context before it.
  RenderContext(SDL_Renderer* renderer, Size designSize);
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Clears to an opaque colour and sets the scale from design units to the output.
  void beginFrame(Color3B clear);
  // Ends the frame; true when it was drawn (always, unless unchanged frames
  // are skipped and this one equals the last one drawn).
  bool endFrame();
  void setSkipUnchangedFrames(bool skip);
  // The next frame is drawn even if unchanged (the window was exposed or resized).
  void invalidate() { invalid_ = true; }
  bool frameDrawn() const { return drawn_; }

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
  // One draw call as the renderer takes it.
  struct Command {
    enum Kind : uint8_t { Copy, CopyRotated, Polygon, Clip } kind = Copy;
    Ptr<Texture2D> texture;  // held, so the pointer identifies it while kept
    SDL_Texture* sdl = nullptr;
    SDL_Rect source{};
    SDL_FRect target{};
    double angle = 0;
    int flip = 0;
    Color3B color;
    uint8_t opacity = 255;
    uint32_t firstVertex = 0, vertexCount = 0;  // Polygon: in vertices_
    bool clipped = false;                       // Clip: clip on, in source
    bool operator==(const Command& other) const;
  };

  Vec2 toScreen(Vec2 world) const { return {world.x, design_.height - world.y}; }
  void applyClip();
  void submit(Command command);
  void run(const Command& command, const std::vector<SDL_Vertex>& vertices);
  void clearOutput();

  SDL_Renderer* renderer_;
  Size design_;
  uint64_t serial_;
  std::vector<Rect> clips_;
  unsigned drawCalls_ = 0;
  Color3B clear_;
  bool letterboxed_ = false;

  bool skipUnchanged_ = false;
  bool invalid_ = true;
  bool drawn_ = false;
  DesignFit fit_;
  std::vector<Command> commands_, drawnCommands_;
  std::vector<SDL_Vertex> vertices_, drawnVertices_;
  Color3B drawnClear_;
  DesignFit drawnFit_;
};

}  // namespace engine
