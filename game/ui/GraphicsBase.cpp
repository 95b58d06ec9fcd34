/*
 * Places artwork, buttons and labels for a screen or dialog, and runs its timed effects and dialog
 * zooms. The initBase calls set the area, scale and origin that imagePosition and labelPosition
 * use to turn top-left, y-down units into node coordinates, so they must run before any creator.
 * Nodes added without a layer draw their z from nextZ. The number roll and the star burst each
 * keep a single state per screen, which scheduled frame methods advance. An opened dialog sets its
 * owner's dialogOpen, which the owner's buttons check at every tap.
 */
#include "game/ui/GraphicsBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/action/Actions.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Menu.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

using engine::Node;
using engine::Vec2;

ScreenHandle<GraphicsBase> GraphicsBase::scoreCallBack;

namespace {

// Tags the closing zoom of a dialog, so a dialog on its way out no longer
// counts as the open one.
constexpr int kClosingActionTag = 0x0C105E;
constexpr int kBurstCoins = 30;
// Message bubbles sit above anything a screen adds in the usual run of its
// z-orders (line overlays, late buttons); a dialog opened later still covers them.
constexpr int kMessageZ = 1 << 20;
constexpr int kRefusalTag = 0x5EF05E;
constexpr int kRefusalOutline = 3;
// Added to the shown count each frame: an amount of 1000 takes six steps to 900 and reaches 1000
// on the seventh frame.
constexpr int kBurstCountStep = 150;

// The whole number a display shows ("" and words read as 0).
double shownNumber(const std::string& text) { return std::trunc(std::strtod(text.c_str(), nullptr)); }

}  // namespace

GraphicsBase::~GraphicsBase() {
  // Ended before anything is torn down, so handles to this screen stop answering while its
  // children are being removed.
  life_.end();
  engine::NotificationCenter::instance().removeAllObservers(this);
  // Children and coins go first, so their textures are unused when the cache is swept.
  removeAllChildrenWithCleanup(true);
  // The list holds its own references to the coin sprites; left filled, it would keep their
  // texture in use during the sweep.
  burstCoins.clear();
  engine::TextureCache::getInstance()->removeUnusedTextures();
}

bool GraphicsBase::initBase() {
  const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
  const float wholeWidth = std::trunc(visible.width);
  const float wholeHeight = std::trunc(visible.height);
  // The area keeps the exact visible size while the scale carries the rounding: a width of 1280.5
  // gives a scale of 1280 / 1280.5. An empty dimension falls back to 1 to avoid dividing by zero.
  return initArea(visible.width, visible.height, visible.width > 0 ? wholeWidth / visible.width : 1.f,
                  visible.height > 0 ? wholeHeight / visible.height : 1.f);
}

bool GraphicsBase::initBase(float w, float h) {
  if (!initArea(std::trunc(w), std::trunc(h), 1.f, 1.f)) return false;
  // The layer keeps the untruncated size, and setting it after initArea replaces whatever size
  // Layer::init gave.
  setContentSize(engine::Size(w, h));
  return true;
}

bool GraphicsBase::initArea(float w, float h, float scaleXValue, float scaleYValue) {
  // On failure nothing below is set, so the caller must not go on to create nodes.
  if (!Layer::init()) return false;
  setKeyboardEnabled(true);
  nextZ = 0;
  dialogOwner = nullptr;
  dialogOpen = false;
  auto* director = engine::Director::getInstance();
  visibleSize = director->getVisibleSize();
  visibleOrigin = director->getVisibleOrigin();
  areaWidth = w;
  areaHeight = h;
  screenWidth = static_cast<int32_t>(w);
  screenHeight = static_cast<int32_t>(h);
  scaleX = scaleXValue;
  scaleY = scaleYValue;
  return true;
}

