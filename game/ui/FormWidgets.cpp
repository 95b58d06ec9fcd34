/*
 * Builds the captioned buttons, panels, entry boxes and labels of a form on one GraphicsBase
 * screen. A style factory fills in the looks, a public creator picks one of them, and labelButton
 * or editControl turns it into nodes. Buttons, panels and captions share the screen's nextZ
 * counter, so they stack in creation order along with what the screen adds itself; entry boxes
 * take their z from the child count instead. The pointers handed back own nothing: a node lives as
 * long as its parent keeps it.
 */
#include "game/ui/FormWidgets.h"
#include "game/ui/ScreenText.h"

#include <cmath>
#include <cstdio>

#include "engine/runtime/Director.h"

namespace {

constexpr engine::Color4B kBlack(0, 0, 0, 255);
constexpr engine::Color4B kWhite(255, 255, 255, 255);

}  // namespace

FormStyle FormStyle::loginDialog() {
  FormStyle style;
  style.captionUnits = 0.5f;
  // The values follow the member order of LabelButtonStyle: three pictures, caption box 150 × 69,
  // caption offset (75, 34), fixed size, no stretch. A button at (100, 200) therefore gets its
  // caption centred at (175, 234).
  style.smallButton = {"%sbutton4.png", "%sbuttonfocus4.png", "%sbuttonfocus4.png", 150, 69, 75, 34, false, 1};
  style.editControl = {"%seditbox1.png", 375, 55, kBlack};
  return style;
}

FormStyle FormStyle::supportScene() {
  FormStyle style;
  style.captionUnits = 0.8f;
  style.largeButton = {"%sbutton3.png", "%sbutton1.png", "%sbutton3.png", 195, 104, 82, 41.6f, false, 1};
  style.smallButton = {"%sbutton1.png", "%sbuttonfocus1.png", "%sbuttondisabled1.png", 195, 104, 82, 41.6f, false, 1};
  // With no placeholder colour, editControl skips the colour call and the box keeps its own.
  style.supportEditControl = {"%ssupportedit.png", 770, 250, std::nullopt};
  return style;
}

FormStyle FormStyle::leaderboardScene() {
  FormStyle style;
  style.captionUnits = 0.9f;
  // The four zeros are not read, because the true after them makes labelButton work out the box
  // and centre from its w and h arguments.
  style.largeButton = {"%sbutton3.png", "%sbutton1.png", "%sbutton3.png", 0, 0, 0, 0, true, 1};
  style.smallButton = {"%sbutton1.png", "%sbuttonfocus1.png", "%sbuttondisabled1.png", 160, 85, 80, 42, false, 1};
  // The 1.5 stretches the picture only; the caption box and offset are given here in unstretched
  // units and have to suit the wider picture by themselves.
  style.wideButton = {"%sbutton1.png", "%sbuttonfocus1.png", "%sbuttondisabled1.png", 220, 85, 73, 42, false, 1.5f};
  style.editControl = {"%seditbox1.png", 570, 103, kWhite};
  style.remembersLastCaption = true;
  return style;
}

// Members initialise in declaration order, so style_ is already filled when captionSize_ reads it.
// The parameter has been moved from by then and must not be read instead.
FormWidgets::FormWidgets(GraphicsBase& screen, FormStyle style)
    : screen_(screen), style_(std::move(style)), captionSize_(::captionUnit() * style_.captionUnits) {}

// The leading :: reaches the free function; without it the name would resolve to this one-argument
// member and the call would not compile.
std::string FormWidgets::imageName(const char* pattern) const { return ::imageName(pattern, style_.pref); }

// A node under a parent with 4 children gets z 5 and leaves nextZ alone; only nodes put straight
// on the screen advance the counter.
void FormWidgets::place(engine::Node* node, engine::Node* parent) {
  if (parent) {
    parent->addChild(node, static_cast<int>(parent->getChildrenCount()) + 1);
    return;
  }
  screen_.addChild(node, static_cast<int>(screen_.nextZ));
  ++screen_.nextZ;
}

engine::MenuItemImage* FormWidgets::labelButton(const LabelButtonStyle& look, float x, float y, float w, float h,
                                                GraphicsBase::ButtonAction callback, const std::string& text,
                                                std::vector<engine::Node*>* labels, bool remember) {
  // The button goes in before its caption, so the caption takes the next z and is drawn over it.
  // addButton also wraps the callback, which is dropped while a dialog is open.
  engine::MenuItemImage* button = screen_.addButton(x, y, imageName(look.normalImage), imageName(look.pressedImage),
                                                    imageName(look.disabledImage), std::move(callback));
  if (look.scaleX != 1) button->setScaleX(look.scaleX);

  // For x 100, y 50, w 200, h 80 the sized form gives a 200 × 120 box centred at (200, 90),
  // reaching 20 units above and below the button's height.
  const engine::Size box = look.sizedByArguments ? engine::Size(w, h * 1.5f)
                                                 : engine::Size(look.boxWidth, look.boxHeight);
  const float centreX = look.sizedByArguments ? x + w / 2 : x + look.captionX;
  const float centreY = look.sizedByArguments ? y + h / 2 : y + look.captionY;
  auto caption = engine::Label::createWithTTF(text, kFontName, captionSize_, box, engine::TextHAlignment::CENTER,
                                              engine::TextVAlignment::CENTER);
  // This overload takes a finished label, so captionSize_ is used as it is, without the 1.1 factor
  // of the text overloads.
  screen_.addLabel(centreX, centreY, caption.get());
  caption->setTextColor(kBlack);

  // Both places store plain pointers. They must not be used once the caption has been removed from
  // the screen.
  if (remember && style_.remembersLastCaption) lastButtonCaption_ = caption.get();
  if (labels) labels->push_back(caption.get());
  return button;
}

