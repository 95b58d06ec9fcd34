/*
 * Turns platform text input into a validated, laid-out text field with a caret. Typed text and
 * setText both pass through filtered, which mends the bytes, drops what the mode refuses and stops
 * at the remaining room; relayout then derives the label string, the label positions and the caret
 * from text_, the modes and editing_. Focus is shared state: editing_ and the dispatcher's text
 * input target are set in openKeyboard and cleared in closeKeyboard, and the delegate hears of
 * each change after the box's own state is settled. Code that changes text_, the font, the size or
 * editing_ has to call relayout, or the caret and label go stale.
 */
#include "engine/ui/EditBox.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Director.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/RenderContext.h"
#include "engine/ui/Utf8Text.h"

namespace engine {

namespace {

constexpr float kVerticalPadding = 8;
constexpr float kCaretWidth = 2;
constexpr double kBlinkPeriod = 1.0;  // seconds; the caret shows for the first half

// Byte count of a UTF-8 character, read from its lead byte: 0xE2 & 0xF0 is 0xE0, so it gives 3. A
// continuation byte would fall through to 4, so callers must stand on a character boundary of
// valid text.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// The size is rounded to whole points, halves away from zero: 20.5 opens the font at 21.
TTF_Font* fontFor(const std::string& name, float size) {
  return openFont(FileUtils::getInstance()->fullPathForFont(name), static_cast<int>(std::lround(size)));
}

float widthOf(TTF_Font* font, const std::string& text) {
  int w = 0, h = 0;
  // Without a font every text measures 0, so wrap finds that everything fits and breaks at '\n'
  // alone.
  if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

// Greedy word wrap into lines no wider than `width` (a word wider than the
// line is broken between characters); '\n' always breaks.
std::vector<std::string> wrap(TTF_Font* font, const std::string& text, float width) {
  // Starts with one empty line, so lines.back() is valid throughout and an empty text still yields
  // a line for the caret to stand on.
  std::vector<std::string> lines(1);
  auto fits = [&](const std::string& s) { return widthOf(font, s) <= width; };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    // The next word with the spaces before it.
    size_t end = i;
    while (end < text.size() && text[end] == ' ') ++end;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
    const std::string word = text.substr(i, end - i);
    // The word is never empty, because text[i] is not a line break here; that is what guarantees
    // the loop advances.
    i = end;
    if (fits(lines.back() + word)) {
      lines.back() += word;
      continue;
    }
    std::string rest = word;
    if (!lines.back().empty()) {
      // A new line does not start with the spaces that separated the word.
      const size_t letters = rest.find_first_not_of(' ');
      // If "ab  cd" is too wide, it becomes "ab" and "cd". A word of nothing but spaces is erased
      // whole, yet the new line is still opened. Spaces at the start of an empty line are kept.
      rest.erase(0, letters == std::string::npos ? rest.size() : letters);
      lines.emplace_back();
    }
    for (size_t k = 0; k < rest.size();) {
      const size_t n = std::min(sequenceLength(static_cast<unsigned char>(rest[k])), rest.size() - k);
      const std::string ch = rest.substr(k, n);
      // The test for an empty line puts at least one character on each line, even when the width
      // is 0; without it, a character too wide for the box would leave an empty line before
      // itself.
      if (!lines.back().empty() && !fits(lines.back() + ch)) lines.emplace_back();
      lines.back() += ch;
      k += n;
    }
  }
  return lines;
}

// Judges a character by its first byte, which is enough because the restricted modes accept ASCII
// alone. hasPoint limits DECIMAL to one point.
bool keepsInMode(EditBox::InputMode mode, char32_t first, bool hasPoint) {
  switch (mode) {
    case EditBox::InputMode::NUMERIC: return first >= '0' && first <= '9';
    case EditBox::InputMode::DECIMAL: return (first >= '0' && first <= '9') || (first == '.' && !hasPoint);
    case EditBox::InputMode::PHONE_NUMBER:
      return (first >= '0' && first <= '9') ||
             std::string_view("+*#()- ").find(static_cast<char>(first)) != std::string_view::npos;
    default: return true;
  }
}

}  // namespace

Ptr<EditBox> EditBox::create(const Size& size, const std::string& backgroundImage) {
  return create(size, Scale9Sprite::create(backgroundImage));
}

Ptr<EditBox> EditBox::create(const Size& size, const Ptr<Scale9Sprite>& background) {
  auto box = make<EditBox>();
  if (!box->init(size, background)) return nullptr;
  return box;
}

bool EditBox::init(const Size& size, const Ptr<Scale9Sprite>& background) {
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  // A null background becomes an empty Scale9Sprite, so relayout can use background_ without a
  // test.
  background_ = background ? background : Scale9Sprite::create();
  addChild(background_, -1);
  label_ = Label::createWithSystemFont("", fontName_, fontSize_);
  placeholderLabel_ = Label::createWithSystemFont("", placeholderFontName_, placeholderFontSize_);
  label_->setTextColor(fontColor_);
  placeholderLabel_->setTextColor(placeholderColor_);
  addChild(label_, 1);
  addChild(placeholderLabel_, 1);

  touchListener_ = EventListenerTouchOneByOne::create();
  touchListener_->setSwallowTouches(true);
  touchListener_->onTouchBegan = [this](Touch* t, Event*) {
    // Claiming the touch needs an enabled, visible box; the focus comes at touch end, and only if
    // the finger is still inside, so sliding off cancels the tap.
    return enabled_ && isEffectivelyVisible() && containsWorldPoint(t->getLocation());
  };
  touchListener_->onTouchEnded = [this](Touch* t, Event*) {
    if (containsWorldPoint(t->getLocation())) openKeyboard();
  };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
  // Comes last because it triggers the first real layout, which needs the background and both
  // labels.
  setContentSize(size);
  return true;
}

EditBox::~EditBox() {
  auto* dispatcher = Director::getInstance()->getEventDispatcher();
  // Releases the focus directly instead of through closeKeyboard, so no delegate is called with a
  // box that is being destroyed.
  if (dispatcher->getTextInputTarget() == this) dispatcher->setTextInputTarget(nullptr);
}

// --- text -------------------------------------------------------------------

std::string EditBox::filtered(std::string_view text, size_t room) const {
  size_t replaced = 0;
  const std::string valid = utf8::sanitize(text, &replaced);
  if (replaced > 0) logf(LogLevel::Warn, "engine", "EditBox: %zu malformed UTF-8 sequences replaced", replaced);
  std::string out;
  // Starts from the text already in the box, so a DECIMAL box holding "1.5" refuses another point.
  // Within one input, "1.2.3" added to an empty box comes out as "1.23".
  bool hasPoint = text_.find('.') != std::string::npos;
  size_t taken = 0;
  for (size_t i = 0; i < valid.size() && taken < room;) {
    const size_t n = sequenceLength(static_cast<unsigned char>(valid[i]));
    const auto first = static_cast<unsigned char>(valid[i]);
    const bool control = first < 0x20 || first == 0x7F;
    // Control characters are settled before the mode is asked, since keepsInMode would accept them
    // in the unrestricted modes.
    const bool keep = control ? (first == '\n' && isMultiline()) : keepsInMode(inputMode_, first, hasPoint);
    if (keep) {
      out.append(valid, i, n);
      hasPoint = hasPoint || first == '.';
      // Counts kept characters, not bytes, and refused ones use up no room: with room for 2,
      // "a\tbc" gives "ab".
      ++taken;
    }
    i += n;
  }
  return out;
}

// Characters that may still be added: a limit of 10 with 8 in use leaves 2. The comparison comes
// before the subtraction because an unsigned difference would wrap round to a huge number.
size_t EditBox::room() const {
  if (maxLength_ <= 0) return std::numeric_limits<size_t>::max();
  const size_t used = utf8::length(text_);
  return used >= static_cast<size_t>(maxLength_) ? 0 : static_cast<size_t>(maxLength_) - used;
}

void EditBox::setText(std::string_view text) {
  // The text may be this box's own (a delegate handing back what it was told).
  const std::string incoming(text);
  // Has to be empty before filtered and room look at it: otherwise the old text would use up part
  // of the limit, and an old decimal point would make the new one be dropped.
  text_.clear();
  text_ = filtered(incoming, room());
  blink_ = 0;
  relayout();
}

void EditBox::setPlaceHolder(std::string_view text) {
  placeholder_ = utf8::sanitize(text);
  placeholderLabel_->setString(placeholder_);
}

void EditBox::setMaxLength(int characters) {
  maxLength_ = std::max(0, characters);
  if (maxLength_ > 0 && utf8::length(text_) > static_cast<size_t>(maxLength_)) {
    text_ = std::string(utf8::prefix(text_, static_cast<size_t>(maxLength_)));
    relayout();
  }
}

void EditBox::setInputMode(InputMode mode) {
  inputMode_ = mode;
  // ANY wraps over several lines while the other modes use one, so a change of mode can move the
  // label, its anchor and the caret.
  relayout();
}

void EditBox::setInputFlag(InputFlag flag) {
  inputFlag_ = flag;
  // Switching PASSWORD on or off changes the string shown, and with it the measured width and the
  // caret.
  relayout();
}

std::string EditBox::displayText() const {
  if (!isPassword()) return text_;
  std::string bullets;
  for (size_t i = utf8::length(text_); i > 0; --i) bullets += kMaskCharacter;
  return bullets;
}

TextInputField EditBox::inputField() const {
  using Field = TextInputField;
  Field field;
  switch (inputMode_) {
    case InputMode::EMAIL_ADDRESS: field.kind = Field::Kind::Email; break;
    case InputMode::NUMERIC: field.kind = Field::Kind::Number; break;
    case InputMode::DECIMAL: field.kind = Field::Kind::Decimal; break;
    case InputMode::PHONE_NUMBER: field.kind = Field::Kind::Phone; break;
    case InputMode::URL: field.kind = Field::Kind::Url; break;
    case InputMode::ANY:
    case InputMode::SINGLE_LINE: field.kind = Field::Kind::Text; break;
  }
  // Runs after the mode so that PASSWORD can override its kind: a NUMERIC password box asks for
  // Password, not Number. The capitals flags leave the kind alone.
  switch (inputFlag_) {
    case InputFlag::PASSWORD: field.kind = Field::Kind::Password; break;
    case InputFlag::INITIAL_CAPS_WORD: field.capitals = Field::Capitals::Words; break;
    case InputFlag::INITIAL_CAPS_SENTENCE: field.capitals = Field::Capitals::Sentences; break;
    case InputFlag::INITIAL_CAPS_ALL_CHARACTERS: field.capitals = Field::Capitals::Characters; break;
    case InputFlag::SENSITIVE:
    case InputFlag::LOWERCASE_ALL_CHARACTERS: field.capitals = Field::Capitals::None; break;
  }
  switch (returnType_) {
    case KeyboardReturnType::DEFAULT: field.returnKey = Field::ReturnKey::Default; break;
    case KeyboardReturnType::DONE: field.returnKey = Field::ReturnKey::Done; break;
    case KeyboardReturnType::SEND: field.returnKey = Field::ReturnKey::Send; break;
    case KeyboardReturnType::SEARCH: field.returnKey = Field::ReturnKey::Search; break;
    case KeyboardReturnType::GO: field.returnKey = Field::ReturnKey::Go; break;
    case KeyboardReturnType::NEXT: field.returnKey = Field::ReturnKey::Next; break;
  }
  field.multiline = isMultiline();
  field.maxLength = maxLength_;
  field.rect = getWorldBoundingBox();
  return field;
}

void EditBox::insertText(std::string_view utf8) {
  if (!editing_) return;
  const std::string added = filtered(utf8, room());
  // Input that was refused entirely, or met a full box, is no change, so the delegate is not told.
  if (added.empty()) return;
  text_ += added;
  textChangedByPlayer();
}

void EditBox::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  utf8::popBack(text_);
  textChangedByPlayer();
}

