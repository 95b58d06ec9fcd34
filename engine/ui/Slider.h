#pragma once
// A horizontal slider: a track image, a progress image drawn from the left up
// to the value, and a thumb centred on the value. A touch that begins on the
// track or the thumb moves the value to the finger (so a tap on the track
// jumps there) and follows it while dragged; the value-changed callback hears
// every change the player makes. The value stays between the minimum and the
// maximum; with minimum = maximum it is that number and the thumb rests at
// the left. The content size is the track's size; the anchor is the centre.
#include <functional>
#include <string>

#include "engine/runtime/EventDispatcher.h"
#include "engine/scene/Sprite.h"

namespace engine {

class Slider : public Node {
 public:
  using ValueChangedCallback = std::function<void(Slider* slider, float value)>;

  static Ptr<Slider> create(const std::string& trackImage, const std::string& progressImage,
                            const std::string& thumbImage);
  bool init() override { return init("", "", ""); }
  bool init(const std::string& trackImage, const std::string& progressImage, const std::string& thumbImage);

  // A minimum above the maximum moves the maximum up to it, and the other way
  // round; non-finite numbers are ignored.
  void setMinimumValue(float value);
  void setMaximumValue(float value);
  float getMinimumValue() const { return min_; }
  float getMaximumValue() const { return max_; }
  // Clamped to the range; tells no callback.
  void setValue(float value);
  float getValue() const { return value_; }
  // 0 at the minimum, 1 at the maximum.
  float getFraction() const;

  void setValueChangedCallback(ValueChangedCallback callback) { callback_ = std::move(callback); }
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  Sprite* getThumb() const { return thumb_.get(); }

  void describe(JsonWriter& out) const override;
  bool dumpsChildren() const override { return false; }

 private:
  void layout();
  bool hits(Vec2 world) const;
  void follow(Vec2 world);

  Ptr<Sprite> track_, progress_, thumb_;
  Ptr<EventListenerTouchOneByOne> touchListener_;
  ValueChangedCallback callback_;
  float min_ = 0, max_ = 1, value_ = 0;
  bool enabled_ = true;
};

}  // namespace engine
