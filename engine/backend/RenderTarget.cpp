/*
 * Turns drawn frames into pixels that can be saved or compared, for two kinds of target. Each
 * create() builds the SDL objects, cleans up and returns null if one fails, and otherwise passes
 * them to a private constructor, which takes ownership and wraps the renderer in a RenderContext
 * for drawing. Reading runs the other way: writePng and frameHash fetch ARGB8888 pixels, directly
 * from the image when headless or copied back from the renderer for a window, and give them to the
 * shared writeOpaquePng and hashOpaquePixels.
 */
#include "engine/backend/RenderTarget.h"

#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// libpng reports errors by longjmp; nothing here needs unwinding.
bool encodePng(png_structp png, png_infop info, FILE* file, int w, int h, png_bytepp rows) {
  // Must come before the first call that can fail: an error in any libpng call below jumps back
  // here with a non-zero value. The caller still owns the structs and the file, and releases them
  // on both outcomes.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // Fast settings: screenshots are written often by tests and scripts.
  png_set_compression_level(png, 3);
  // Sub stores each byte as its difference from the pixel to the left; fixing one filter spares
  // libpng from trying several on each row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  // Eight bits by three channels must match the packed rows that writeOpaquePng builds, three
  // bytes a pixel with no padding.
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// Takes 32-bit pixels row by row through the pitch, so padding at the end of a row never enters
// the hash. Each step XORs first and multiplies after. The size is not mixed in: a 4x1 and a 2x2
// image with the same pixels in order hash alike, and an image without pixels gives kFnvOffset.
uint64_t hashOpaquePixels(SDL_Surface* argb) {
  // Two pixels a word, their alpha bytes cleared; an odd last pixel alone.
  constexpr uint64_t kColours = 0x00ffffff00ffffffull;
  uint64_t hash = kFnvOffset;
  const size_t pairs = static_cast<size_t>(argb->w) / 2;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch;
    for (size_t i = 0; i < pairs; ++i) {
      uint64_t two;
      // memcpy because a row is only sure to suit 4-byte pixels; reading it through a 64-bit
      // pointer could be misaligned.
      std::memcpy(&two, row + i * 8, 8);
      hash = (hash ^ (two & kColours)) * kFnvPrime;
    }
    // For a width of 5, pairs is 2 and covers bytes 0 to 15, so the fifth pixel is read at byte
    // 16.
    if (argb->w % 2) {
      uint32_t last;
      std::memcpy(&last, row + pairs * 8, 4);
      hash = (hash ^ (last & 0x00ffffffu)) * kFnvPrime;
    }
  }
  return hash;
}

bool writeOpaquePng(SDL_Surface* argb, const std::string& path) {
  // Other pixel formats are refused before the disk is touched, since the shifts below rely on
  // this channel layout.
  if (!argb || argb->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  // The error code keeps create_directories from throwing. It is not examined: if the folder is
  // missing, fopen fails and reports it.
  std::error_code error;
  const auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    logf(LogLevel::Error, "engine", "screenshot %s: cannot create the file", path.c_str());
    return false;
  }
  // Either struct may come back null. That is tested only when encoding, so one cleanup path below
  // serves every outcome.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const int w = argb->w, h = argb->h;
  std::vector<png_byte> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    png_byte* out = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
    for (int x = 0; x < w; ++x) {
      // The casts keep the low byte of each shift: 0x80FF4020 becomes FF, 40, 20, and the alpha 80
      // is lost.
      out[3 * x] = static_cast<png_byte>(row[x] >> 16);
      out[3 * x + 1] = static_cast<png_byte>(row[x] >> 8);
      out[3 * x + 2] = static_cast<png_byte>(row[x]);
    }
  }
  // libpng wants an array of row pointers. They point into rgb, which must not be resized until
  // encoding is over.
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[static_cast<size_t>(y)] = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
  bool ok = png && info && encodePng(png, info, file, w, h, rows.data());
  // Runs after success and failure alike; a struct that was never made is passed as null.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose stands first so that it runs even when encoding failed. Its result counts because
  // buffered bytes may reach the disk only here, so a full disk can show up this late.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) logf(LogLevel::Error, "engine", "screenshot %s: cannot write the PNG", path.c_str());
  return ok;
}

// --- headless ---------------------------------------------------------------

std::unique_ptr<HeadlessTarget> HeadlessTarget::create(Size design) {
  // Fractions of the design size are cut off: an SDL surface has whole pixels.
  const int w = static_cast<int>(design.width), h = static_cast<int>(design.height);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    logf(LogLevel::Error, "engine", "headless image: %s", SDL_GetError());
    return nullptr;
  }
  // The renderer draws straight into the surface's memory, so the surface has to outlive it.
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    logf(LogLevel::Error, "engine", "software renderer: %s", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  return std::unique_ptr<HeadlessTarget>(new HeadlessTarget(surface, renderer, design));
}

