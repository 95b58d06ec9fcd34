#pragma once
// Opened TrueType fonts, shared by every label of the same file and size.
#include <string>
#include <string_view>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// The font at `path` and point size, or null (logged once) when it cannot be opened.
TTF_Font* openFont(const std::string& path, int pointSize);
// `font` when it has a glyph for every character of the text (line breaks
// aside); otherwise the font at `fallbackPath` when that one has them all;
// otherwise `font` (missing characters then show as its empty box).
TTF_Font* fontCovering(TTF_Font* font, std::string_view text, const std::string& fallbackPath, int pointSize);

// Closes every font (before SDL_ttf shuts down).
void closeAllFonts();

}  // namespace engine