void EditBox::textChangedByPlayer() {
  blink_ = 0;
  relayout();
  // The delegate may drop the last reference to this box while it still holds text_ by reference.
  // Layout is done first, so it sees the current label and caret.
  Ptr<EditBox> keep(this);
  if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

// --- appearance -------------------------------------------------------------

void EditBox::setFont(const std::string& fontName, float fontSize) {
  fontName_ = fontName;
  fontSize_ = fontSize;
  label_->setFontName(fontName);
  label_->setFontSize(fontSize);
  relayout();
}

void EditBox::setFontColor(const Color4B& color) {
  fontColor_ = color;
  label_->setTextColor(color);
}

void EditBox::setPlaceholderFont(const std::string& fontName, float fontSize) {
  placeholderFontName_ = fontName;
  placeholderFontSize_ = fontSize;
  placeholderLabel_->setFontName(fontName);
  placeholderLabel_->setFontSize(fontSize);
  relayout();
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
  placeholderColor_ = color;
  placeholderLabel_->setTextColor(color);
}

void EditBox::setContentSize(const Size& size) {
  // Negative, infinite and NaN sizes become 0, which keeps them out of the layout arithmetic
  // below.
  Node::setContentSize(Size(std::isfinite(size.width) ? std::max(0.f, size.width) : 0,
                            std::isfinite(size.height) ? std::max(0.f, size.height) : 0));
  relayout();
}

void EditBox::relayout() {
  if (!label_) return;  // still being built
  const Size size = getContentSize();
  background_->setPreferredSize(size);
  background_->setPosition(size.width / 2, size.height / 2);
  const bool empty = text_.empty();
  label_->setVisible(!empty);
  placeholderLabel_->setVisible(empty);

  TTF_Font* font = fontFor(fontName_, fontSize_);
  // Without a font the metrics are estimated from the font size: 20 gives a line height of 20 and
  // a line skip of 24.
  const float lineHeight = font ? static_cast<float>(TTF_FontHeight(font)) : fontSize_;
  const float lineSkip = font ? static_cast<float>(TTF_FontLineSkip(font)) : fontSize_ * 1.2f;
  const float inner = std::max(0.f, size.width - 2 * kPadding);
  const std::string shown = displayText();
  caretHeight_ = lineHeight;

  if (isMultiline()) {
    const std::vector<std::string> lines = wrap(font, shown, inner);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    label_->setString(joined);
    const float top = size.height - kVerticalPadding;
    const float textHeight = static_cast<float>(lines.size()) * lineSkip;
    // While editing, the last line stays in sight.
    const float lift = editing_ ? std::max(0.f, textHeight - (size.height - 2 * kVerticalPadding)) : 0;
    for (Label* label : {label_.get(), placeholderLabel_.get()}) label->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    label_->setPosition(kPadding, top + lift);
    placeholderLabel_->setPosition(kPadding, top);
    // Stands after the last line, as edits happen at the end of the text. y is the middle of that
    // line: with the numbers above and a line height of 20, 92 + 36 - 96 - 10 = 22.
    caret_ = Vec2(kPadding + widthOf(font, lines.back()),
                  top + lift - static_cast<float>(lines.size() - 1) * lineSkip - lineHeight / 2);
    return;
  }
  label_->setString(shown);
  const float width = widthOf(font, shown);
  // While editing, the end of a long text stays in sight.
  const float shift = editing_ ? std::min(0.f, inner - width - kCaretWidth) : 0;
  for (Label* label : {label_.get(), placeholderLabel_.get()}) label->setAnchorPoint(Vec2(0, 0.5f));
  label_->setPosition(kPadding + shift, size.height / 2);
  placeholderLabel_->setPosition(kPadding, size.height / 2);
  caret_ = Vec2(kPadding + shift + width, size.height / 2);
}

// At blink_ 1.3 the remainder 0.3 is in the first half, so the caret shows; at 1.7 it is hidden.
// Edits and focus reset blink_ to 0, which makes the caret visible at once.
bool EditBox::isCaretShown() const { return editing_ && std::fmod(blink_, kBlinkPeriod) < kBlinkPeriod / 2; }

void EditBox::visit(RenderContext& context, const AffineTransform& parentWorld, const DrawState& parentState) {
  if (!isVisible()) return;
  const Size& size = getContentSize();
  const AffineTransform world = parentWorld * getNodeToParentTransform();
  // Lifted or shifted text reaches past the box, so children and caret are drawn under this clip.
  // Each push needs the popClip at the end; the early return above comes before it.
  context.pushClip(world.applyRect(Rect(0, 0, size.width, size.height)));
  Node::visit(context, parentWorld, parentState);
  if (isCaretShown()) {
    const DrawState state = combine(parentState);
    const Color4B color(fontColor_.r, fontColor_.g, fontColor_.b,
                        static_cast<uint8_t>((fontColor_.a * state.opacity + 127) / 255));
    context.fillRect(Rect(caret_.x, caret_.y - caretHeight_ / 2, kCaretWidth, caretHeight_), world, color);
  }
  context.popClip();
}

// --- focus ------------------------------------------------------------------

bool EditBox::containsWorldPoint(Vec2 world) const {
  const Size& size = getContentSize();
  return Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(world));
}

