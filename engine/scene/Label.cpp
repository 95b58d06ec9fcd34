/*
 * Holds a text with its style and turns them into a texture whenever one of them changes, so that
 * draw() only copies an image. The setters store their value and call render(), which picks a
 * font, rasterises the text through SDL_ttf, and sets texture_, textRect_ and the content size
 * together. draw() relies on that: textRect_ gives both the place in the node and how much of the
 * image is shown.
 */
#include "engine/scene/Label.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/FileUtils.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/RenderContext.h"

namespace engine {

Ptr<Label> Label::create() { return createNode<Label>(); }

Ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  auto label = create();
  // render() returns at once while this is set; the single call at the end then sees all the
  // fields together.
  label->building_ = true;
  label->text_ = text;
  label->fontName_ = fontFile;
  label->fontSize_ = fontSize;
  label->dimensions_ = dimensions;
  label->hAlign_ = hAlignment;
  label->vAlign_ = vAlignment;
  label->building_ = false;
  label->render();
  return label;
}

Ptr<Label> Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  return createWithTTF(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
}

bool Label::init() {
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  return true;
}

void Label::setString(const std::string& text) {
  // Only this setter skips unchanged values; the others rasterise again on every call.
  if (text == text_) return;
  text_ = text;
  render();
}

void Label::setFontName(const std::string& fontName) {
  fontName_ = fontName;
  render();
}

void Label::setFontSize(float size) {
  fontSize_ = size;
  render();
}

void Label::setDimensions(float width, float height) {
  // Negative sizes become 0, which render() takes as no limit.
  dimensions_ = Size(std::max(0.f, width), std::max(0.f, height));
  render();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
  hAlign_ = h;
  vAlign_ = v;
  render();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
  hAlign_ = h;
  render();
}

void Label::setVerticalAlignment(TextVAlignment v) {
  vAlign_ = v;
  render();
}

// This colour is baked into the texture, unlike the node's own tint, which draw() applies without
// a new render.
void Label::setTextColor(const Color4B& color) {
  textColor_ = color;
  render();
}

void Label::enableOutline(const Color4B& color, int width) {
  outlineColor_ = color;
  outlineWidth_ = std::max(0, width);
  render();
}

namespace {

int wrapAlignOf(TextHAlignment h) {
  switch (h) {
    case TextHAlignment::CENTER: return TTF_WRAPPED_ALIGN_CENTER;
    case TextHAlignment::RIGHT: return TTF_WRAPPED_ALIGN_RIGHT;
    case TextHAlignment::LEFT: break;
  }
  return TTF_WRAPPED_ALIGN_LEFT;
}

SDL_Surface* renderText(TTF_Font* font, const std::string& text, const Color4B& color, int wrapWidth,
                        TextHAlignment align) {
  // The font is shared with other labels, so the alignment has to be set before each rendering.
  TTF_SetFontWrappedAlign(font, wrapAlignOf(align));
  const SDL_Color c{color.r, color.g, color.b, color.a};
  return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), c, static_cast<Uint32>(std::max(0, wrapWidth)));
}

// Draws the outline first and the text over it, centred by the outline width.
SDL_Surface* renderOutlined(TTF_Font* font, const std::string& text, const Color4B& color, const Color4B& outline,
                            int outlineWidth, int wrapWidth, TextHAlignment align) {
  TTF_SetFontOutline(font, outlineWidth);
  SDL_Surface* back = renderText(font, text, outline, wrapWidth, align);
  // The outline is a setting of the shared font: left on, it would thicken the text drawn next and
  // that of other labels.
  TTF_SetFontOutline(font, 0);
  SDL_Surface* front = renderText(font, text, color, wrapWidth, align);
  // Without the outline image the plain text is still returned; without the text the result is
  // null. SDL_FreeSurface() accepts null.
  if (!back || !front) {
    SDL_FreeSurface(back);
    return front;
  }
  // With blending, the transparent pixels of the text let the outline below show through.
  SDL_SetSurfaceBlendMode(front, SDL_BLENDMODE_BLEND);
  SDL_Rect at{outlineWidth, outlineWidth, front->w, front->h};
  SDL_BlitSurface(front, nullptr, back, &at);
  SDL_FreeSurface(front);
  return back;
}

}  // namespace

void Label::render() {
  if (building_) return;
  // Cleared first, so that an empty text or a missing font leaves nothing to draw instead of the
  // previous image.
  texture_.reset();
  textRect_ = Rect::ZERO;
  // Width alone decides: with a width of 0 the height is ignored too, and the node takes the size
  // of the image.
  const bool boxed = dimensions_.width > 0;
  Size content = boxed ? dimensions_ : Size::ZERO;
  auto* files = FileUtils::getInstance();
  const std::string path = files->fullPathForFont(fontName_);
  // SDL_ttf is given whole point sizes here, so 17.5 becomes 18. A size that rounds to 0 or less
  // gets no font from openFont().
  const int points = static_cast<int>(std::lround(fontSize_));
  // Judged by the resolved path, so that the fallback font can match the weight.
  const bool bold = path.find("Bold") != std::string::npos;
  TTF_Font* font = fontCovering(openFont(path, points), text_, files->fallbackFontPath(bold), points);
  if (!text_.empty() && font) {
    const int wrap = boxed ? static_cast<int>(dimensions_.width) : 0;
    SDL_Surface* surface = outlineWidth_ > 0
                               ? renderOutlined(font, text_, textColor_, outlineColor_, outlineWidth_, wrap, hAlign_)
                               : renderText(font, text_, textColor_, wrap, hAlign_);
    texture_ = Texture2D::createWithSurface(surface, text_);
  }
  if (texture_) {
    const Size image = texture_->getContentSize();
    if (!boxed) content = image;
    // A box with a width but no height wraps the text and grows as tall as the result.
    if (content.height <= 0) content.height = image.height;
    // Place the image in the box by the alignments (y up: top = high y).
    const float w = std::min(image.width, content.width), h = std::min(image.height, content.height);
    // LEFT and TOP are the starting values, which the other alignments replace. An image of 120 x
    // 30 in a box of 200 x 50 gets x = 40 when centred, and y = 20 at the top, 10 in the middle or
    // 0 at the bottom.
    float x = 0;
    if (hAlign_ == TextHAlignment::CENTER) x = (content.width - w) * 0.5f;
    if (hAlign_ == TextHAlignment::RIGHT) x = content.width - w;
    float y = content.height - h;
    if (vAlign_ == TextVAlignment::CENTER) y = (content.height - h) * 0.5f;
    if (vAlign_ == TextVAlignment::BOTTOM) y = 0;
    // Whole units keep a centred text from starting on a half unit.
    textRect_ = Rect(std::floor(x), std::floor(y), w, h);
  }
  setContentSize(content);
}

void Label::draw(RenderContext& context, const AffineTransform& world, const DrawState& state) {
  if (!texture_) return;
  // Cut what does not fit the box: the top of the text stays.
  const Rect source(0, 0, textRect_.size.width, textRect_.size.height);
  // Source and destination have the same size, so the text is cut and not squeezed. An image 80
  // high in a box 50 high shows its upper 50 rows.
  context.drawTexture(*texture_, source, textRect_, world, state.color, state.opacity);
}

void Label::describe(JsonWriter& out) const {
  out.Key("text");
  out.String(text_);
}

}  // namespace engine
