#pragma once
// A tappable item of a Menu. The menu selects the item when a touch begins on
// it, unselects it when the touch leaves it, and activates it (calling its
// callback with the item) when the touch ends on the item it began on.
// Subclasses show the states (MenuItemImage) and may add their own.
#include <functional>

#include "engine/scene/Node.h"

namespace engine {

class MenuItem : public Node {
 public:
  using Callback = std::function<void(Ref* sender)>;

  bool init() override;
  void setCallback(Callback callback) { callback_ = std::move(callback); }

  virtual void activate();
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  bool isSelected() const { return selected_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  // The screen's main action (Spin, Deal, a dialog's default button): Space
  // or Return presses it while it is visible and enabled and no entry box has
  // the focus. The top-most such item of the running scene takes the key.
  void setMainAction(bool main) { mainAction_ = main; }
  bool isMainAction() const { return mainAction_; }

  // The touchable area in the parent's space.
  Rect rect() const { return getBoundingBox(); }
  void describe(JsonWriter& out) const override;

 protected:
  Callback callback_;

 private:
  bool selected_ = false;
  bool enabled_ = true;
  bool mainAction_ = false;
};

// A button of up to three images: normal, selected (pressed) and disabled.
// A missing selected image shows the normal one; a missing disabled image
// shows the selected one.
class MenuItemImage : public MenuItem {
 public:
  static Ptr<MenuItemImage> create(const std::string& normalImage, const std::string& selectedImage,
                                   const Callback& callback);
  static Ptr<MenuItemImage> create(const std::string& normalImage, const std::string& selectedImage,
                                   const std::string& disabledImage, const Callback& callback);
  static Ptr<MenuItemImage> create();
  bool init() override { return MenuItem::init(); }
  bool init(const std::string& normalImage, const std::string& selectedImage, const std::string& disabledImage,
            const Callback& callback);

  // Re-skins a state (the content size follows the normal image).
  void setNormalImage(Node* image);
  void setSelectedImage(Node* image);
  void setDisabledImage(Node* image);
  Node* getNormalImage() const { return normal_.get(); }
  Node* getSelectedImage() const { return selectedImage_.get(); }
  Node* getDisabledImage() const { return disabled_.get(); }
  void setNormalImage(const std::string& file);
  void setSelectedImage(const std::string& file);
  void setDisabledImage(const std::string& file);

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  void describe(JsonWriter& out) const override;
  bool dumpsChildren() const override { return false; }

 private:
  void replaceImage(Ptr<Node>& slot, Node* image);
  void updateImagesVisibility();
  // The image shown now (for the dump).
  Node* shownImage() const;

  Ptr<Node> normal_, selectedImage_, disabled_;
};

}  // namespace engine
