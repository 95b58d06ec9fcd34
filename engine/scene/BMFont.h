#pragma once
// An AngelCode BMFont in its text form (.fnt): the glyph table, kerning
// pairs and page images. Loaded once per file and shared.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/scene/Texture2D.h"

namespace engine {

struct BMGlyph {
  Rect source;  // pixels on its page, from the page's top-left
  float xOffset = 0, yOffset = 0, xAdvance = 0;
  int page = 0;
};

class BMFont {
 public:
  // The parsed font, or null (one log line per file) when the file is
  // missing, unreadable or malformed, or a page image is missing.
  static std::shared_ptr<const BMFont> load(const std::string& fntFile);
  // Parses the text of a .fnt; pages are looked up next to `fullPath`.
  static std::shared_ptr<BMFont> parse(const std::string& text, const std::string& fullPath, std::string& error);

  const BMGlyph* glyph(uint32_t codepoint) const;
  float kerning(uint32_t first, uint32_t second) const;
  float lineHeight() const { return lineHeight_; }
  float base() const { return base_; }
  Texture2D* page(int index) const;

 private:
  float lineHeight_ = 0, base_ = 0;
  std::unordered_map<uint32_t, BMGlyph> glyphs_;
  std::unordered_map<uint64_t, float> kernings_;
  std::vector<Ptr<Texture2D>> pages_;
};

}  // namespace engine
