#include "web/TextEntry.h"

#include <emscripten.h>

#include <string>

#include "engine/runtime/Director.h"
#include "engine/scene/Input.h"

extern "C" {
// TextEntry.js. The place is the box's rectangle as fractions of the canvas,
// from its top-left corner.
void ornaly_text_entry_show(const char* type, const char* inputMode, const char* capitals, const char* enterKey,
                            int maxLength, double left, double top, double width, double height);
void ornaly_text_entry_hide();
}

namespace pagetext {
namespace {

using Field = engine::TextInputField;

// The <input> type: a password field for a secret, otherwise plain text (an
// "email" or "number" input would change what the player typed, trimming
// spaces or refusing partial numbers, before the box could see it).
const char* typeOf(const Field& field) { return field.kind == Field::Kind::Password ? "password" : "text"; }

// The on-screen keyboard's layout.
const char* inputModeOf(const Field& field) {
  switch (field.kind) {
    case Field::Kind::Email: return "email";
    case Field::Kind::Number: return "numeric";
    case Field::Kind::Decimal: return "decimal";
    case Field::Kind::Phone: return "tel";
    case Field::Kind::Url: return "url";
    case Field::Kind::Text:
    case Field::Kind::Password: return "text";
  }
  return "text";
}

const char* capitalsOf(const Field& field) {
  if (field.kind != Field::Kind::Text) return "off";
  switch (field.capitals) {
    case Field::Capitals::None: return "off";
    case Field::Capitals::Words: return "words";
    case Field::Capitals::Sentences: return "sentences";
    case Field::Capitals::Characters: return "characters";
  }
  return "off";
}

const char* enterKeyOf(const Field& field) {
  switch (field.returnKey) {
    case Field::ReturnKey::Default: return "";
    case Field::ReturnKey::Done: return "done";
    case Field::ReturnKey::Send: return "send";
    case Field::ReturnKey::Search: return "search";
    case Field::ReturnKey::Go: return "go";
    case Field::ReturnKey::Next: return "next";
  }
  return "";
}

void follow(engine::TextInputTarget* target) {
  if (!target) {
    ornaly_text_entry_hide();
    return;
  }
  const Field field = target->inputField();
  const engine::Size design = engine::Director::getInstance()->getVisibleSize();
  if (design.width <= 0 || design.height <= 0) return;
  // Design units have the origin at the bottom-left, y up; the page's at the top-left, y down.
  ornaly_text_entry_show(typeOf(field), inputModeOf(field), capitalsOf(field), enterKeyOf(field), field.maxLength,
                         field.rect.getMinX() / design.width, 1 - field.rect.getMaxY() / design.height,
                         field.rect.size.width / design.width, field.rect.size.height / design.height);
}

engine::EventDispatcher* input() { return engine::Director::getInstance()->getEventDispatcher(); }

}  // namespace

void install() { input()->setTextInputObserver(follow); }

}  // namespace pagetext

// Called by TextEntry.js while a box has the focus; each does nothing once none has.
extern "C" {

// What the focused box holds, for the field to show what the box took.
EMSCRIPTEN_KEEPALIVE const char* ornaly_text_entry_text() {
  static std::string text;
  auto* target = pagetext::input()->getTextInputTarget();
  text = target ? target->inputText() : std::string();
  return text.c_str();
}

// The player's change to the field: the last `removed` characters of the
// box's text go, then `added` (UTF-8) is typed after what is left.
EMSCRIPTEN_KEEPALIVE void ornaly_text_entry_edit(int removed, const char* added) {
  for (int i = 0; i < removed; ++i) {
    auto* target = pagetext::input()->getTextInputTarget();
    if (!target) return;
    target->deleteBackward();
  }
  auto* target = pagetext::input()->getTextInputTarget();
  if (target && added && *added) target->insertText(added);
}

// Enter in the field: the Return key, exactly as a key typed on the canvas.
EMSCRIPTEN_KEEPALIVE void ornaly_text_entry_done() {
  if (!pagetext::input()->getTextInputTarget()) return;
  pagetext::input()->keyPressed(engine::KeyCode::Return);
  pagetext::input()->keyReleased(engine::KeyCode::Return);
}
}
