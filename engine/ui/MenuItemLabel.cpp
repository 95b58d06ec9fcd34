/*
 * Makes a text node pressable by recording its colour and scale when it is attached and working
 * from those values afterwards. Pressing, releasing, enabling and disabling all restyle the label
 * from the recorded values, so repeated changes do not build on each other.
 */
#include "engine/ui/MenuItemLabel.h"

#include "engine/action/Actions.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelBMFont.h"

namespace engine {

namespace {
constexpr int kZoomActionTag = 0x5A00;
}  // namespace

Ptr<MenuItemLabel> MenuItemLabel::create(Node* label, const Callback& callback) {
  auto item = make<MenuItemLabel>();
  if (!item->init(label, callback)) return nullptr;
  return item;
}

bool MenuItemLabel::init(Node* label, const Callback& callback) {
  if (!MenuItem::init()) return false;
  setCallback(callback);
  setLabel(label);
  return true;
}

void MenuItemLabel::setLabel(Node* label) {
  if (label_.get() == label) return;
  if (label_) removeChild(label_.get(), true);
  label_ = Ptr<Node>(label);
  if (label) {
    // Both are read before the disabled colour is applied below, or that colour would be recorded
    // as the enabled one.
    enabledColor_ = label->getColor();
    baseScale_ = label->getScale();
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addChild(label);
    if (!isEnabled()) label->setColor(disabledColor_);
  }
  fitToLabel();
}

// Uses the resting scale, so a zoom in progress does not change the item's size: a 100 by 40 label
// at scale 0.5 gives a 50 by 20 item with the label at (25, 10).
void MenuItemLabel::fitToLabel() {
  const Size size = label_ ? label_->getContentSize() * baseScale_ : Size::ZERO;
  setContentSize(size);
  if (label_) label_->setPosition(size.width / 2, size.height / 2);
}

void MenuItemLabel::setString(const std::string& text) {
  if (auto* ttf = dynamic_cast<Label*>(label_.get())) {
    ttf->setString(text);
  } else if (auto* bitmap = dynamic_cast<LabelBMFont*>(label_.get())) {
    bitmap->setString(text);
  }
  fitToLabel();
}

std::string MenuItemLabel::getString() const {
  if (auto* ttf = dynamic_cast<const Label*>(label_.get())) return ttf->getString();
  if (auto* bitmap = dynamic_cast<const LabelBMFont*>(label_.get())) return bitmap->getString();
  return {};
}

void MenuItemLabel::setDisabledColor(const Color3B& color) {
  disabledColor_ = color;
  if (label_ && !isEnabled()) label_->setColor(color);
}

void MenuItemLabel::selected() {
  if (!isEnabled()) return;
  MenuItem::selected();
  if (!label_) return;
  // The target comes from baseScale_, not the current scale, so quick presses do not add up: 0.5
  // grows to 0.6 each time.
  label_->stopActionByTag(kZoomActionTag);
  auto zoom = ScaleTo::create(kZoomTime, baseScale_ * kSelectedScale);
  zoom->setTag(kZoomActionTag);
  label_->runAction(zoom);
}

void MenuItemLabel::unselected() {
  MenuItem::unselected();
  if (!label_) return;
  // A zoom still running would overwrite the scale restored below.
  label_->stopActionByTag(kZoomActionTag);
  label_->setScale(baseScale_);
}

void MenuItemLabel::setEnabled(bool enabled) {
  // Compared before the base class stores the new flag, so setting the same state again leaves the
  // colour alone.
  if (isEnabled() != enabled && label_) label_->setColor(enabled ? enabledColor_ : disabledColor_);
  MenuItem::setEnabled(enabled);
}

void MenuItemLabel::describe(JsonWriter& out) const {
  MenuItem::describe(out);
  out.Key("text");
  out.String(getString());
}

}  // namespace engine
