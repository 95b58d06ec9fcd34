#pragma once
// A layer of MenuItems that takes touches. A touch that begins on an enabled,
// visible item is claimed (and swallowed); the item is selected while the
// touch is on it and activated when the touch ends on it. Touches that begin
// elsewhere pass to the nodes below. Like a layer, a menu is as large as the
// screen and positioned by its bottom-left corner; it starts at the centre of
// the screen, so menus that place items in screen coordinates set (0, 0).
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class Menu : public Layer {
 public:
  static Ptr<Menu> create();
  static Ptr<Menu> createWithArray(const std::vector<MenuItem*>& items);
  template <class... I>
  static Ptr<Menu> create(const I&... items) {
    std::vector<MenuItem*> list;
    (addIfItem(list, items), ...);
    return createWithArray(list);
  }
  bool init() override;

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  // Lays the items out in a column / row with `padding` between them, centred on (0, 0).
  void alignItemsVertically(float padding = 5);
  void alignItemsHorizontally(float padding = 5);

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  // Space or Return presses the menu's main action item (see MenuItem).
  void onKeyReleased(KeyCode key, Event* event) override;
  void onExit() override;

 private:
  template <class P>
  static void addIfItem(std::vector<MenuItem*>& list, const P& item) {
    if constexpr (!std::is_same_v<P, std::nullptr_t>) {
      if (item) list.push_back(&*item);
    }
  }
  MenuItem* itemAt(Vec2 worldPoint) const;

  bool enabled_ = true;
  Ptr<MenuItem> tracked_;
};

}  // namespace engine
