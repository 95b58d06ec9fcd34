/*
 * Routes touches and keys to the menu's items and places them in rows or columns. A touch that
 * begins on an item stores it in tracked_, and that item alone is selected, unselected or
 * activated until the touch ends, is cancelled or the menu leaves the scene. While tracked_ is
 * set, further touches and key presses are refused. Hit tests walk the children backwards and so
 * depend on them being sorted.
 */
#include "engine/ui/Menu.h"

#include "engine/runtime/Director.h"

namespace engine {

Ptr<Menu> Menu::create() { return createWithArray({}); }

Ptr<Menu> Menu::createWithArray(const std::vector<MenuItem*>& items) {
  auto menu = createNode<Menu>();
  if (!menu) return nullptr;
  int z = 0;
  // Rising z keeps the given order and puts later items on top where they overlap.
  for (MenuItem* item : items) menu->addChild(item, z++);
  return menu;
}

bool Menu::init() {
  if (!Layer::init()) return false;
  const Size size = Director::getInstance()->getVisibleSize();
  setPosition(size.width / 2, size.height / 2);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  setKeyboardEnabled(true);
  return true;
}

void Menu::onKeyReleased(KeyCode key, Event* event) {
  if (key != KeyCode::Space && key != KeyCode::Return) return;
  // Return and Space belong to an entry box that has the focus.
  if (Director::getInstance()->getEventDispatcher()->getTextInputTarget()) return;
  if (!enabled_ || tracked_ || !isEffectivelyVisible()) return;
  // Sorted first, so that of several main action items the top-most usable one is taken.
  sortAllChildren();
  const auto& children = getChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(it->get());
    if (!item || !item->isMainAction() || !item->isVisible() || !item->isEnabled()) continue;
    // Taken, even if the item's own rules then refuse it: one key, one action.
    if (event) event->stopPropagation();
    Ptr<MenuItem> keep(item);
    item->activate();
    return;
  }
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
  const Vec2 local = convertToNodeSpace(worldPoint);
  // Top-most first: the reverse of drawing order.
  const auto& children = getChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(it->get());
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    if (item->rect().containsPoint(local)) return item;
  }
  return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
  if (!enabled_ || tracked_ || !isEffectivelyVisible()) return false;
  sortAllChildren();
  MenuItem* item = itemAt(touch->getLocation());
  if (!item) return false;
  tracked_ = Ptr<MenuItem>(item);
  item->selected();
  return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
  if (!tracked_) return;
  // Leaving the item unselects it and coming back selects it again; sliding onto another item
  // never selects that one. A higher item covering the tracked one counts as outside.
  const bool inside = itemAt(touch->getLocation()) == tracked_.get();
  if (inside && !tracked_->isSelected()) tracked_->selected();
  if (!inside && tracked_->isSelected()) tracked_->unselected();
}

void Menu::onTouchEnded(Touch* touch, Event*) {
  if (!tracked_) return;
  // tracked_ is emptied before the callback runs, so a callback that removes the menu finds no
  // touch left to undo in onExit; the local pointer keeps the item alive.
  Ptr<MenuItem> item = std::move(tracked_);
  tracked_.reset();
  const bool inside = itemAt(touch->getLocation()) == item.get();
  // Comes before activate, so the callback sees the item already released.
  item->unselected();
  if (inside) item->activate();
}

void Menu::onTouchCancelled(Touch*, Event*) {
  if (!tracked_) return;
  tracked_->unselected();
  tracked_.reset();
}

void Menu::onExit() {
  // No touch end will be handled for this item any more, so it is released here rather than
  // staying selected.
  if (tracked_) {
    tracked_->unselected();
    tracked_.reset();
  }
  Layer::onExit();
}

void Menu::alignItemsVertically(float padding) {
  // Starting at -padding cancels the one padding too many. Three items 40 high with padding 5 give
  // 130, so y starts at 65 and the centres fall at 45, 0 and -45, first child on top.
  float height = -padding;
  for (const auto& child : getChildren()) height += child->getContentSize().height * child->getScaleY() + padding;
  float y = height / 2;
  for (const auto& child : getChildren()) {
    const float h = child->getContentSize().height * child->getScaleY();
    child->setPosition(0, y - h / 2);
    y -= h + padding;
  }
}

void Menu::alignItemsHorizontally(float padding) {
  float width = -padding;
  for (const auto& child : getChildren()) width += child->getContentSize().width * child->getScaleX() + padding;
  // Widths 100 and 60 with padding 5 make 165: x starts at -82.5 and the centres are -32.5 and
  // 52.5. Centring relies on the items' middle anchor.
  float x = -width / 2;
  for (const auto& child : getChildren()) {
    const float w = child->getContentSize().width * child->getScaleX();
    child->setPosition(x + w / 2, 0);
    x += w + padding;
  }
}

}  // namespace engine
