/*
 * Feeds touches and keys straight into the event dispatcher and checks which menu items and layers
 * respond. Buttons built by addButton() count their taps into a variable of the test, and small
 * layers record what they hear. Tests that push, pop or replace a scene step a frame before they
 * send more input, so that the change has taken effect.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Menu.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

class Input : public EngineFixture {
 protected:
  void SetUp() override {
    // The base setup runs first because it resets the Director and starts the scene. The texture
    // is then registered under the name the menu items ask for; 100 × 50 needs 5000 pixels.
    EngineFixture::SetUp();
    TextureCache::getInstance()->addTexture(
        "test/button.png",
        Texture2D::createWithPixels(100, 50, std::vector<uint32_t>(5000, 0xffffffffu), "test/button.png"));
  }
  // A button of 100 × 50 centred at (200, 300) in a menu at the origin.
  MenuItemImage* addButton(int* taps, Node* parent = nullptr) {
    // The callback keeps the pointer, so the counter must live as long as the button can be
    // tapped.
    auto item = MenuItemImage::create("test/button.png", "", [taps](Ref*) { ++*taps; });
    item->setPosition(200, 300);
    auto menu = Menu::create(item);
    menu->setPosition(0, 0);
    (parent ? parent : scene())->addChild(menu);
    // The caller gets a plain pointer that owns nothing: it is good while the menu in the scene
    // holds the item.
    return item.get();
  }
  EventDispatcher* input() { return director()->getEventDispatcher(); }
};

TEST_F(Input, MenuTapInsideOutsideAndDragOff) {
  struct Case {
    const char* name;
    Vec2 down;
    std::vector<Vec2> moves;
    Vec2 up;
    int taps;
  };
  // The button covers x 150 to 250 and y 275 to 325, so (150, 275) is its corner and (260, 300)
  // lies 10 to its right. A tap needs both ends inside: leaving and coming back still counts, but
  // a touch that began outside never does.
  const Case cases[] = {
      {"inside", {200, 300}, {}, {205, 310}, 1},
      {"on the edge", {150, 275}, {}, {150, 275}, 1},
      {"outside", {260, 300}, {}, {260, 300}, 0},
      {"dragged off", {200, 300}, {{240, 300}, {400, 300}}, {400, 300}, 0},
      {"dragged off and back", {200, 300}, {{400, 300}, {210, 300}}, {210, 300}, 1},
      {"began outside, ended inside", {400, 300}, {{200, 300}}, {200, 300}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int taps = 0;
    addButton(&taps);
    input()->touchBegan(c.down);
    for (Vec2 m : c.moves) input()->touchMoved(m);
    input()->touchEnded(c.up);
    EXPECT_EQ(taps, c.taps);
    // Removes this round's button, whose callback points at this round's `taps`, so that the next
    // round has just one button at that place.
    scene()->removeAllChildren();
  }
}

TEST_F(Input, SelectedWhilePressedAndDisabledItemsIgnoreTaps) {
  int taps = 0;
  MenuItemImage* item = addButton(&taps);
  input()->touchBegan(Vec2(200, 300));
  EXPECT_TRUE(item->isSelected());
  input()->touchMoved(Vec2(500, 300));
  EXPECT_FALSE(item->isSelected());
  input()->touchEnded(Vec2(500, 300));
  item->setEnabled(false);
  input()->touchBegan(Vec2(200, 300));
  input()->touchEnded(Vec2(200, 300));
  EXPECT_EQ(taps, 0);
  // Enabled again, so that being hidden is the only thing left to stop the next tap.
  item->setEnabled(true);
  item->setVisible(false);
  input()->touchBegan(Vec2(200, 300));
  input()->touchEnded(Vec2(200, 300));
  EXPECT_EQ(taps, 0);
}

class TouchLayer : public Layer {
 public:
  // Returning true claims the touch, so that its end is reported to this layer as well.
  bool onTouchBegan(Touch*, Event*) override {
    ++began;
    return true;
  }
  void onTouchEnded(Touch*, Event*) override { ++ended; }
  int began = 0, ended = 0;
};

TEST_F(Input, TopMostClaimsFirstAndSwallowingStopsTheRest) {
  auto below = createNode<TouchLayer>();
  scene()->addChild(below, 0);
  below->setTouchEnabled(true);
  int taps = 0;
  addButton(&taps);  // the menu is added later, above the layer
  // Has the same z as the menu and is added after it, so the order of adding puts it on top.
  auto above = createNode<TouchLayer>();
  scene()->addChild(above, 0);
  above->setTouchEnabled(true);

  // Not swallowing: the top layer and the button (which swallows) see it; the bottom layer does not.
  input()->touchBegan(Vec2(200, 300));
  input()->touchEnded(Vec2(200, 300));
  EXPECT_EQ(above->began, 1);
  EXPECT_EQ(above->ended, 1);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(below->began, 0);

  // Off the button the touch falls through to the bottom layer.
  input()->touchBegan(Vec2(600, 900));
  input()->touchEnded(Vec2(600, 900));
  EXPECT_EQ(below->began, 1);

  // The upper layer does not swallow, so it heard this touch as well: one from the button tap and
  // one from here.
  EXPECT_EQ(above->began, 2);

  // Now the upper layer keeps the touch to itself: its count rises to 3 while the button stays at
  // 1 tap.
  above->setSwallowsTouches(true);
  input()->touchBegan(Vec2(200, 300));
  input()->touchEnded(Vec2(200, 300));
  EXPECT_EQ(above->began, 3);
  EXPECT_EQ(taps, 1);

  // A higher z draws above and so hears first, whatever the order of adding.
  above->setSwallowsTouches(false);
  // With z 5 against 0 this layer overtakes both others, and as it swallows, its count alone goes
  // up, from 1 to 2.
  below->setLocalZOrder(5);
  below->setSwallowsTouches(true);
  input()->touchBegan(Vec2(200, 300));
  input()->touchEnded(Vec2(200, 300));
  EXPECT_EQ(below->began, 2);
  EXPECT_EQ(above->began, 3);
  EXPECT_EQ(taps, 1);
}

TEST_F(Input, CallbackThatReplacesTheSceneIsSafe) {
  int taps = 0;
  auto next = Scene::create();
  auto item = MenuItemImage::create("test/button.png", "", [&](Ref*) {
    ++taps;
    // Runs inside touchEnded, while the dispatcher is still delivering the touch to a button of
    // the scene being replaced.
    director()->replaceScene(next);
  });
  item->setPosition(200, 300);
  auto menu = Menu::create(item);
  menu->setPosition(0, 0);
  scene()->addChild(menu);
  input()->touchBegan(Vec2(200, 300));
  input()->touchEnded(Vec2(200, 300));
  frames(1);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(director()->getRunningScene(), next.get());
  // The tapped place is now empty in the new running scene, so the old button must not count a
  // second tap.
  input()->touchBegan(Vec2(200, 300));
  input()->touchEnded(Vec2(200, 300));
  EXPECT_EQ(taps, 1);
}

class KeyLayer : public Layer {
 public:
  void onKeyReleased(KeyCode key, Event*) override { keys.push_back(key); }
  std::vector<KeyCode> keys;
};

TEST_F(Input, BackKeyReachesKeyboardLayersOfTheRunningSceneOnly) {
  auto layer = createNode<KeyLayer>();
  // Switched on before the layer is in a scene, so the setting has to carry over until the layer
  // is entered.
  layer->setKeyboardEnabled(true);
  scene()->addChild(layer);
  input()->keyReleased(KeyCode::Back);
  EXPECT_EQ(layer->keys, std::vector<KeyCode>{KeyCode::Back});
  director()->pushScene(Scene::create());
  frames(1);
  input()->keyReleased(KeyCode::Back);
  // Still 1: the layer's scene is covered by the pushed one, so the second Back does not reach it.
  EXPECT_EQ(layer->keys.size(), 1u);
  director()->popScene();
  frames(1);
  input()->keyReleased(KeyCode::Return);
  EXPECT_EQ(layer->keys.size(), 2u);
}

}  // namespace

namespace {

// A text target that only records that it has the focus.
struct FocusedBox : engine::TextInputTarget {
  engine::TextInputField inputField() const override { return {}; }
  std::string inputText() const override { return {}; }
  void insertText(std::string_view) override {}
  void deleteBackward() override {}
  void returnPressed() override {}
};

TEST_F(Input, SpaceAndReturnPressTheMainActionOnlyWhileItCanBePressed) {
  int main = 0, other = 0;
  MenuItemImage* mainItem = addButton(&main);
  // A second button that is never marked; its counter must stay 0 in every case.
  addButton(&other)->setPosition(400, 300);
  // Not marked yet: the keys press nothing.
  input()->keyReleased(KeyCode::Space);
  EXPECT_EQ(main, 0);
  mainItem->setMainAction(true);

  struct Case {
    const char* what;
    KeyCode key;
    bool enabled, visible, focusedBox;
    int presses;
  } cases[] = {
      {"Space", KeyCode::Space, true, true, false, 1},
      {"Return", KeyCode::Return, true, true, false, 1},
      {"Back", KeyCode::Back, true, true, false, 0},
      {"another key", KeyCode::Other, true, true, false, 0},
      {"disabled", KeyCode::Space, false, true, false, 0},
      {"hidden", KeyCode::Return, true, false, false, 0},
      {"an entry box has the focus", KeyCode::Space, true, true, true, 0},
  };
  FocusedBox box;
  for (const Case& c : cases) {
    main = other = 0;
    mainItem->setEnabled(c.enabled);
    mainItem->setVisible(c.visible);
    // Set or cleared in each round, so that no focus is left over from the round before.
    input()->setTextInputTarget(c.focusedBox ? &box : nullptr);
    // The other key tests send only the release and get their press from it; a full stroke must
    // therefore count once, not twice.
    input()->keyPressed(c.key);
    input()->keyReleased(c.key);
    EXPECT_EQ(main, c.presses) << c.what;
    EXPECT_EQ(other, 0) << c.what;
  }
  // The last case leaves the dispatcher pointing at the local `box`, so the target is cleared
  // before the box goes away.
  input()->setTextInputTarget(nullptr);
}

TEST_F(Input, TheTopMostMainActionTakesTheKeyAndTheScreenBelowDoesNot) {
  int screen = 0, dialog = 0;
  addButton(&screen)->setMainAction(true);
  auto dialogLayer = Layer::create();
  // z 10 places the dialog, and the button inside it, above the screen's own menu at z 0.
  scene()->addChild(dialogLayer, 10);
  addButton(&dialog, dialogLayer.get())->setMainAction(true);
  input()->keyReleased(KeyCode::Return);
  EXPECT_EQ(dialog, 1);
  EXPECT_EQ(screen, 0);

  // With the dialog gone the screen's own action takes the key again.
  dialogLayer->removeFromParent();
  input()->keyReleased(KeyCode::Space);
  EXPECT_EQ(dialog, 1);
  EXPECT_EQ(screen, 1);
}

TEST_F(Input, MainActionsOfAScreenUnderAPushedSceneStayQuiet) {
  int below = 0;
  addButton(&below)->setMainAction(true);
  // The scene below is kept for the later pop but is no longer the running one, so its main action
  // must not hear the key.
  director()->pushScene(Scene::create());
  frames(1);
  input()->keyReleased(KeyCode::Space);
  EXPECT_EQ(below, 0);
  director()->popScene();
  frames(1);
  input()->keyReleased(KeyCode::Space);
  EXPECT_EQ(below, 1);
}

}  // namespace
