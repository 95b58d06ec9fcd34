/*
 * Checks the edit box: what text it accepts, how it gains and loses the focus, and what it shows
 * or reveals. Taps, typed text and keys enter through the event dispatcher, which passes text and
 * keys to the one focused target. The box filters and shortens the text and then tells its
 * delegate, while an observer on the dispatcher hears of each change of focus. Typed text goes
 * nowhere without a focus, so a test first taps a box or calls openKeyboard().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/backend/SceneDump.h"
#include "engine/core/Log.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Utf8Text.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

// Keeps the delegate calls in order as short strings, so that a test can compare a whole sequence
// at once. The box is handed a plain pointer to it, so a recorder must live as long as the box may
// still call it.
struct Recorder : EditBoxDelegate {
  void editBoxEditingDidBegin(EditBox*) override { events.push_back("begin"); }
  void editBoxEditingDidEnd(EditBox*) override { events.push_back("end"); }
  void editBoxTextChanged(EditBox* box, const std::string& text) override {
    events.push_back("changed:" + text);
    // Screens set the box's text to the changed text; that must not loop.
    box->setText(text);
  }
  void editBoxReturn(EditBox*) override { events.push_back("return"); }
  std::vector<std::string> events;
};

class Entry : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Puts a white 30 × 30 texture, 900 pixels, in the cache under the name the boxes ask for, so
    // no image file is needed.
    TextureCache::getInstance()->addTexture(
        "test/edit.png", Texture2D::createWithPixels(30, 30, std::vector<uint32_t>(900, 0xffffffffu), "test/edit.png"));
  }
  // A 300 × 60 box centred at (400, 600).
  EditBox* addBox(Recorder* recorder = nullptr, Vec2 at = {400, 600}) {
    auto box = EditBox::create(Size(300, 60), "test/edit.png");
    box->setPosition(at);
    box->setFont("Arial Bold", 24);
    box->setFontColor(Color3B::BLACK);
    box->setDelegate(recorder);
    scene()->addChild(box);
    // The scene holds the box, and the returned pointer is good only until the box is removed from
    // it.
    return box.get();
  }
  EventDispatcher* input() { return director()->getEventDispatcher(); }
  void tap(Vec2 at) {
    input()->touchBegan(at);
    input()->touchEnded(at);
  }
};

TEST(Utf8Text, MalformedInputIsReplacedAndCountsAreByCharacter) {
  struct Case {
    const char* name;
    std::string in, out;
    size_t replaced;
  };
  // U+FFFD, the replacement character, in UTF-8.
  const std::string bad = "\xEF\xBF\xBD";
  // A malformed sequence gives one replacement, not one for each byte: two lone continuation bytes
  // become a single mark. Some literals are split because a hex escape takes in all hex digits
  // that follow, so the b after \xFF would otherwise become part of the escape.
  const Case cases[] = {
      {"plain", "hello", "hello", 0},
      {"two-byte and four-byte", "h\xC3\xA9\xF0\x9F\x98\x80", "h\xC3\xA9\xF0\x9F\x98\x80", 0},
      {"stray byte",
       "a\xFF"
       "b",
       "a" + bad + "b", 1},
      {"run of lone continuation bytes",
       "a\x80\x80"
       "b",
       "a" + bad + "b", 1},
      {"truncated at the end", "ab\xC3", "ab" + bad, 1},
      {"truncated in the middle",
       "a\xE2\x82"
       "b",
       "a" + bad + "b", 1},
      {"overlong", "\xC0\xAF", bad, 1},
      {"surrogate", "\xED\xA0\x80", bad, 1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The odd start value shows that the count is written even when nothing was replaced.
    size_t replaced = 99;
    EXPECT_EQ(utf8::sanitize(c.in, &replaced), c.out);
    EXPECT_EQ(replaced, c.replaced);
  }
  // Seven bytes, 1 + 2 + 4, but three characters. The prefix of two characters below is therefore
  // three bytes long.
  EXPECT_EQ(utf8::length("h\xC3\xA9\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(utf8::prefix("h\xC3\xA9\xF0\x9F\x98\x80", 2), "h\xC3\xA9");
  std::string s = "a\xF0\x9F\x98\x80";
  utf8::popBack(s);
  EXPECT_EQ(s, "a");
}

TEST_F(Entry, TypedTextStopsAtTheLimitOnACharacterBoundary) {
  struct Case {
    const char* name;
    int maxLength;
    std::vector<std::string> typed;
    std::string text;
  };
  // A limit of 0 means none, and otherwise characters are counted, not bytes: five of "héllo
  // wörld" are "héllo", six bytes. In the four-byte case the first chunk fills two of three
  // places, so only the b of the second fits. Each of the two invalid bytes becomes a character
  // that counts, which leaves no room for "bc".
  const Case cases[] = {
      {"no limit", 0, {"hello ", "world"}, "hello world"},
      {"cut inside one chunk", 5, {"h\xC3\xA9llo w\xC3\xB6rld"}, "h\xC3\xA9llo"},
      {"four-byte characters count once",
       3,
       {"a\xF0\x9F\x98\x80", "b\xF0\x9F\x98\x80"},
       "a\xF0\x9F\x98\x80"
       "b"},
      {"full box takes nothing more", 2, {"ab", "c", "d"}, "ab"},
      {"invalid bytes replaced, then counted",
       3,
       {"a\xFF\xFE"
        "bc"},
       "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"control characters dropped",
       0,
       {"a\tb\nc\x7F"
        "d"},
       "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditBox* box = addBox();
    box->setMaxLength(c.maxLength);
    box->openKeyboard();
    for (const auto& chunk : c.typed) input()->textEntered(chunk);
    EXPECT_EQ(box->getText(), c.text);
    EXPECT_EQ(utf8::sanitize(box->getText()), box->getText()) << "stored text is valid UTF-8";
    // Removing the box also gives up its focus, so the next case starts clean with a new one.
    scene()->removeAllChildren();
  }
}

TEST_F(Entry, SetTextAndTheLimitAgree) {
  EditBox* box = addBox();
  box->setText("abcdef");
  // Lowering the limit shortens text that is already there, not only what comes later.
  box->setMaxLength(4);
  EXPECT_EQ(box->getText(), "abcd");
  // Five two-byte characters go in and four stay, eight bytes, so the cut is again made by
  // character.
  box->setText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(box->getText(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  // Typed text goes nowhere while the box is not focused.
  box->setText("");
  input()->textEntered("x");
  EXPECT_EQ(box->getText(), "");
}

TEST_F(Entry, InputModesKeepWhatTheyMayHold) {
  struct Case {
    EditBox::InputMode mode;
    std::string typed, text;
  };
  // NUMERIC drops the point and the minus sign as well as letters. DECIMAL keeps the first point
  // only, so "1.2.3x" becomes "1.23". ANY keeps the line break that SINGLE_LINE drops.
  const Case cases[] = {
      {EditBox::InputMode::NUMERIC, "12a3.4-5", "12345"},
      {EditBox::InputMode::DECIMAL, "1.2.3x", "1.23"},
      {EditBox::InputMode::PHONE_NUMBER, "+44 (0)20-7946x", "+44 (0)20-7946"},
      {EditBox::InputMode::SINGLE_LINE, "one\ntwo", "onetwo"},
      {EditBox::InputMode::ANY, "one\ntwo", "one\ntwo"},
      {EditBox::InputMode::EMAIL_ADDRESS, "a@b.c", "a@b.c"},
  };
  for (const auto& c : cases) {
    EditBox* box = addBox();
    box->setInputMode(c.mode);
    box->openKeyboard();
    input()->textEntered(c.typed);
    EXPECT_EQ(box->getText(), c.text) << c.typed;
    scene()->removeAllChildren();
  }
}

TEST_F(Entry, BackspaceRemovesWholeCharacters) {
  EditBox* box = addBox();
  box->openKeyboard();
  input()->textEntered("a\xF0\x9F\x98\x80\xC3\xA9");
  input()->keyReleased(KeyCode::Backspace);
  EXPECT_EQ(box->getText(), "a\xF0\x9F\x98\x80");
  input()->keyReleased(KeyCode::Backspace);
  input()->keyReleased(KeyCode::Backspace);
  // The box is already empty by now: three presses removed three characters, and a fourth must do
  // no harm.
  input()->keyReleased(KeyCode::Backspace);
  EXPECT_EQ(box->getText(), "");
}

TEST_F(Entry, APasswordNeverShowsInTheDumpOrTheLog) {
  std::string logged;
  auto previous = setLogSink(
      [&](LogLevel, std::string_view, std::string_view text) { logged += std::string(text) + "\n"; });
  EditBox* box = addBox();
  box->setInputFlag(EditBox::InputFlag::PASSWORD);
  box->setMaxLength(12);
  box->openKeyboard();
  input()->textEntered("s3cr\xC3\xA9t");
  input()->textEntered("\xFFpw");  // a malformed byte is logged as a count, never as text
  frames(2);
  const std::string dump = dumpScene(*director());
  // The sink writes to a local string, so it is taken out as soon as the dump is made and before
  // the checks.
  setLogSink(previous);
  EXPECT_EQ(box->getText(), "s3cr\xC3\xA9t\xEF\xBF\xBDpw");
  std::string bullets;
  // One mask character stands for each character, not each byte: six typed first, one replacement
  // for the malformed byte and two for "pw" make nine.
  for (int i = 0; i < 9; ++i) bullets += EditBox::kMaskCharacter;
  EXPECT_EQ(box->displayText(), bullets);
  for (const char* secret : {"s3cr", "pw", "\xC3\xA9"}) {
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
  }
  // These two checks guard the searches above: the dump did include the masked box and the sink
  // did catch lines, so finding no secret means something.
  EXPECT_NE(dump.find(EditBox::kMaskCharacter), std::string::npos);
  EXPECT_NE(logged.find("malformed"), std::string::npos);
}

TEST_F(Entry, FocusMovesWithTapsReturnAndRemoval) {
  Recorder first, second;
  EditBox* a = addBox(&first, {400, 600});
  EditBox* b = addBox(&second, {400, 400});
  int buttonTaps = 0;
  TextureCache::getInstance()->addTexture(
      "test/ok.png", Texture2D::createWithPixels(100, 50, std::vector<uint32_t>(5000, 0xffffffffu), "test/ok.png"));
  auto ok = MenuItemImage::create("test/ok.png", "", [&](Ref*) { ++buttonTaps; });
  ok->setPosition(400, 200);
  auto menu = Menu::create(ok);
  // With the menu at the origin, the item's own position is also where the tap must land.
  menu->setPosition(0, 0);
  scene()->addChild(menu, 10);

  tap({400, 600});
  EXPECT_TRUE(a->isEditing());
  EXPECT_EQ(input()->getTextInputTarget(), a);
  input()->textEntered("hi");
  // One "changed" for one entry, although the recorder sets the text again from inside the
  // callback.
  EXPECT_EQ(first.events, (std::vector<std::string>{"begin", "changed:hi"}));

  tap({400, 400});  // the other box takes the focus
  EXPECT_FALSE(a->isEditing());
  EXPECT_TRUE(b->isEditing());
  input()->textEntered("yo");
  EXPECT_EQ(a->getText(), "hi");
  EXPECT_EQ(b->getText(), "yo");

  tap({400, 200});  // a button that swallows the touch still ends the editing
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_FALSE(b->isEditing());
  EXPECT_EQ(input()->getTextInputTarget(), nullptr);
  EXPECT_EQ(second.events, (std::vector<std::string>{"begin", "changed:yo", "end"}));

  tap({400, 600});
  input()->keyReleased(KeyCode::Return);
  EXPECT_FALSE(a->isEditing());
  EXPECT_EQ(first.events.back(), "return");
  // The return key ends the editing first and reports the return afterwards.
  EXPECT_EQ(first.events[first.events.size() - 2], "end");

  // A disabled box ignores taps; a focused box that leaves the scene gives up the focus.
  b->setEnabled(false);
  tap({400, 400});
  EXPECT_FALSE(b->isEditing());
  tap({400, 600});
  ASSERT_EQ(input()->getTextInputTarget(), a);
  // The box is about to leave while focused, which ends its editing, so its delegate is detached
  // first.
  a->setDelegate(nullptr);
  a->removeFromParent();
  EXPECT_EQ(input()->getTextInputTarget(), nullptr);
  // With no target left, the text must be dropped without reaching the removed box.
  input()->textEntered("nowhere");
}

// A platform with a text entry of its own (the browser page's field) follows
// the focus through the dispatcher's observer and fits itself to the field.
TEST_F(Entry, AnObserverFollowsTheFocusAndSeesTheField) {
  std::vector<std::string> told;
  TextInputField seen;
  // The observer gets the new target when a box takes the focus and null when one lets go. It
  // copies the field description, so the checks read the state as it was at that moment.
  input()->setTextInputObserver([&](TextInputTarget* target) {
    if (!target) {
      told.push_back("none");
      return;
    }
    seen = target->inputField();
    told.push_back("focus:" + target->inputText());
  });
  EditBox* name = addBox(nullptr, {400, 600});
  EditBox* secret = addBox(nullptr, {400, 400});
  name->setText("kim");
  name->setInputFlag(EditBox::InputFlag::SENSITIVE);
  name->setMaxLength(10);
  name->setReturnType(EditBox::KeyboardReturnType::DONE);
  secret->setInputFlag(EditBox::InputFlag::PASSWORD);

  tap({400, 600});
  EXPECT_EQ(told, (std::vector<std::string>{"focus:kim"}));
  EXPECT_EQ(seen.kind, TextInputField::Kind::Text);
  EXPECT_EQ(seen.capitals, TextInputField::Capitals::None);
  EXPECT_EQ(seen.returnKey, TextInputField::ReturnKey::Done);
  EXPECT_EQ(seen.maxLength, 10);
  EXPECT_FALSE(seen.multiline);
  // The 300 × 60 box centred at (400, 600), where the screen shows it.
  EXPECT_EQ(seen.rect.origin, Vec2(250, 570));
  // The origin above is the centre less half the size: 400 − 150 = 250 and 600 − 30 = 570.
  EXPECT_EQ(seen.rect.size, Size(300, 60));
  tap({400, 600});  // a second tap on the focused box changes nothing
  EXPECT_EQ(told.size(), 1u);

  tap({400, 400});  // the focus moves: the first box lets go before the second takes it
  // The second box is empty, so nothing follows the colon in its entry.
  EXPECT_EQ(told, (std::vector<std::string>{"focus:kim", "none", "focus:"}));
  EXPECT_EQ(seen.kind, TextInputField::Kind::Password);
  EXPECT_EQ(seen.maxLength, 0);
  input()->textEntered("pw");
  // The target hands out the real text even for a password; only what is displayed is masked.
  EXPECT_EQ(input()->getTextInputTarget()->inputText(), "pw");

  input()->keyReleased(KeyCode::Return);  // Done
  EXPECT_EQ(told.back(), "none");
  tap({400, 600});
  secret->getParent()->removeChild(name);  // a focused box that goes away lets go
  EXPECT_EQ(told.back(), "none");
  // Three rounds of gaining and losing the focus: name, secret and name again, two entries each.
  EXPECT_EQ(told.size(), 6u);
  // The observer refers to locals of this test, so it is removed before they go out of scope.
  input()->setTextInputObserver(nullptr);
}

TEST_F(Entry, EveryKindOfBoxTellsItsKindCapitalsAndReturnKey) {
  using Mode = EditBox::InputMode;
  using Flag = EditBox::InputFlag;
  using Return = EditBox::KeyboardReturnType;
  using Kind = TextInputField::Kind;
  using Caps = TextInputField::Capitals;
  using Key = TextInputField::ReturnKey;
  // Each row pairs a box's settings with the field description they must give. In these rows only
  // ANY is multiline, and only the INITIAL_CAPS flags ask for capitals.
  struct Case {
    Mode mode;
    Flag flag;
    Return returnType;
    Kind kind;
    Caps capitals;
    Key returnKey;
    bool multiline;
  } cases[] = {
      {Mode::SINGLE_LINE, Flag::INITIAL_CAPS_SENTENCE, Return::DEFAULT, Kind::Text, Caps::Sentences, Key::Default,
       false},
      {Mode::ANY, Flag::INITIAL_CAPS_WORD, Return::SEND, Kind::Text, Caps::Words, Key::Send, true},
      {Mode::EMAIL_ADDRESS, Flag::SENSITIVE, Return::GO, Kind::Email, Caps::None, Key::Go, false},
      {Mode::NUMERIC, Flag::INITIAL_CAPS_ALL_CHARACTERS, Return::SEARCH, Kind::Number, Caps::Characters, Key::Search,
       false},
      {Mode::DECIMAL, Flag::LOWERCASE_ALL_CHARACTERS, Return::NEXT, Kind::Decimal, Caps::None, Key::Next, false},
      {Mode::PHONE_NUMBER, Flag::SENSITIVE, Return::DONE, Kind::Phone, Caps::None, Key::Done, false},
      {Mode::URL, Flag::SENSITIVE, Return::DONE, Kind::Url, Caps::None, Key::Done, false},
      // A password is a password whatever its input mode says.
      {Mode::EMAIL_ADDRESS, Flag::PASSWORD, Return::DONE, Kind::Password, Caps::None, Key::Done, false},
  };
  // One box goes through all the rows, so each setter must fully replace what the row before left.
  // It is never focused: inputField() answers from the settings alone.
  EditBox* box = addBox();
  for (const Case& c : cases) {
    // The row's index, taken from its address in the array, names the failing case in the
    // messages.
    const auto at = &c - cases;
    box->setInputMode(c.mode);
    box->setInputFlag(c.flag);
    box->setReturnType(c.returnType);
    const TextInputField field = box->inputField();
    EXPECT_EQ(field.kind, c.kind) << at;
    EXPECT_EQ(field.capitals, c.capitals) << at;
    EXPECT_EQ(field.returnKey, c.returnKey) << at;
    EXPECT_EQ(field.multiline, c.multiline) << at;
  }
}

TEST_F(Entry, TheCaretBlinksWhileEditing) {
  EditBox* box = addBox();
  EXPECT_FALSE(box->isCaretShown());
  box->openKeyboard();
  EXPECT_TRUE(box->isCaretShown());
  // This long without typing brings the blink to its hidden part.
  frames(36);  // 0.6 s
  EXPECT_FALSE(box->isCaretShown());
  input()->textEntered("a");  // typing shows it again at once
  EXPECT_TRUE(box->isCaretShown());
  box->closeKeyboard();
  EXPECT_FALSE(box->isCaretShown());
}

}  // namespace

namespace {

using namespace engine;

TEST_F(Entry, LongTextKeepsTheCaretInsideTheBox) {
  // One line: the end of the text stays in sight.
  EditBox* line = addBox();
  line->openKeyboard();
  input()->textEntered("a rather long name that cannot fit in three hundred units");
  const Size size = line->getContentSize();
  // The half unit allows for rounding in the measured text width.
  EXPECT_LE(line->getCaretPosition().x, size.width - EditBox::kPadding + 0.5f);
  // A caret past the middle shows that the text runs on to the right edge, with its start pushed
  // out of sight.
  EXPECT_GT(line->getCaretPosition().x, size.width / 2);

  // Several lines: words wrap inside the box, a word longer than a line is broken.
  auto box = EditBox::create(Size(200, 150), "test/edit.png");
  // Set before typing, because a single-line box would drop the line break.
  box->setInputMode(EditBox::InputMode::ANY);
  box->setFont("Arial Bold", 20);
  scene()->addChild(box);
  box->openKeyboard();
  input()->textEntered("first line\nsecond words wrap here averyveryverylongwordwithoutanyspaces end");
  float labelWidth = 0;
  // The box's own visible label is found among its children by type, and its width is that of the
  // widest wrapped line. The text's long word has no spaces, so wrapping at words alone would
  // overflow.
  for (const auto& child : box->getChildren())
    if (auto* label = dynamic_cast<Label*>(child.get()); label && label->isVisible())
      labelWidth = label->getContentSize().width;
  EXPECT_GT(labelWidth, 0);
  // The room for text is the box's width less the padding on both sides.
  EXPECT_LE(labelWidth, 200 - 2 * EditBox::kPadding);
  const Vec2 caret = box->getCaretPosition();
  EXPECT_GE(caret.x, EditBox::kPadding);
  EXPECT_LE(caret.x, 200 - EditBox::kPadding);
  EXPECT_GT(caret.y, 0);
  EXPECT_LT(caret.y, 150);
  // "first line" is ten characters long, so the typed break is still at index 10 in the stored
  // text after wrapping.
  EXPECT_EQ(box->getText().find('\n'), 10u);
}

}  // namespace