Vec2 GraphicsBase::imagePosition(float x, float y, const engine::Size& content) const {
  // The scale covers both the offset and the half size. With origin 0, scale 1 and an area 720
  // high, a 100 × 40 image at (10, 20) is centred at (60, 680).
  return {visibleOrigin.x + (content.width * 0.5f + x) * scaleX,
          visibleOrigin.y + areaHeight - (content.height * 0.5f + y) * scaleY};
}

Vec2 GraphicsBase::labelPosition(float x, float y) const {
  return {visibleOrigin.x + x * scaleX, visibleOrigin.y + areaHeight - y * scaleY};
}

void GraphicsBase::place(Node* node, Node* layer) {
  if (layer) {
    layer->addChild(node, static_cast<int>(layer->getChildrenCount()) + 1);
    return;
  }
  addChild(node, static_cast<int>(nextZ));
  ++nextZ;
}

engine::Sprite* GraphicsBase::addGraphics(float x, float y, const std::string& imageFile, Node* layer) {
  auto sprite = engine::Sprite::create(imageFile);
  sprite->setScale(scaleX, scaleY);
  // Takes the unscaled content size, because imagePosition applies the scale itself.
  sprite->setPosition(imagePosition(x, y, sprite->getContentSize()));
  place(sprite.get(), layer);
  return sprite.get();
}

engine::MenuItemImage* GraphicsBase::addButton(float x, float y, const OptionalImage& normalImage,
                                               const OptionalImage& selectedImage, const OptionalImage& disabledImage,
                                               ButtonAction action, Node* layer) {
  // Missing pictures fall back in a chain: with only a normal image all three states show it, and
  // with a normal and a selected one the disabled state shows the selected one.
  const std::string& selected = selectedImage.file.empty() ? normalImage.file : selectedImage.file;
  const std::string& disabled = disabledImage.file.empty() ? selected : disabledImage.file;
  // The gate is read when the tap arrives, not when the button is made, so opening or closing a
  // dialog needs no pass over the buttons.
  auto button = engine::MenuItemImage::create(normalImage.file, selected, disabled,
                                              [this, action = std::move(action)](engine::Ref* sender) {
                                                // A closing dialog takes no more taps either.
                                                if (dialogOpen || isClosing() || !action) return;
                                                action(sender);
                                              });
  button->setPosition(imagePosition(x, y, button->getContentSize()));
  // Each button gets a menu of its own, and it is the menu that takes the z-order place. The menu
  // sits at (0, 0) so that the button's position counts in the parent's coordinates.
  auto menu = engine::Menu::create(button);
  menu->setPosition(0, 0);
  place(menu.get(), layer);
  return button.get();
}

engine::Label* GraphicsBase::makeLabel(const std::string& text, const std::string& font, float size) {
  // The requested size is enlarged by a tenth, so 20 is drawn at 22.
  auto label = engine::Label::createWithTTF(text, font, size * 1.1f, engine::Size::ZERO, engine::TextHAlignment::CENTER,
                                            engine::TextVAlignment::TOP);
  // The caller places it; until then the new label has no other owner.
  return label.detach();
}

engine::Label* GraphicsBase::addLabel(float x, float y, const std::string& text, const std::string& fontFile,
                                      float size, Node* layer) {
  // Any name other than the advert font's path, compared by content, is replaced by the default
  // font.
  const char* font = fontFile == advertFontFile ? advertFontFile : fontName;
  // makeLabel hands over ownership, so the result is adopted here; otherwise the label would never
  // be released.
  auto label = engine::Ptr<engine::Label>::adopt(makeLabel(text, font, size));
  addLabel(x, y, label.get(), layer);
  return label.get();
}

engine::Label* GraphicsBase::addLabel(float x, float y, const std::string& text, float size, Node* layer) {
  return addLabel(x, y, text, fontName, size, layer);
}

void GraphicsBase::addLabel(float x, float y, engine::Label* label, Node* layer) {
  if (!label) return;
  label->setPosition(labelPosition(x, y));
  place(label, layer);
}

