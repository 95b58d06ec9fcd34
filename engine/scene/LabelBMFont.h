#pragma once
// A text node drawn from a bitmap font (AngelCode BMFont, text .fnt). Lines
// split at '\n'; with a width, lines also wrap at spaces and are aligned in
// that width. Anchor: the centre. Characters the font lacks are skipped. A
// font that cannot be read leaves the label empty (logged once per file).
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Node.h"

namespace engine {

class BMFont;

class LabelBMFont : public Node {
 public:
  static Ptr<LabelBMFont> create(const std::string& text, const std::string& fntFile, float width = 0,
                                 TextHAlignment alignment = TextHAlignment::LEFT);
  bool init() override;

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setFntFile(const std::string& fntFile);
  const std::string& getFntFile() const { return fntFile_; }
  void setWidth(float width);
  void setAlignment(TextHAlignment alignment);

  void draw(RenderContext& context, const AffineTransform& world, const DrawState& state) override;
  void describe(JsonWriter& out) const override;

 private:
  struct Quad {
    Rect source, local;
    int page;
  };
  void layout();

  std::string text_;
  std::string fntFile_;
  float width_ = 0;
  TextHAlignment alignment_ = TextHAlignment::LEFT;
  std::shared_ptr<const BMFont> font_;
  std::vector<Quad> quads_;
};

}  // namespace engine
