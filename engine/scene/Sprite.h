#pragma once
// An image node. Its content size is the image's size and its anchor point is
// the centre. A sprite whose image is missing is an empty node (size 0, draws
// nothing); the texture cache logs the missing file once.
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Texture2D.h"

namespace engine {

class Sprite : public Node {
 public:
  // The file is resolved through FileUtils; never null.
  static Ptr<Sprite> create(const std::string& file);
  static Ptr<Sprite> createWithTexture(const Ptr<Texture2D>& texture);
  // An image-less sprite (for a texture set later).
  static Ptr<Sprite> create();
  bool init() override;

  // Replaces the image; the content size follows the new image.
  void setTexture(const std::string& file);
  void setTexture(const Ptr<Texture2D>& texture);
  Texture2D* getTexture() const { return texture_.get(); }
  // Shows only part of the image (pixels from its top-left).
  void setTextureRect(const Rect& rect);
  const Rect& getTextureRect() const { return textureRect_; }

  void setFlippedX(bool flipped) { flipX_ = flipped; }
  void setFlippedY(bool flipped) { flipY_ = flipped; }
  bool isFlippedX() const { return flipX_; }
  bool isFlippedY() const { return flipY_; }

  void draw(RenderContext& context, const AffineTransform& world, const DrawState& state) override;
  void describe(JsonWriter& out) const override;

 private:
  Ptr<Texture2D> texture_;
  Rect textureRect_;
  bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
