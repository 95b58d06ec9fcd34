/*
 * Draws one texture, or a part of it, over the node's content size. File names go through
 * TextureCache, and both ways of setting an image end in the same overload, which resets the
 * texture rectangle and the content size together.
 */
#include "engine/scene/Sprite.h"

#include "engine/scene/RenderContext.h"
#include "engine/scene/TextureCache.h"

namespace engine {

Ptr<Sprite> Sprite::create() { return createNode<Sprite>(); }

Ptr<Sprite> Sprite::create(const std::string& file) {
  auto sprite = create();
  sprite->setTexture(file);
  return sprite;
}

Ptr<Sprite> Sprite::createWithTexture(const Ptr<Texture2D>& texture) {
  auto sprite = create();
  sprite->setTexture(texture);
  return sprite;
}

bool Sprite::init() {
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  return true;
}

void Sprite::setTexture(const std::string& file) { setTexture(TextureCache::getInstance()->addImage(file)); }

void Sprite::setTexture(const Ptr<Texture2D>& texture) {
  texture_ = texture;
  const Size size = texture ? texture->getContentSize() : Size::ZERO;
  textureRect_ = Rect(Vec2::ZERO, size);
  setContentSize(size);
}

// Call it after setTexture, which would replace the rectangle with the full image.
void Sprite::setTextureRect(const Rect& rect) {
  textureRect_ = rect;
  setContentSize(rect.size);
}

void Sprite::draw(RenderContext& context, const AffineTransform& world, const DrawState& state) {
  if (!texture_) return;
  const Size& size = getContentSize();
  // The image fills the content size, so a size differing from the texture rectangle stretches it.
  context.drawTexture(*texture_, textureRect_, Rect(0, 0, size.width, size.height), world, state.color, state.opacity,
                      flipX_, flipY_);
}

void Sprite::describe(JsonWriter& out) const {
  out.Key("image");
  out.String(texture_ ? texture_->getName() : std::string());
}

}  // namespace engine