void EditBox::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) closeKeyboard();
}

void EditBox::openKeyboard() {
  if (!enabled_ || editing_) return;
  auto* dispatcher = Director::getInstance()->getEventDispatcher();
  if (auto* other = dynamic_cast<EditBox*>(dispatcher->getTextInputTarget()); other && other != this) {
    // The previous box ends its editing first, so its delegate hears the end before this box's
    // delegate hears the beginning.
    other->closeKeyboard();
  }
  // Set before relayout, which scrolls to the end of the text only while editing, and before the
  // delegate call, so that a nested openKeyboard returns at once.
  editing_ = true;
  blink_ = 0;
  relayout();
  dispatcher->setTextInputTarget(this);
  Ptr<EditBox> keep(this);
  if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
  if (!editing_) return;
  // Cleared first so that a nested closeKeyboard, for example from the delegate, does nothing and
  // the end is reported once.
  editing_ = false;
  auto* dispatcher = Director::getInstance()->getEventDispatcher();
  if (dispatcher->getTextInputTarget() == this) dispatcher->setTextInputTarget(nullptr);
  relayout();
  Ptr<EditBox> keep(this);
  if (delegate_) delegate_->editBoxEditingDidEnd(this);
}

void EditBox::returnPressed() {
  // Needed before closeKeyboard, whose delegate call may release the box; delegate_ is read again
  // afterwards, so one cleared during that call is not used.
  Ptr<EditBox> keep(this);
  closeKeyboard();
  if (delegate_) delegate_->editBoxReturn(this);
}

void EditBox::touchBeganWhileFocused(Vec2 location) {
  if (editing_ && !containsWorldPoint(location)) closeKeyboard();
}

void EditBox::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void EditBox::onExit() {
  // Gives up the focus while the box is still in the scene, so a removed box no longer receives
  // typed text.
  closeKeyboard();
  Node::onExit();
}

void EditBox::update(float dt) {
  if (editing_) blink_ += dt;
}

void EditBox::describe(JsonWriter& out) const {
  out.Key("text");
  out.String(displayText());
  out.Key("placeholder");
  out.String(placeholder_);
  out.Key("editing");
  out.Bool(editing_);
  out.Key("enabled");
  out.Bool(enabled_);
}

}  // namespace engine
