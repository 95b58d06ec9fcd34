/*
 * Runs an item's callback and, for image items, shows the one image that fits the item's state.
 * The three images are children held in slots; each change of a slot, of selection or of the
 * enabled state ends in updateImagesVisibility, which asks shownImage for the choice. The normal
 * image alone sets the item's size.
 */
#include "engine/ui/MenuItem.h"

#include "engine/scene/Sprite.h"

namespace engine {

bool MenuItem::init() {
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  return true;
}

// Does nothing when the item is disabled or has no callback.
void MenuItem::activate() {
  if (!enabled_ || !callback_) return;
  // The callback may remove this item; keep it alive meanwhile.
  Ptr<Ref> keep(this);
  // Runs a copy, so the callback may set another one on this item without destroying the function
  // being executed.
  auto callback = callback_;
  callback(this);
}

void MenuItem::describe(JsonWriter& out) const {
  out.Key("enabled");
  out.Bool(enabled_);
  out.Key("selected");
  out.Bool(selected_);
}

Ptr<MenuItemImage> MenuItemImage::create() { return createNode<MenuItemImage>(); }

Ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                         const Callback& callback) {
  return create(normalImage, selectedImage, std::string(), callback);
}

Ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                         const std::string& disabledImage, const Callback& callback) {
  auto item = make<MenuItemImage>();
  if (!item->init(normalImage, selectedImage, disabledImage, callback)) return nullptr;
  return item;
}

bool MenuItemImage::init(const std::string& normalImage, const std::string& selectedImage,
                         const std::string& disabledImage, const Callback& callback) {
  if (!MenuItem::init()) return false;
  setCallback(callback);
  setNormalImage(normalImage);
  setSelectedImage(selectedImage.empty() ? normalImage : selectedImage);
  // Falls back from disabled to selected to normal: with "a", "b" and an empty third name, the
  // disabled image is "b".
  setDisabledImage(disabledImage.empty() ? (selectedImage.empty() ? normalImage : selectedImage) : disabledImage);
  return true;
}

void MenuItemImage::replaceImage(Ptr<Node>& slot, Node* image) {
  // Setting the same node again must not take the remove path, which would detach it with cleanup.
  if (slot.get() == image) return;
  if (slot) removeChild(slot.get(), true);
  slot = Ptr<Node>(image);
  if (image) {
    // Puts the image's bottom-left corner on the item's own, so all three images share that corner
    // whatever their sizes.
    image->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    image->setPosition(Vec2::ZERO);
    addChild(image);
  }
  // A newly added image may not be the one for the current state, so visibility is settled again.
  updateImagesVisibility();
}

void MenuItemImage::setNormalImage(Node* image) {
  replaceImage(normal_, image);
  // Follows the normal image even when it is removed; the size then drops to zero. Larger selected
  // or disabled images do not enlarge the item.
  setContentSize(normal_ ? normal_->getContentSize() : Size::ZERO);
}
void MenuItemImage::setSelectedImage(Node* image) { replaceImage(selectedImage_, image); }
void MenuItemImage::setDisabledImage(Node* image) { replaceImage(disabled_, image); }
// The temporary pointer lives until the end of the statement, by which time the slot holds its own
// reference.
void MenuItemImage::setNormalImage(const std::string& file) { setNormalImage(Sprite::create(file).get()); }
void MenuItemImage::setSelectedImage(const std::string& file) { setSelectedImage(Sprite::create(file).get()); }
void MenuItemImage::setDisabledImage(const std::string& file) { setDisabledImage(Sprite::create(file).get()); }

void MenuItemImage::selected() {
  // The base state has to change first, because shownImage reads it.
  MenuItem::selected();
  updateImagesVisibility();
}

void MenuItemImage::unselected() {
  MenuItem::unselected();
  updateImagesVisibility();
}

void MenuItemImage::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateImagesVisibility();
}

// Disabled wins over selected, and an empty slot falls back to the normal image. The result is
// null when that is missing too, and then no image is visible.
Node* MenuItemImage::shownImage() const {
  if (!isEnabled()) return disabled_ ? disabled_.get() : normal_.get();
  if (isSelected()) return selectedImage_ ? selectedImage_.get() : normal_.get();
  return normal_.get();
}

void MenuItemImage::updateImagesVisibility() {
  Node* shown = shownImage();
  for (Node* image : {normal_.get(), selectedImage_.get(), disabled_.get()})
    if (image) image->setVisible(image == shown);
}

void MenuItemImage::describe(JsonWriter& out) const {
  MenuItem::describe(out);
  out.Key("image");
  const auto* sprite = dynamic_cast<const Sprite*>(shownImage());
  // Reports the texture name of the image now showing, or an empty string if it is no Sprite or
  // has no texture.
  out.String(sprite && sprite->getTexture() ? sprite->getTexture()->getName() : std::string());
}

}  // namespace engine