engine::LabelBMFont* GraphicsBase::makeBMLabel(float x, float y, const std::string& text, float scale, Node* layer) {
  auto label = engine::LabelBMFont::create(text, BMfontName);
  label->setPosition(labelPosition(x, y));
  place(label.get(), layer);
  label->setScale(scale);
  return label.get();
}

engine::LabelBMFont* GraphicsBase::addBMLabel(float x, float y, const std::string& text, float size, Node* layer) {
  // The size is divided by the caption unit to give a scale. If the unit is 42, a size of 21 gives
  // 0.53 here and 0.5 in addBMDigitLabel, which leaves out the 1.06.
  return makeBMLabel(x, y, text, size * 1.06f / captionUnit(visibleSize.width), layer);
}

engine::LabelBMFont* GraphicsBase::addBMDigitLabel(float x, float y, const std::string& text, float size, Node* layer) {
  return makeBMLabel(x, y, text, size / captionUnit(visibleSize.width), layer);
}

// --- number roll-up ---------------------------------------------------------

void GraphicsBase::updateLabelText(engine::LabelBMFont* label, double target, int frames) {
  if (!label) return;
  // A roll still running on another display is finished first, so that
  // display never stays at an in-between number.
  if (rollLabel && rollLabel.get() != label && isScheduled(&GraphicsBase::rollStepFrame))
    rollLabel->setString(wholeText(rollTarget));
  // The start is whatever the display shows now, so a new roll on a label that is still rolling
  // carries on from its in-between number.
  const double start = shownNumber(label->getString());
  // At least one frame, as the step below divides by this.
  frames = std::max(frames, 1);
  rollTarget = target;
  rollLabel = engine::Ptr<engine::LabelBMFont>(label);
  rollFramesLeft = frames;
  rollStep = (target - start) / frames;
  // Nothing to roll: an earlier roll is stopped and the label's text is left as it stands.
  if (target - start == 0) {
    unschedule(&GraphicsBase::rollStepFrame);
    return;
  }
  // The first step is shown at once. A roll of one frame ends inside this call and needs no
  // schedule.
  rollStepFrame(0);
  if (rollFramesLeft > 0) schedule(&GraphicsBase::rollStepFrame, 0);
}

void GraphicsBase::rollStepFrame(float /*dt*/) {
  --rollFramesLeft;
  if (rollFramesLeft <= 0) {
    unschedule(&GraphicsBase::rollStepFrame);
    rollLabel->setString(wholeText(rollTarget));
    return;
  }
  // Counts back from the target instead of adding up steps, so rounding errors do not build up.
  // From 100 to 200 in 4 frames the step is 25 and the display shows 125, 150, 175, 200.
  rollLabel->setString(wholeText(rollTarget - rollFramesLeft * rollStep));
}

// --- message bubble -----------------------------------------------------------

engine::Label* GraphicsBase::showMessageBubble(float x, float y, const std::string& text, float size, float rise) {
  auto label = engine::Ptr<engine::Label>::adopt(makeLabel(text, fontName, size));
  label->setTextColor(engine::Color4B(255, 255, 255, 255));
  label->setPosition(labelPosition(x, y));
  int top = 0;
  for (const auto& child : getChildren()) top = std::max(top, child->getLocalZOrder());
  // The first bubble usually gets kMessageZ, 1048576; a second one shown while it still rises gets
  // 1048577 and lies over it.
  addChild(label.get(), std::max({top + 1, static_cast<int>(getChildrenCount()) + 1, kMessageZ}));
  // Node y grows upwards, so a rise of 50 lifts the text 100 units. The bubble removes itself at
  // the end, so callers must not keep the returned pointer beyond that.
  label->runAction(
      engine::Sequence::create(engine::MoveBy::create(3.0f, Vec2(0, rise + 50)), engine::RemoveSelf::create()));
  return label.get();
}

