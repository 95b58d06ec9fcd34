#pragma once
// A text label used as a menu button, with the rules of image items: the
// menu selects it while pressed (the label grows to 1.2 times its size),
// activates it when the touch ends on it, and ignores it while disabled
// (drawn in the disabled colour). The label is a Label or a LabelBMFont; the
// item is as large as the label.
#include <string>

#include "engine/ui/MenuItem.h"

namespace engine {

class MenuItemLabel : public MenuItem {
 public:
  static constexpr float kSelectedScale = 1.2f;
  static constexpr float kZoomTime = 0.1f;

  static Ptr<MenuItemLabel> create(Node* label, const Callback& callback = nullptr);
  template <class L>
  static Ptr<MenuItemLabel> create(const Ptr<L>& label, const Callback& callback = nullptr) {
    return create(static_cast<Node*>(label.get()), callback);
  }
  bool init() override { return MenuItem::init(); }
  bool init(Node* label, const Callback& callback);

  // Replaces the label (null = none); the item's size follows it.
  void setLabel(Node* label);
  Node* getLabel() const { return label_.get(); }
  // The label's text, for Label and LabelBMFont labels.
  void setString(const std::string& text);
  std::string getString() const;
  void setDisabledColor(const Color3B& color);
  const Color3B& getDisabledColor() const { return disabledColor_; }

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  void describe(JsonWriter& out) const override;
  bool dumpsChildren() const override { return false; }

 private:
  void fitToLabel();

  Ptr<Node> label_;
  Color3B enabledColor_ = Color3B::WHITE;
  Color3B disabledColor_{126, 126, 126};
  float baseScale_ = 1;
};

}  // namespace engine