engine::MenuItemImage* FormWidgets::addLabelButton1(float x, float y, float w, float h,
                                                    GraphicsBase::ButtonAction callback, const std::string& text,
                                                    int /*tag*/, std::vector<engine::Node*>* labels) {
  return labelButton(style_.largeButton, x, y, w, h, std::move(callback), text, labels, false);
}

engine::MenuItemImage* FormWidgets::addLabelButton(float x, float y, GraphicsBase::ButtonAction callback,
                                                   const std::string& text, int /*tag*/,
                                                   std::vector<engine::Node*>* labels) {
  // The zero w and h have no effect, since no factory makes smallButton sized by its arguments.
  return labelButton(style_.smallButton, x, y, 0, 0, std::move(callback), text, labels, true);
}

engine::MenuItemImage* FormWidgets::addLabelButton2(float x, float y, GraphicsBase::ButtonAction callback,
                                                    const std::string& text, int /*tag*/,
                                                    std::vector<engine::Node*>* labels) {
  return labelButton(style_.wideButton, x, y, 0, 0, std::move(callback), text, labels, true);
}

engine::Scale9Sprite* FormWidgets::addScaleGraphics(float x, float y, float w, float h, const std::string& image,
                                                    engine::Node* parent) {
  auto panel = engine::Scale9Sprite::create(image);
  panel->setPreferredSize(engine::Size(w, h));
  // The corner is turned into a centre first: a 300 × 200 panel at (100, 40) is placed at (250,
  // 140).
  panel->setPosition(screen_.labelPosition(x + w / 2, y + h / 2));
  place(panel.get(), parent);
  return panel.get();
}

engine::EditBox* FormWidgets::editControl(const EditControlStyle& look, engine::EditBox::InputMode mode, float x,
                                          float y, const std::string& placeholder, float fontSize, int maxLength) {
  auto box = engine::EditBox::create(engine::Size(look.width, look.height), imageName(look.background));
  box->setPosition(engine::Vec2(x, y));
  // Fractions are cut, not rounded: 24.7 becomes 24 for both the typed text and the placeholder.
  const float size = std::trunc(fontSize);
  box->setFont(kFontName, size);
  box->setFontColor(kBlack);
  box->setPlaceholderFont(kFontName, size);
  box->setPlaceHolder(placeholder);
  if (look.placeholderColor) box->setPlaceholderFontColor(*look.placeholderColor);
  box->setMaxLength(maxLength);
  box->setReturnType(engine::EditBox::KeyboardReturnType::DONE);
  box->setInputMode(mode);
  box->setInputFlag(engine::EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
  // The cast yields null when the screen is not an EditBoxDelegate, and the box is then given a
  // null delegate.
  box->setDelegate(dynamic_cast<engine::EditBoxDelegate*>(&screen_));
  screen_.addChild(box.get(), static_cast<int>(screen_.getChildrenCount()) + 1);
  return box.get();
}

engine::EditBox* FormWidgets::addEditControl(float x, float y, const std::string& placeholder, float fontSize,
                                             int maxLength) {
  return editControl(style_.editControl, engine::EditBox::InputMode::SINGLE_LINE, x, y, placeholder, fontSize,
                     maxLength);
}

engine::EditBox* FormWidgets::addPasswordControl(float x, float y, const std::string& placeholder, float fontSize,
                                                 int maxLength) {
  engine::EditBox* box = addEditControl(x, y, placeholder, fontSize, maxLength);
  // Has to follow creation, because editControl sets the capitalisation flag that this call
  // overrides.
  makePassword(box);
  return box;
}

engine::EditBox* FormWidgets::addEditControlSupport(float x, float y, const std::string& placeholder, float fontSize,
                                                    int maxLength) {
  return editControl(style_.supportEditControl, engine::EditBox::InputMode::ANY, x, y, placeholder, fontSize,
                     maxLength);
}

void FormWidgets::makePassword(engine::EditBox* box) {
  // The masked mode replaces sentence capitalisation, so a password reaches
  // the account exactly as typed.
  if (box) box->setInputFlag(engine::EditBox::InputFlag::PASSWORD);
}

engine::Label* FormWidgets::addLabel1(float x, float y, const std::string& text, const std::string& font, int size,
                                      engine::Node* parent) {
  auto label = engine::Label::createWithTTF(text, font, static_cast<float>(size), engine::Size::ZERO,
                                            engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
  label->setPosition(screen_.labelPosition(x, y));
  place(label.get(), parent);
  return label.get();
}