engine::Label* GraphicsBase::showRefusalBubble(float x, float y, const std::string& text, float size, float rise) {
  removeChildByTag(kRefusalTag);
  engine::Label* bubble = showMessageBubble(x, y, text, size, rise);
  bubble->setTag(kRefusalTag);
  bubble->enableOutline(engine::Color4B(0, 0, 0, 255), kRefusalOutline);
  return bubble;
}

// --- star burst ---------------------------------------------------------------

void GraphicsBase::showStarBurstIncrement(float x, float y, const std::string& text, float size, int amount) {
  // A burst runs in stages: burstCountFrame counts up, startCoinBurst lays out the coins, flyCoins
  // sends them off 0.3 s later, and their arrival hides the labels. The steps below clear what an
  // earlier burst left at any of these stages.
  burstCurrent = 0;
  burstTarget = amount;
  // Arriving coins only hide the two labels, so they are still children of the screen and are
  // removed here before their pointers are replaced.
  if (burstTextLabel) burstTextLabel->removeFromParent();
  if (burstCountLabel) burstCountLabel->removeFromParent();
  // Coins of an earlier burst still in flight would hide the new labels on arrival.
  for (const auto& detail : burstCoins) detail->coin->removeFromParent();
  burstCoins.clear();
  // A flight still pending from the earlier burst would otherwise fire in the middle of the new
  // one.
  unschedule(&GraphicsBase::flyCoins);
  burstTextLabel = addLabel(x, y - 50, text, size);
  burstCountLabel = addBMLabel(x, y + 80, "0", size + 2);
  schedule(&GraphicsBase::burstCountFrame, 0);
}

void GraphicsBase::burstCountFrame(float /*dt*/) {
  // Written as a difference so a target near the int limit cannot overflow.
  if (burstTarget - burstCurrent > kBurstCountStep) {
    burstCurrent += kBurstCountStep;
    burstCountLabel->setString(std::to_string(burstCurrent));
    return;
  }
  // The last step lands exactly on the target: 400 shows 150, 300, 400. An amount of 150 or less,
  // zero and negative ones included, appears on the first frame.
  burstCurrent = burstTarget;
  burstCountLabel->setString(std::to_string(burstCurrent));
  unschedule(&GraphicsBase::burstCountFrame);
  startCoinBurst();
}

void GraphicsBase::startCoinBurst() {
  for (const auto& detail : burstCoins) detail->coin->removeFromParent();
  burstCoins.clear();
  for (int i = 0; i < kBurstCoins; ++i) {
    engine::Sprite* coin = addGraphics(static_cast<float>(screenWidth / 2), static_cast<float>(screenHeight / 2),
                                       "coin.png");
    coin->setScale(1.5f);
    auto turn = engine::RotateBy::create(1.0f, 360);
    // Turns once round and back without end; the spin stops only when the coin is removed.
    coin->runAction(engine::RepeatForever::create(engine::Sequence::create(turn, turn->reverse())));
    // The entry keeps a reference of its own, so a coin that has removed itself from the screen
    // can still be reached by the next clean-up.
    burstCoins.push_back(engine::make<stardetail>(engine::Ptr<engine::Sprite>(coin)));
  }
  scheduleOnce(&GraphicsBase::flyCoins, 0.3f);
}

void GraphicsBase::flyCoins(float /*dt*/) {
  for (size_t i = 0; i < burstCoins.size(); ++i) {
    engine::Sprite* coin = burstCoins[i]->coin.get();
    // The angle is 18·i radians, not degrees: the directions scatter.
    const double angle = 18.0 * static_cast<double>(i);
    // Coin 0 flies 700 units straight to the right; coin 1, at 18 radians, moves by about (462,
    // -526).
    const Vec2 offset(static_cast<float>(700 * std::cos(angle)), static_cast<float>(700 * std::sin(angle)));
    coin->setLocalZOrder(1000);
    // Every coin carries this callback, but all flights last one second, so the first arrival
    // hides the labels and the rest repeat it without effect.
    coin->runAction(engine::Sequence::create(engine::MoveBy::create(1.0f, offset), engine::CallFunc::create([this] {
                                               if (burstCountLabel) burstCountLabel->setVisible(false);
                                               if (burstTextLabel) burstTextLabel->setVisible(false);
                                             }),
                                             engine::RemoveSelf::create()));
  }
}

