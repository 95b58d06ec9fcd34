/*
 * Turns drawing by nodes into SDL calls: points go through the world transform, toScreen flips
 * them to y down, and the renderer scale set in beginFrame takes design units to pixels. A draw or
 * clip change becomes a Command handed to submit, which runs it at once or, when unchanged frames
 * are skipped, keeps it for endFrame. There the recorded commands and vertices are compared with
 * those last drawn and replayed only if something differs. Draws belong between beginFrame and
 * endFrame, since beginFrame resets the scale, the clip stack and the recording.
 */
#include "engine/scene/RenderContext.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/Texture2D.h"

namespace engine {

namespace {
// Incremented before use, so the first context gets 1 and 0 stays free to mean no renderer in
// Texture2D.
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
  // At scale 1.5, a span from 1 to 2 rounds to pixels 2 and 3, and its neighbour from 2 also
  // starts at pixel 3. The length may be negative for a mirrored image, so its bias takes the same
  // sign.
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

// The smaller ratio wins, so the whole design fits: 800 x 1280 on 1000 x 1280 has scale 1 and
// lands at x 100, y 0. An empty output or design gives an all-zero fit.
DesignFit fitDesign(int outputW, int outputH, Size design) {
  DesignFit fit;
  if (outputW <= 0 || outputH <= 0 || design.width <= 0 || design.height <= 0) return fit;
  const double scale = std::min(outputW / static_cast<double>(design.width),
                                outputH / static_cast<double>(design.height));
  // The clamp keeps a very thin output from rounding a side to 0.
  fit.w = std::clamp(static_cast<int>(std::lround(design.width * scale)), 1, outputW);
  fit.h = std::clamp(static_cast<int>(std::lround(design.height * scale)), 1, outputH);
  fit.x = (outputW - fit.w) / 2;
  fit.y = (outputH - fit.h) / 2;
  return fit;
}

// Floats are compared exactly, so the smallest movement counts as a change. The SDL texture is
// left out because the held Texture2D already identifies the image.
bool RenderContext::Command::operator==(const Command& o) const {
  auto sameRect = [](const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  auto sameFRect = [](const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  return kind == o.kind && texture == o.texture && sameRect(source, o.source) && sameFRect(target, o.target) &&
         angle == o.angle && flip == o.flip && color == o.color && opacity == o.opacity &&
         firstVertex == o.firstVertex && vertexCount == o.vertexCount && clipped == o.clipped;
}

RenderContext::RenderContext(SDL_Renderer* renderer, Size designSize)
    : renderer_(renderer), design_(designSize), serial_(++nextSerial) {}

// Must run while the renderer still exists, because it destroys the texture copies made for it.
RenderContext::~RenderContext() { Texture2D::forgetRenderer(serial_); }

// Both recordings are dropped, which also releases the textures they hold. Call it between frames:
// in mid-frame, calls already recorded would be lost.
void RenderContext::setSkipUnchangedFrames(bool skip) {
  skipUnchanged_ = skip;
  invalid_ = true;
  commands_.clear();
  drawnCommands_.clear();
  vertices_.clear();
  drawnVertices_.clear();
}

// The scale is set right away even when drawing is deferred, because snappedToPixels reads it back
// from the renderer while commands are being recorded.
void RenderContext::beginFrame(Color3B clear) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_RenderSetClipRect(renderer_, nullptr);
  fit_ = fitDesign(w, h, design_);
  if (fit_.fills(w, h)) {
    // A null viewport means the whole output; it is needed only after a letterboxed frame has set
    // a smaller one.
    if (letterboxed_) SDL_RenderSetViewport(renderer_, nullptr);
    letterboxed_ = false;
    SDL_RenderSetScale(renderer_, static_cast<float>(w) / design_.width, static_cast<float>(h) / design_.height);
  } else {
    // The viewport is given in pixels at scale 1; drawing then scales into it.
    SDL_RenderSetScale(renderer_, 1, 1);
    const SDL_Rect viewport{fit_.x, fit_.y, fit_.w, fit_.h};
    SDL_RenderSetViewport(renderer_, &viewport);
    SDL_RenderSetScale(renderer_, static_cast<float>(fit_.w) / design_.width,
                       static_cast<float>(fit_.h) / design_.height);
    letterboxed_ = true;
  }
  clips_.clear();
  clear_ = clear;
  drawCalls_ = 0;
  commands_.clear();
  vertices_.clear();
  // When skipping, the clear waits for endFrame, which alone knows whether the frame will be
  // drawn.
  if (!skipUnchanged_) clearOutput();
}

void RenderContext::clearOutput() {
  // Clears the whole output, bars included.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
  SDL_RenderClear(renderer_);
}

bool RenderContext::endFrame() {
  if (!skipUnchanged_) return drawn_ = true;
  // The size test must come before std::equal, which reads as many elements from drawnVertices_ as
  // vertices_ has. Texture coordinates are not compared, as fillPolygon always writes 0.
  const bool same = !invalid_ && clear_ == drawnClear_ && fit_.x == drawnFit_.x && fit_.y == drawnFit_.y &&
                    fit_.w == drawnFit_.w && fit_.h == drawnFit_.h && commands_ == drawnCommands_ &&
                    vertices_.size() == drawnVertices_.size() &&
                    std::equal(vertices_.begin(), vertices_.end(), drawnVertices_.begin(),
                               [](const SDL_Vertex& a, const SDL_Vertex& b) {
                                 return a.position.x == b.position.x && a.position.y == b.position.y &&
                                        a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b &&
                                        a.color.a == b.color.a;
                               });
  drawn_ = !same;
  if (drawn_) {
    clearOutput();
    for (const Command& command : commands_) run(command, vertices_);
    // Swapping reuses both buffers. A skipped frame leaves the drawn lists alone, so the next
    // comparison is still with what is on screen.
    std::swap(commands_, drawnCommands_);
    std::swap(vertices_, drawnVertices_);
    drawnClear_ = clear_;
    drawnFit_ = fit_;
    invalid_ = false;
  }
  commands_.clear();
  vertices_.clear();
  return drawn_;
}

void RenderContext::submit(Command command) {
  if (skipUnchanged_) {
    commands_.push_back(std::move(command));
    return;
  }
  run(command, vertices_);
  // In immediate mode the vertices serve one command only, so each polygon starts again at index
  // 0.
  vertices_.clear();
}

void RenderContext::run(const Command& c, const std::vector<SDL_Vertex>& vertices) {
  switch (c.kind) {
    case Command::Copy:
      // Colour and alpha are state of the SDL texture, which many draws may share, so they are set
      // before each copy.
      SDL_SetTextureColorMod(c.sdl, c.color.r, c.color.g, c.color.b);
      SDL_SetTextureAlphaMod(c.sdl, c.opacity);
      if (c.flip == 0) {
        SDL_RenderCopyF(renderer_, c.sdl, &c.source, &c.target);
      } else {
        SDL_RenderCopyExF(renderer_, c.sdl, &c.source, &c.target, 0, nullptr, static_cast<SDL_RendererFlip>(c.flip));
      }
      break;
    case Command::CopyRotated:
      SDL_SetTextureColorMod(c.sdl, c.color.r, c.color.g, c.color.b);
      SDL_SetTextureAlphaMod(c.sdl, c.opacity);
      SDL_RenderCopyExF(renderer_, c.sdl, &c.source, &c.target, c.angle, nullptr,
                        static_cast<SDL_RendererFlip>(c.flip));
      break;
    case Command::Polygon: {
      // Triangles fan out from vertex 0: four vertices give 0 1 2 and 0 2 3. fillPolygon
      // guarantees at least three, so the unsigned subtraction cannot wrap.
      std::vector<int> indices;
      indices.reserve((c.vertexCount - 2) * 3);
      for (int i = 1; i + 1 < static_cast<int>(c.vertexCount); ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
      }
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      // Commands store an offset, not a pointer, since the vertex vector may move in memory while
      // a frame is recorded. The indices count from that offset.
      SDL_RenderGeometry(renderer_, nullptr, vertices.data() + c.firstVertex, static_cast<int>(c.vertexCount),
                         indices.data(), static_cast<int>(indices.size()));
      break;
    }
    case Command::Clip: SDL_RenderSetClipRect(renderer_, c.clipped ? &c.source : nullptr); break;
  }
}

void RenderContext::drawTexture(Texture2D& texture, const Rect& source, const Rect& local, const AffineTransform& world,
                                const Color3B& color, uint8_t opacity, bool flipX, bool flipY) {
  // Returning here also avoids uploading a texture that would not be seen.
  if (opacity == 0 || local.size.width == 0 || local.size.height == 0) return;
  SDL_Texture* sdl = texture.textureFor(renderer_, serial_);
  if (!sdl) return;
  Command command;
  // Kept frames hold their textures: a texture freed and another made at its
  // address could otherwise pass for the same.
  if (skipUnchanged_) command.texture = Ptr<Texture2D>(&texture);
  command.sdl = sdl;
  command.color = color;
  command.opacity = opacity;
  const SDL_Rect src{static_cast<int>(std::lround(source.origin.x)), static_cast<int>(std::lround(source.origin.y)),
                     static_cast<int>(std::lround(source.size.width)),
                     static_cast<int>(std::lround(source.size.height))};

  // The image's top-left corner and its two edges, on screen (y down).
  const Vec2 topLeft = toScreen(world.apply({local.getMinX(), local.getMaxY()}));
  const Vec2 topRight = toScreen(world.apply({local.getMaxX(), local.getMaxY()}));
  const Vec2 bottomLeft = toScreen(world.apply({local.getMinX(), local.getMinY()}));
  const Vec2 across = topRight - topLeft;
  const Vec2 down = bottomLeft - topLeft;
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  // Counts the request, even if endFrame later skips the frame.
  ++drawCalls_;

  // Edges still parallel to the screen's axes take the pixel-snapped path. This includes a half
  // turn, where both lengths are negative and the two flips below together reproduce it.
  if (std::fabs(across.y) < kEpsilon && std::fabs(down.x) < kEpsilon) {
    SDL_FRect dst = snappedToPixels(renderer_, topLeft.x, topLeft.y, across.x, down.y);
    // SDL gets a positive size: x 100 with width -40 becomes x 60 with width 40, mirrored. The
    // exclusive or lets a flip asked for by the caller cancel the mirroring.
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
    command.source = src;
    command.target = dst;
    command.flip = flip;
    submit(std::move(command));
    return;
  }

  // Rotated (and possibly mirrored): SDL turns about the rectangle's centre.
  const float w = across.length(), h = down.length();
  // With y down, a positive angle is clockwise, as SDL expects: an `across` of (0, 10) points down
  // the screen and gives 90 degrees.
  const double angle = std::atan2(across.y, across.x) * kDegrees;
  // With the width along `across`, an unmirrored image's downward edge is
  // `across` turned a quarter clockwise on screen.
  const Vec2 expectedDown(-across.y, across.x);
  // A negative dot product means the image is mirrored. For `across` (0, 10) the expected
  // direction is (-10, 0); a `down` of (10, 0) gives -100, so the vertical flip is toggled.
  if (expectedDown.x * down.x + expectedDown.y * down.y < 0) flip ^= SDL_FLIP_VERTICAL;
  const Vec2 centre = topLeft + across * 0.5f + down * 0.5f;
  command.kind = Command::CopyRotated;
  command.source = src;
  // The target is the unrotated rectangle around the centre, because SDL applies the angle itself.
  command.target = SDL_FRect{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
  command.angle = angle;
  command.flip = flip;
  submit(std::move(command));
}

void RenderContext::fillRect(const Rect& local, const AffineTransform& world, const Color4B& color) {
  // The corners go round the edge in order, as the triangle fan needs.
  fillPolygon({local.origin,
               {local.getMaxX(), local.getMinY()},
               {local.getMaxX(), local.getMaxY()},
               {local.getMinX(), local.getMaxY()}},
              world, color);
}

void RenderContext::fillPolygon(const std::vector<Vec2>& local, const AffineTransform& world, const Color4B& color) {
  if (local.size() < 3 || color.a == 0) return;
  Command command;
  command.kind = Command::Polygon;
  // Taken before the vertices are added, so it is the index of this polygon's first one.
  command.firstVertex = static_cast<uint32_t>(vertices_.size());
  command.vertexCount = static_cast<uint32_t>(local.size());
  for (const Vec2& p : local) {
    const Vec2 s = toScreen(world.apply(p));
    vertices_.push_back(SDL_Vertex{{s.x, s.y}, {color.r, color.g, color.b, color.a}, {0, 0}});
  }
  submit(std::move(command));
  ++drawCalls_;
}

void RenderContext::drawLine(Vec2 from, Vec2 to, float width, const AffineTransform& world, const Color4B& color) {
  const Vec2 along = to - from;
  const float length = along.length();
  // Avoids dividing by zero below; a line without length draws nothing.
  if (length == 0) return;
  // Perpendicular to the line and half its width long: from (0, 0) to (10, 0) at width 4 the
  // factor is 0.2 and the side is (0, 2).
  const Vec2 side = Vec2(-along.y, along.x) * (width * 0.5f / length);
  fillPolygon({from + side, to + side, to - side, from - side}, world, color);
}

// The stack stores rectangles already intersected, so popping one restores the outer clip without
// recomputing. Rectangles that do not overlap give a size of 0, not a negative one.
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

// With the stack empty, this just submits the clip as off.
void RenderContext::popClip() {
  if (!clips_.empty()) clips_.pop_back();
  applyClip();
}

// The clip goes through submit like a draw, so a recorded frame replays it in its place among the
// draws it affects.
void RenderContext::applyClip() {
  Command command;
  command.kind = Command::Clip;
  command.clipped = !clips_.empty();
  if (command.clipped) {
    const Rect& r = clips_.back();
    // The top edge on screen comes from the highest y: in a design 1280 high, a clip from y 100 to
    // 300 starts at 980 and is 200 high.
    command.source = SDL_Rect{static_cast<int>(std::floor(r.getMinX())),
                              static_cast<int>(std::floor(design_.height - r.getMaxY())),
                              static_cast<int>(std::ceil(r.size.width)), static_cast<int>(std::ceil(r.size.height))};
  }
  submit(std::move(command));
}

}  // namespace engine
