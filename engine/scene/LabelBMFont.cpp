/*
 * Turns text and a bitmap font into a list of textured quads, then draws that list on demand. The
 * setters store their value and run layout() again, which rebuilds quads_ and the content size
 * together, so draw() does no text work. Measuring and placing apply the same advances and
 * kerning, which keeps wrapping and alignment in step with what is drawn.
 */
#include "engine/scene/LabelBMFont.h"

#include <algorithm>

#include "engine/core/Utf8.h"
#include "engine/scene/BMFont.h"
#include "engine/scene/RenderContext.h"

namespace engine {

namespace {

// Adds each glyph's advance plus the kerning with the glyph before it; 0 in previous means no
// glyph yet. Advances 10 and 12 with kerning -1 give 21.
float lineWidth(const BMFont& font, const std::vector<uint32_t>& line) {
  float width = 0;
  uint32_t previous = 0;
  for (uint32_t cp : line) {
    const BMGlyph* g = font.glyph(cp);
    if (!g) continue;
    width += g->xAdvance + (previous ? font.kerning(previous, cp) : 0);
    previous = cp;
  }
  return width;
}

}  // namespace

Ptr<LabelBMFont> LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                     TextHAlignment alignment) {
  auto label = createNode<LabelBMFont>();
  label->text_ = text;
  label->fntFile_ = fntFile;
  label->width_ = std::max(0.f, width);
  label->alignment_ = alignment;
  label->font_ = BMFont::load(fntFile);
  label->layout();
  return label;
}

bool LabelBMFont::init() {
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  return true;
}

void LabelBMFont::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  layout();
}

void LabelBMFont::setFntFile(const std::string& fntFile) {
  fntFile_ = fntFile;
  font_ = BMFont::load(fntFile);
  layout();
}

void LabelBMFont::setWidth(float width) {
  width_ = std::max(0.f, width);
  layout();
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
  alignment_ = alignment;
  layout();
}

void LabelBMFont::layout() {
  quads_.clear();
  if (!font_ || text_.empty()) {
    setContentSize(Size(width_, 0));
    return;
  }
  const BMFont& font = *font_;
  // Break into lines of codepoints: at '\n', and at the last space before the width.
  std::vector<std::vector<uint32_t>> lines(1);
  size_t lastSpace = std::string::npos;
  for (uint32_t cp : decodeUtf8(text_)) {
    if (cp == '\n') {
      lines.emplace_back();
      lastSpace = std::string::npos;
      continue;
    }
    if (!font.glyph(cp)) continue;
    lines.back().push_back(cp);
    // Without an earlier space in the line, a long word stays whole and runs past the width. With
    // advances of 10 and a width of 40, "ab cd" overflows at 'd' and becomes "ab" and "cd"; the
    // space is dropped.
    if (width_ > 0 && lastSpace != std::string::npos && lineWidth(font, lines.back()) > width_) {
      // The word after the last space moves to a new line.
      std::vector<uint32_t> word(lines.back().begin() + static_cast<long>(lastSpace) + 1, lines.back().end());
      lines.back().resize(lastSpace);
      lines.emplace_back(std::move(word));
      lastSpace = std::string::npos;
    }
    // Noted after the wrap test, so the index belongs to the line the space ended up in.
    if (cp == ' ') lastSpace = lines.back().size() - 1;
  }
  std::vector<float> widths;
  for (const auto& line : lines) widths.push_back(lineWidth(font, line));
  // The width is a minimum: an overlong word widens the content.
  float contentWidth = width_;
  for (float w : widths) contentWidth = std::max(contentWidth, w);
  const float lineHeight = font.lineHeight();
  const float height = lineHeight * static_cast<float>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    float x = 0;
    if (alignment_ == TextHAlignment::CENTER) x = (contentWidth - widths[i]) * 0.5f;
    if (alignment_ == TextHAlignment::RIGHT) x = contentWidth - widths[i];
    // y points up, so the first line has the highest top: three lines of 20 start at 60, 40 and
    // 20.
    const float top = height - lineHeight * static_cast<float>(i);
    uint32_t prev = 0;
    for (uint32_t cp : lines[i]) {
      const BMGlyph* g = font.glyph(cp);
      if (!g) continue;
      if (prev) x += font.kerning(prev, cp);
      if (g->source.size.width > 0 && g->source.size.height > 0) {
        // yOffset runs down from the line's top, and the rectangle starts at its lower edge: top
        // 60, offset 4 and height 12 give y 44.
        const Rect local(x + g->xOffset, top - g->yOffset - g->source.size.height, g->source.size.width,
                         g->source.size.height);
        quads_.push_back(Quad{g->source, local, g->page});
      }
      x += g->xAdvance;
      prev = cp;
    }
  }
  setContentSize(Size(contentWidth, height));
}

void LabelBMFont::draw(RenderContext& context, const AffineTransform& world, const DrawState& state) {
  if (!font_) return;
  for (const Quad& q : quads_)
    if (Texture2D* page = font_->page(q.page))
      context.drawTexture(*page, q.source, q.local, world, state.color, state.opacity);
}

void LabelBMFont::describe(JsonWriter& out) const {
  out.Key("text");
  out.String(text_);
}

}  // namespace engine