// --- dialogs --------------------------------------------------------------------

void GraphicsBase::showDialogZoomed(GraphicsBase* owner, GraphicsBase* dialog) {
  if (!owner || !dialog) return;
  // A dialog shown again while it zooms out stays instead of going.
  engine::Ptr<GraphicsBase> keep(dialog);
  dialog->stopActionByTag(kClosingActionTag);
  // Detached without clean-up before it is added again, since a node can have only one parent; the
  // keep reference holds the dialog alive in between.
  if (dialog->getParent()) dialog->removeFromParentAndCleanup(false);
  // Half sizes are whole numbers: a 600 × 400 dialog on a 1280 × 720 owner goes to (340, 160).
  dialog->setPosition(static_cast<float>(owner->screenWidth / 2 - dialog->screenWidth / 2),
                      static_cast<float>(owner->screenHeight / 2 - dialog->screenHeight / 2));
  // The flag and dialogOwner are set together, because openDialog needs both to find the dialog.
  owner->dialogOpen = true;
  dialog->dialogOwner = owner;
  owner->addChild(dialog, static_cast<int>(owner->getChildrenCount()) + 1);
  dialog->setScale(0.1f);
  // Grows past full size to 1.2 and settles at 1.0, taking 0.3 s in all.
  dialog->runAction(engine::Sequence::create(engine::ScaleTo::create(0.2f, 1.2f), engine::ScaleTo::create(0.1f, 1.0f)));
}

void GraphicsBase::removeDialogZoomed(GraphicsBase* dialog) {
  // A repeated call is ignored. It would restart the zoom, and could open the gate while the owner
  // already shows another dialog.
  if (!dialog || dialog->isClosing()) return;
  // The gate opens as the zoom begins, not when it ends, so the owner's buttons answer while the
  // dialog is still shrinking.
  if (dialog->dialogOwner) dialog->dialogOwner->dialogOpen = false;
  // An opening zoom that is still running would otherwise go on changing the scale against the
  // closing one.
  dialog->stopAllActions();
  auto close = engine::Sequence::create(engine::ScaleTo::create(0.3f, 0.1f), engine::RemoveSelf::create());
  close->setTag(kClosingActionTag);
  dialog->runAction(close);
}

// The running action is the only record of closing, so stopping it, as showDialogZoomed does,
// makes the dialog count as open again.
bool GraphicsBase::isClosing() const { return getActionByTag(kClosingActionTag) != nullptr; }

GraphicsBase* GraphicsBase::openDialog() const {
  if (!dialogOpen) return nullptr;
  auto search = [this](const Node* parent) -> GraphicsBase* {
    if (!parent) return nullptr;
    const auto& children = parent->getChildren();
    // Searched from the back, so when several dialogs qualify the one latest in the child list is
    // returned.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      auto* candidate = dynamic_cast<GraphicsBase*>(it->get());
      if (candidate && candidate->dialogOwner == this && !candidate->isClosing()) return candidate;
    }
    return nullptr;
  };
  // Dialogs opened without the zoom may sit on the scene beside the screen.
  if (GraphicsBase* dialog = search(this)) return dialog;
  // A screen without a parent is covered by the null check in the search.
  return search(getParent());
}

void GraphicsBase::inspect(engine::JsonWriter& out) const {
  out.Key("screen");
  out.String(typeName().c_str());
  out.Key("credits");
  out.Double(gameData::getData()->score);
  out.Key("record");
  gameData::getData()->describe(out);
  out.Key("dialog");
  // The key is already written, so it needs a value in either case: the dialog's type name, or
  // null when none is open.
  if (const GraphicsBase* dialog = openDialog())
    out.String(dialog->typeName().c_str());
  else
    out.Null();
}
