/*
 * Builds and runs a one-screen demo of the engine. applicationDidFinishLaunching registers the
 * drawn textures first, because DemoLayer::init then asks for sprites by those names, and hands
 * the scene to the director. init lays out the node tree and keeps plain pointers to the two
 * labels that tapCallback rewrites on each tap. inspect reports the same tap state as JSON, and
 * releasing Back ends the director.
 */
#include "DemoApp.h"

#include "DemoArt.h"
#include "engine/action/Actions.h"
#include "engine/core/Seams.h"
#include "engine/platform/Audio.h"
#include "engine/runtime/Director.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/Sprite.h"

namespace demo {

using namespace engine;

namespace {
constexpr int kButtonTag = 10;
constexpr const char* kFont = "Arial Bold";
}  // namespace

// If the layer cannot be created, the scene is still returned, just without it.
Ptr<Scene> DemoLayer::scene() {
  auto scene = Scene::create();
  if (auto layer = createNode<DemoLayer>()) scene->addChild(layer);
  return scene;
}

// Most items are placed down from the top edge, the button and tap counter up from the bottom. The
// last argument of addChild is the drawing order, from the background at 0 to the labels at 5.
bool DemoLayer::init() {
  if (!Layer::init()) return false;
  setKeyboardEnabled(true);
  const Size size = Director::getInstance()->getVisibleSize();
  const float centreX = size.width / 2;

  auto background = Sprite::create("demo/background.png");
  background->setPosition(centreX, size.height / 2);
  addChild(background, 0);

  auto title = Label::createWithSystemFont("Ornaly", kFont, 96);
  title->setPosition(centreX, size.height - 120);
  title->setTextColor(Color4B(255, 215, 80, 255));
  title->enableOutline(Color4B(90, 40, 0, 255), 3);
  addChild(title, 1);

  auto subtitle = Label::createWithSystemFont("engine demo", kFont, 40);
  subtitle->setPosition(centreX, size.height - 210);
  addChild(subtitle, 1);

  auto star = Sprite::create("demo/star.png");
  star->setPosition(centreX, size.height - 500);
  // Two endless actions run side by side: a full turn takes 4 seconds and a swell to 1.2 and back
  // takes 2, so the star pulses twice per turn.
  star->runAction(RepeatForever::create(RotateBy::create(4.0f, 360)));
  star->runAction(RepeatForever::create(Sequence::create(EaseInOut::create(ScaleTo::create(1.0f, 1.2f), 2),
                                                         EaseInOut::create(ScaleTo::create(1.0f, 1.0f), 2))));
  addChild(star, 2);

  for (int i = 0; i < 3; ++i) {
    auto chip = Sprite::create("demo/chip.png");
    chip->setPosition(160 + 240 * i, size.height - 770);
    // The two moves cancel out, so a chip ends each cycle where it began. The delay makes the
    // cycles 1.6, 1.8 and 2.0 seconds long, so the chips drift out of step.
    chip->runAction(RepeatForever::create(Sequence::create(
        MoveBy::create(0.8f, Vec2(0, 40)), MoveBy::create(0.8f, Vec2(0, -40)), DelayTime::create(0.2f * i))));
    addChild(chip, 2);
  }

  auto text = Label::createWithSystemFont(
      "Sprites, labels, actions, menus and the scheduler, drawn by one renderer in the window and headless.", kFont, 30,
      Size(600, 140), TextHAlignment::CENTER, TextVAlignment::CENTER);
  text->setPosition(centreX, size.height - 920);
  text->setTextColor(Color4B(220, 235, 255, 255));
  addChild(text, 3);

  auto button = MenuItemImage::create("demo/button.png", "demo/button-pressed.png", "demo/button-disabled.png",
                                      [this](Ref* sender) { tapCallback(sender); });
  button->setPosition(centreX, 150);
  button->setTag(kButtonTag);
  auto menu = Menu::create(button);
  // With the menu at the origin, the button's position reads as layer coordinates.
  menu->setPosition(0, 0);
  addChild(menu, 4);

  // A sibling of the menu, not part of the button: it must keep the button's position and a higher
  // order to stay on top of it.
  auto caption = Label::createWithSystemFont("TAP ME", kFont, 44);
  caption->setPosition(centreX, 150);
  caption->setTextColor(Color4B(60, 20, 0, 255));
  addChild(caption, 5);

  auto counter = Label::createWithSystemFont("Taps: 0", kFont, 40);
  counter->setPosition(centreX, 262);
  // A plain pointer: the label lives on as a child of this layer after the local Ptr is gone, so
  // it must not be removed while taps can still arrive.
  counter_ = counter.get();
  addChild(counter, 5);

  // The game's bitmap font, when the asset folder has it.
  auto lucky = LabelBMFont::create("--", "fonts/font.fnt");
  lucky->setPosition(centreX, size.height - 290);
  lucky->setScale(1.6f);
  // Shows "--" until the first tap, while lucky_ is still -1.
  luckyLabel_ = lucky.get();
  addChild(lucky, 5);
  return true;
}

void DemoLayer::tapCallback(Ref*) {
  ++taps_;
  // A draw from the random seam and a reading of the clock seam, so a
  // seeded, clocked run shows the same numbers every time.
  lucky_ = static_cast<int>(random32() % 100);
  tappedAt_ = nowSeconds();
  Audio::getInstance()->playEffect("sfx/menu_option.mp3");
  counter_->setString("Taps: " + std::to_string(taps_));
  luckyLabel_->setString(std::to_string(lucky_));
  // A pulse lasts 0.25 seconds. A tap within that time must first stop the old one and reset the
  // scale, or two pulses would drive the same label at once.
  counter_->stopAllActions();
  counter_->setScale(1.0f);
  counter_->runAction(Sequence::create(ScaleTo::create(0.1f, 1.3f), ScaleTo::create(0.15f, 1.0f)));
}

void DemoLayer::onKeyReleased(KeyCode key, Event*) {
  if (key == KeyCode::Back) Director::getInstance()->end();
}

// Writes only keys and values, so the caller must have opened a JSON object. Before the first tap,
// lucky is -1 and tappedAt is 0.
void DemoLayer::inspect(JsonWriter& out) const {
  out.Key("screen");
  out.String(typeName());
  out.Key("taps");
  out.Int(taps_);
  out.Key("lucky");
  out.Int(lucky_);
  out.Key("tappedAt");
  out.Double(tappedAt_);
  out.Key("dialog");
  out.Null();
}

bool DemoApp::applicationDidFinishLaunching() {
  registerArt();
  auto* director = Director::getInstance();
  director->setAnimationInterval(1.0 / 60);
  director->runWithScene(DemoLayer::scene());
  return true;
}

}  // namespace demo
