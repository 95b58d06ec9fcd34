/*
 * Draws an image as a grid of up to nine slices whose borders come from four insets. Requested
 * insets are limited to the current image and stored as distances from its edges; drawing then
 * fits those caps into the content size and stretches what lies between them. Replacing the image
 * works the insets out again and resets the content size, so a preferred size has to be set after
 * the image.
 */
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/RenderContext.h"
#include "engine/scene/TextureCache.h"

namespace engine {

namespace {

float sane(float v) { return std::isfinite(v) && v > 0 ? v : 0; }

// Splits a destination length into (near, middle, far) keeping the caps
// unless they do not fit, when they share the length in their own ratio.
void split(float length, float nearCap, float farCap, float out[4]) {
  // Caps of 20 and 40 in a length of 30 are scaled by 0.5 to 10 and 20, giving edges 0, 10, 10, 30
  // and an empty middle.
  float n = nearCap, f = farCap;
  if (n + f > length) {
    const float scale = n + f > 0 ? length / (n + f) : 0;
    n *= scale;
    f *= scale;
  }
  out[0] = 0;
  out[1] = n;
  out[2] = length - f;
  out[3] = length;
}

}  // namespace

Ptr<Scale9Sprite> Scale9Sprite::create() { return createNode<Scale9Sprite>(); }

Ptr<Scale9Sprite> Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
  auto sprite = create();
  // Stored before the image is set, because setTexture applies the requested insets to the new
  // image.
  sprite->requestedInsets_ = capInsets;
  sprite->setTexture(file);
  return sprite;
}

bool Scale9Sprite::init() {
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  return true;
}

void Scale9Sprite::setTexture(const std::string& file) { setTexture(TextureCache::getInstance()->addImage(file)); }

void Scale9Sprite::setTexture(const Ptr<Texture2D>& texture) {
  texture_ = texture;
  setCapInsets(requestedInsets_);
  setContentSize(getOriginalSize());
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
  requestedInsets_ = capInsets;
  const Size image = getOriginalSize();
  if (capInsets == Rect::ZERO) {
    setInsets(image.width / 3, image.height / 3, image.width / 3, image.height / 3);
    return;
  }
  // The origin is limited first and the size to what remains, so no border is negative. In a 60 by
  // 60 image, (20, 10, 20, 30) leaves left 20, top 10, right 20, bottom 20.
  const float x = std::clamp(sane(capInsets.origin.x), 0.f, image.width);
  const float y = std::clamp(sane(capInsets.origin.y), 0.f, image.height);
  const float w = std::min(sane(capInsets.size.width), image.width - x);
  const float h = std::min(sane(capInsets.size.height), image.height - y);
  setInsets(x, y, image.width - x - w, image.height - y - h);
}

Rect Scale9Sprite::getCapInsets() const {
  const Size image = getOriginalSize();
  return Rect(left_, top_, image.width - left_ - right_, image.height - top_ - bottom_);
}

// Left and top take precedence: in an image 60 wide, left 50 cuts a right inset of 30 to 10.
// requestedInsets_ is not updated here, so insets set one by one last only until the next
// setTexture or setCapInsets.
void Scale9Sprite::setInsets(float left, float top, float right, float bottom) {
  const Size image = getOriginalSize();
  left_ = std::min(sane(left), image.width);
  right_ = std::min(sane(right), image.width - left_);
  top_ = std::min(sane(top), image.height);
  bottom_ = std::min(sane(bottom), image.height - top_);
}

void Scale9Sprite::setContentSize(const Size& size) { Node::setContentSize(Size(sane(size.width), sane(size.height))); }

void Scale9Sprite::draw(RenderContext& context, const AffineTransform& world, const DrawState& state) {
  if (!texture_) return;
  const Size image = getOriginalSize(), size = getContentSize();
  // Source edges from the image's left / top; destination edges from the left / bottom (y up).
  const float srcX[4] = {0, left_, image.width - right_, image.width};
  const float srcY[4] = {0, top_, image.height - bottom_, image.height};
  float dstX[4], dstY[4];
  split(size.width, left_, right_, dstX);
  // The bottom cap goes first because destination y runs upwards. With top 10 and bottom 20 drawn
  // 100 high, the edges are 0, 20, 90, 100, and row 0 fills 90 to 100.
  split(size.height, bottom_, top_, dstY);
  for (int row = 0; row < 3; ++row) {  // row 0 = top of the image
    for (int col = 0; col < 3; ++col) {
      const Rect source(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
      // Destination row 0 is the top band: between dstY[3 - row - 1] and dstY[3 - row].
      const float y0 = dstY[2 - row], y1 = dstY[3 - row];
      const Rect local(dstX[col], y0, dstX[col + 1] - dstX[col], y1 - y0);
      // Zero insets, or caps that use up the whole length, leave slices with nothing to draw.
      if (source.size.width <= 0 || source.size.height <= 0 || local.size.width <= 0 || local.size.height <= 0)
        continue;
      context.drawTexture(*texture_, source, local, world, state.color, state.opacity);
    }
  }
}

void Scale9Sprite::describe(JsonWriter& out) const {
  out.Key("image");
  out.String(texture_ ? texture_->getName() : std::string());
}

}  // namespace engine
