#pragma once
// Where frames are drawn: the desktop window (accelerated renderer, stretched
// to the window) or the headless off-screen image (software renderer at the
// design size). Both draw through the same RenderContext, so a headless
// screenshot shows what the window shows.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/scene/RenderContext.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class RenderTarget {
 public:
  virtual ~RenderTarget() = default;
  RenderContext& context() { return *context_; }
  // Writes the last drawn frame as an opaque PNG at the design size.
  virtual bool writePng(const std::string& path) = 0;
  // A hash of the last drawn frame's colours (alpha left out). The headless
  // image's is the same on every machine; a window's depends on its size.
  virtual uint64_t frameHash() = 0;
  // Shows the drawn frame (window) or does nothing (headless).
  virtual void present() {}
  // A window position in pixels to design units (y up).
  virtual Vec2 toDesign(int x, int y) const = 0;

 protected:
  std::unique_ptr<RenderContext> context_;
};

// Software renderer into an ARGB8888 image of the design size.
class HeadlessTarget : public RenderTarget {
 public:
  // Null target (logged) when SDL cannot make the image or the renderer.
  static std::unique_ptr<HeadlessTarget> create(Size design);
  ~HeadlessTarget() override;
  bool writePng(const std::string& path) override;
  uint64_t frameHash() override;
  Vec2 toDesign(int x, int y) const override;
  // The frame's pixels (for tests and benches).
  SDL_Surface* surface() const { return surface_; }

 private:
  HeadlessTarget(SDL_Surface* surface, SDL_Renderer* renderer, Size design);
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  Size design_;
};

// How a window is made: the desktop's is resizable with the accelerated
// renderer; the browser page sizes its canvas itself, at the screen's pixel
// density, and may ask for the software renderer.
struct WindowOptions {
  bool resizable = true;
  bool highDensity = false;
  bool software = false;
};

// A window with the accelerated renderer (software if none, or if asked).
class WindowTarget : public RenderTarget {
 public:
  static std::unique_ptr<WindowTarget> create(Size design, int width, int height, const std::string& title,
                                              const WindowOptions& options = {});
  ~WindowTarget() override;
  bool writePng(const std::string& path) override;
  uint64_t frameHash() override;
  void present() override;
  Vec2 toDesign(int x, int y) const override;
  SDL_Window* window() const { return window_; }

 private:
  WindowTarget(SDL_Window* window, SDL_Renderer* renderer, Size design);
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  Size design_;
};

// Writes ARGB8888 pixels as an opaque RGB PNG (alpha dropped), creating the
// folder if needed.
bool writeOpaquePng(SDL_Surface* argb, const std::string& path);
// A 64-bit FNV-1a hash of ARGB8888 pixels with their alpha cleared, taken two
// pixels a step.
uint64_t hashOpaquePixels(SDL_Surface* argb);

}  // namespace engine
