/*
 * Turns a number within a range into a thumb position and the width of a cropped progress picture,
 * and turns touches back into that number. Calls from the program go through setValue(), which
 * clamps and then calls layout(). A touch accepted by hits() goes through follow(), which converts
 * the finger's x into a value, hands it to the same setValue() and then tells the callback. The
 * three sprites must exist before either path runs, since layout() uses them unchecked.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Director.h"

namespace engine {

Ptr<Slider> Slider::create(const std::string& trackImage, const std::string& progressImage,
                           const std::string& thumbImage) {
  auto slider = make<Slider>();
  if (!slider->init(trackImage, progressImage, thumbImage)) return nullptr;
  return slider;
}

bool Slider::init(const std::string& trackImage, const std::string& progressImage, const std::string& thumbImage) {
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  track_ = trackImage.empty() ? Sprite::create() : Sprite::create(trackImage);
  progress_ = progressImage.empty() ? Sprite::create() : Sprite::create(progressImage);
  thumb_ = thumbImage.empty() ? Sprite::create() : Sprite::create(thumbImage);
  track_->setAnchorPoint(Vec2(0, 0.5f));
  progress_->setAnchorPoint(Vec2(0, 0.5f));
  addChild(track_, 0);
  addChild(progress_, 1);
  addChild(thumb_, 2);
  setContentSize(track_->getContentSize());

  touchListener_ = EventListenerTouchOneByOne::create();
  touchListener_->setSwallowTouches(true);
  touchListener_->onTouchBegan = [this](Touch* t, Event*) {
    if (!enabled_ || !isEffectivelyVisible() || !hits(t->getLocation())) return false;
    follow(t->getLocation());
    return true;
  };
  touchListener_->onTouchMoved = [this](Touch* t, Event*) { follow(t->getLocation()); };
  touchListener_->onTouchEnded = [this](Touch* t, Event*) { follow(t->getLocation()); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
  layout();
  return true;
}

// max_ is raised before setValue() runs, because std::clamp needs a lower bound that does not
// exceed the upper one. With range 0 to 1 and value 0.5, a minimum of 5 gives range 5 to 5 and
// value 5.
void Slider::setMinimumValue(float value) {
  if (!std::isfinite(value)) return;
  min_ = value;
  max_ = std::max(max_, min_);
  setValue(value_);
}

void Slider::setMaximumValue(float value) {
  if (!std::isfinite(value)) return;
  max_ = value;
  min_ = std::min(min_, max_);
  setValue(value_);
}

void Slider::setValue(float value) {
  if (!std::isfinite(value)) return;
  value_ = std::clamp(value, min_, max_);
  layout();
}

float Slider::getFraction() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.f; }

void Slider::setEnabled(bool enabled) {
  enabled_ = enabled;
  // A disabled slider is drawn dimmed, as disabled buttons are.
  for (Sprite* part : {track_.get(), progress_.get(), thumb_.get()})
    part->setColor(enabled ? Color3B::WHITE : Color3B::GRAY);
}

void Slider::layout() {
  const Size size = getContentSize();
  const float fraction = getFraction();
  track_->setPosition(0, size.height / 2);
  progress_->setPosition(0, size.height / 2);
  if (Texture2D* texture = progress_->getTexture()) {
    const Size image = texture->getContentSize();
    // Cropping instead of scaling keeps the picture undistorted: an image 200 wide at fraction
    // 0.25 shows its left 50.
    progress_->setTextureRect(Rect(0, 0, std::round(image.width * fraction), image.height));
  }
  thumb_->setPosition(size.width * fraction, size.height / 2);
}

bool Slider::hits(Vec2 world) const {
  // The track, widened by the thumb so that its ends can be caught too.
  const Size size = getContentSize(), thumb = thumb_->getContentSize();
  const float height = std::max(size.height, thumb.height);
  // A 200 by 20 track with a 40 by 60 thumb gives x from -20 to 220 and y from -20 to 40.
  const Rect area(-thumb.width / 2, (size.height - height) / 2, size.width + thumb.width, height);
  return area.containsPoint(convertToNodeSpace(world));
}

void Slider::follow(Vec2 world) {
  const float width = getContentSize().width;
  if (width <= 0) return;
  const float fraction = std::clamp(convertToNodeSpace(world).x / width, 0.f, 1.f);
  const float before = value_;
  setValue(min_ + (max_ - min_) * fraction);
  // Compared after clamping, so a drag beyond an end stays silent once the value has reached it.
  if (value_ != before && callback_) {
    // The callback may release the slider or replace callback_ while it runs, so both are held in
    // locals.
    Ptr<Slider> keep(this);
    auto callback = callback_;
    callback(this, value_);
  }
}

void Slider::describe(JsonWriter& out) const {
  // Floats to four decimals, so 0.3 reads 0.3 and not its double expansion.
  auto number = [&](float v) { out.Double(std::round(static_cast<double>(v) * 1e4) / 1e4); };
  out.Key("value");
  number(value_);
  out.Key("min");
  number(min_);
  out.Key("max");
  number(max_);
  out.Key("enabled");
  out.Bool(enabled_);
}

}  // namespace engine
