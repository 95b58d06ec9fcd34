#pragma once
// A nine-slice image: the four corners keep their size, the four edges
// stretch along their length and the centre stretches both ways, so a small
// panel or button image can be drawn at any size. The cap insets name the
// stretchable centre in image pixels from the top-left; without them the
// centre third of each side stretches. The content size is the preferred
// size; a size smaller than two corners shrinks the corners evenly so the
// slices never overlap. Anchor: the centre, like a sprite.
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Texture2D.h"

namespace engine {

class Scale9Sprite : public Node {
 public:
  // The file is resolved through FileUtils; never null (empty if the image is missing).
  static Ptr<Scale9Sprite> create(const std::string& file, const Rect& capInsets = Rect::ZERO);
  static Ptr<Scale9Sprite> create();
  bool init() override;

  // Replaces the image; the preferred size becomes the image's size.
  void setTexture(const std::string& file);
  void setTexture(const Ptr<Texture2D>& texture);
  Texture2D* getTexture() const { return texture_.get(); }
  Size getOriginalSize() const { return texture_ ? texture_->getContentSize() : Size::ZERO; }

  // Rect::ZERO = the centre third. Out-of-image insets are clamped to the image.
  void setCapInsets(const Rect& capInsets);
  Rect getCapInsets() const;
  float getInsetLeft() const { return left_; }
  float getInsetTop() const { return top_; }
  float getInsetRight() const { return right_; }
  float getInsetBottom() const { return bottom_; }
  void setInsetLeft(float v) { setInsets(v, top_, right_, bottom_); }
  void setInsetTop(float v) { setInsets(left_, v, right_, bottom_); }
  void setInsetRight(float v) { setInsets(left_, top_, v, bottom_); }
  void setInsetBottom(float v) { setInsets(left_, top_, right_, v); }

  void setPreferredSize(const Size& size) { setContentSize(size); }
  Size getPreferredSize() const { return getContentSize(); }
  // Negative or non-finite sizes count as 0.
  void setContentSize(const Size& size) override;

  void draw(RenderContext& context, const AffineTransform& world, const DrawState& state) override;
  void describe(JsonWriter& out) const override;

 private:
  void setInsets(float left, float top, float right, float bottom);

  Ptr<Texture2D> texture_;
  Rect requestedInsets_;  // as given, so a new image of another size gets its own centre third
  float left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

}  // namespace engine
