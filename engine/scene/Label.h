#pragma once
// A text node drawn with a TrueType font through SDL_ttf. The font is a file
// name or a system font name, both resolved by FileUtils. Without dimensions
// the label is as large as its text (lines split at '\n'); with a width the
// text wraps inside it, and with a height too the text is placed in that box
// by the vertical alignment (and cut at its bottom). Anchor: the centre.
// The text is drawn in the text colour; setColor tints it like any node.
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Texture2D.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node {
 public:
  static Ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                  const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                  TextVAlignment vAlignment = TextVAlignment::TOP);
  static Ptr<Label> createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                         const Size& dimensions = Size::ZERO,
                                         TextHAlignment hAlignment = TextHAlignment::LEFT,
                                         TextVAlignment vAlignment = TextVAlignment::TOP);
  static Ptr<Label> create();
  bool init() override;

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setFontName(const std::string& fontName);
  const std::string& getFontName() const { return fontName_; }
  void setFontSize(float size);
  float getFontSize() const { return fontSize_; }
  void setSystemFontName(const std::string& fontName) { setFontName(fontName); }
  void setSystemFontSize(float size) { setFontSize(size); }

  void setDimensions(float width, float height);
  Size getDimensions() const { return dimensions_; }
  void setWidth(float width) { setDimensions(width, dimensions_.height); }
  void setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }
  void setAlignment(TextHAlignment h, TextVAlignment v);
  void setHorizontalAlignment(TextHAlignment h);
  void setVerticalAlignment(TextVAlignment v);
  TextHAlignment getHorizontalAlignment() const { return hAlign_; }
  TextVAlignment getVerticalAlignment() const { return vAlign_; }

  void setTextColor(const Color4B& color);
  const Color4B& getTextColor() const { return textColor_; }
  // An outline of `width` pixels around every glyph (0 = none).
  void enableOutline(const Color4B& color, int width);

  void draw(RenderContext& context, const AffineTransform& world, const DrawState& state) override;
  void describe(JsonWriter& out) const override;

 private:
  // Renders the text image again and sets the content size.
  void render();

  std::string text_;
  std::string fontName_;
  float fontSize_ = 12;
  Size dimensions_;
  TextHAlignment hAlign_ = TextHAlignment::LEFT;
  TextVAlignment vAlign_ = TextVAlignment::TOP;
  Color4B textColor_;
  Color4B outlineColor_{0, 0, 0, 255};
  int outlineWidth_ = 0;

  bool building_ = false;  // set while create() applies its arguments
  Ptr<Texture2D> texture_;
  Rect textRect_;  // where the text image sits in the content (y up)
};

}  // namespace engine
