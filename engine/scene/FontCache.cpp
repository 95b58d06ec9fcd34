/*
 * Opens each pair of path and point size once and shares the handle through one map, starting
 * SDL_ttf on first need. The map owns the fonts: callers must not close them, nor use them after
 * closeAllFonts().
 */
#include "engine/scene/FontCache.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace engine {

namespace {
// Never destroyed, so the exit handler below can still reach it.
std::map<std::pair<std::string, int>, TTF_Font*>& fonts() {
  static auto* all = new std::map<std::pair<std::string, int>, TTF_Font*>;
  return *all;
}
}  // namespace

TTF_Font* openFont(const std::string& path, int pointSize) {
  if (path.empty() || pointSize <= 0) return nullptr;
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) {
      logf(LogLevel::Error, "engine", "SDL_ttf: %s", TTF_GetError());
      return nullptr;
    }
    // Programs that never shut the engine down (tests, tools) still close their fonts.
    static const bool closesAtExit = std::atexit([] {
                                       // Fonts must be closed before TTF_Quit(). If they already
                                       // were, the map is empty and this call does nothing.
                                       closeAllFonts();
                                       if (TTF_WasInit()) TTF_Quit();
                                     }) == 0;
    (void)closesAtExit;
  }
  auto key = std::make_pair(path, pointSize);
  if (auto it = fonts().find(key); it != fonts().end()) return it->second;
  TTF_Font* font = TTF_OpenFont(path.c_str(), pointSize);
  if (!font) logf(LogLevel::Error, "engine", "cannot open font %s: %s", path.c_str(), TTF_GetError());
  // A failure is stored as null, so later requests return it without trying or logging again.
  fonts()[key] = font;
  return font;
}

namespace {
// A single missing character fails the whole text, because a text is drawn in one font and not
// mixed from two.
bool covers(TTF_Font* font, const std::vector<uint32_t>& codepoints) {
  for (uint32_t cp : codepoints)
    if (cp != '\n' && cp != '\r' && !TTF_GlyphIsProvided32(font, cp)) return false;
  return true;
}
}  // namespace

TTF_Font* fontCovering(TTF_Font* font, std::string_view text, const std::string& fallbackPath, int pointSize) {
  const auto codepoints = decodeUtf8(text);
  if (!font || covers(font, codepoints)) return font;
  TTF_Font* fallback = openFont(fallbackPath, pointSize);
  return fallback && covers(fallback, codepoints) ? fallback : font;
}

void closeAllFonts() {
  for (auto& [key, font] : fonts())
    if (font) TTF_CloseFont(font);
  // Emptying the map keeps a later openFont() from returning a closed handle.
  fonts().clear();
}

}  // namespace engine
