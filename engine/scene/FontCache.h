#pragma once
// Opened TrueType fonts, shared by every label of the same file and size.
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// The font at `path` and point size, or null (logged once) when it cannot be opened.
TTF_Font* openFont(const std::string& path, int pointSize);
// Closes every font (before SDL_ttf shuts down).
void closeAllFonts();

}  // namespace engine