// Takes over both pointers, which create() has checked; the destructor releases them.
HeadlessTarget::HeadlessTarget(SDL_Surface* surface, SDL_Renderer* renderer, Size design)
    : surface_(surface), renderer_(renderer), design_(design) {
  context_ = std::make_unique<RenderContext>(renderer, design);
}

HeadlessTarget::~HeadlessTarget() {
  // context_ belongs to the base class and would otherwise be destroyed after this body, when its
  // renderer is already gone. The renderer then goes before the surface it draws into.
  context_.reset();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
}

bool HeadlessTarget::writePng(const std::string& path) {
  // SDL may hold draw calls back in a batch; without the flush the surface could still lack the
  // latest ones.
  SDL_RenderFlush(renderer_);
  return writeOpaquePng(surface_, path);
}

uint64_t HeadlessTarget::frameHash() {
  SDL_RenderFlush(renderer_);
  return hashOpaquePixels(surface_);
}

// One pixel is one design unit here, so only y is turned over: with a design height of 640, (10,
// 40) becomes (10, 600).
Vec2 HeadlessTarget::toDesign(int x, int y) const {
  return {static_cast<float>(x), design_.height - static_cast<float>(y)};
}

// --- window -----------------------------------------------------------------

std::unique_ptr<WindowTarget> WindowTarget::create(Size design, int width, int height, const std::string& title,
                                                   const WindowOptions& options) {
  const Uint32 flags = (options.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                       (options.highDensity ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        flags);
  if (!window) {
    logf(LogLevel::Error, "engine", "window: %s", SDL_GetError());
    return nullptr;
  }
  // Left null when software is asked for, so the request and the fallback after a failure share
  // the creation below, and only a real failure is logged as a warning.
  SDL_Renderer* renderer = options.software
                               ? nullptr
                               : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer && !options.software)
    logf(LogLevel::Warn, "engine", "no accelerated renderer (%s); drawing in software", SDL_GetError());
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  // Nothing owns the window yet, so it has to be destroyed here before giving up.
  if (!renderer) {
    logf(LogLevel::Error, "engine", "renderer: %s", SDL_GetError());
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::unique_ptr<WindowTarget>(new WindowTarget(window, renderer, design));
}

WindowTarget::WindowTarget(SDL_Window* window, SDL_Renderer* renderer, Size design)
    : window_(window), renderer_(renderer), design_(design) {
  context_ = std::make_unique<RenderContext>(renderer, design);
}

WindowTarget::~WindowTarget() {
  // The same order as for the headless target: context, then renderer, then the window it draws
  // to.
  context_.reset();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

bool WindowTarget::writePng(const std::string& path) {
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  // The design area only, without the bars around it.
  const DesignFit fit = fitDesign(outputW, outputH, design_);
  const int w = fit.w, h = fit.h;
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return false;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  SDL_RenderSetScale(renderer_, 1, 1);
  // Read relative to the viewport, which is the design area.
  const SDL_Rect area{0, 0, w, h};
  const bool read = SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  SDL_RenderSetScale(renderer_, scaleX, scaleY);
  // Screenshots are always at the design size.
  SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(design_.width),
                                                       static_cast<int>(design_.height), 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = false;
  // Each step runs only if the one before it worked; a failure leaves ok false and falls through
  // to the cleanup, where SDL_FreeSurface accepts a null scaled.
  if (read && scaled && SDL_BlitScaled(shot, nullptr, scaled, nullptr) == 0) ok = writeOpaquePng(scaled, path);
  SDL_FreeSurface(scaled);
  SDL_FreeSurface(shot);
  return ok;
}

uint64_t WindowTarget::frameHash() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  // 0 stands for a frame that could not be read, here or after a failed read below.
  if (!frame) return 0;
  SDL_RenderSetScale(renderer_, 1, 1);
  const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame->pixels, frame->pitch) ==
                    0;
  SDL_RenderSetScale(renderer_, static_cast<float>(w) / design_.width, static_cast<float>(h) / design_.height);
  const uint64_t hash = read ? hashOpaquePixels(frame) : 0;
  SDL_FreeSurface(frame);
  return hash;
}

void WindowTarget::present() { SDL_RenderPresent(renderer_); }

// Undoes the fit: takes off the bar offset, divides by the scale, then turns y over. If a 480x320
// design is fitted 960 wide at x 20, y 0, the scale is 2 and (220, 100) becomes (100, 270). A
// point in a bar lands outside the design: x 10 gives -5.
Vec2 WindowTarget::toDesign(int x, int y) const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  // The same fit as the drawing (window points, which may be fewer than pixels).
  const DesignFit fit = fitDesign(std::max(1, w), std::max(1, h), design_);
  const float scale = static_cast<float>(fit.w) / design_.width;
  return {static_cast<float>(x - fit.x) / scale, design_.height - static_cast<float>(y - fit.y) / scale};
}

}  // namespace engine
