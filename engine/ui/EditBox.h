#pragma once
// A text entry box: a stretched background, the text (or, while empty, the
// placeholder in its own font, size and colour) and a blinking caret while it
// has the focus. A tap on the box focuses it; typed text (the platform's text
// input, `type` in the headless driver) goes to the focused box; Return or a
// touch anywhere outside the box ends the editing. The text changes only
// through the player or setText.
//
// The text is kept as valid UTF-8: broken sequences are replaced by U+FFFD,
// control characters are dropped (a multi-line box, input mode ANY, keeps
// line breaks), NUMERIC, DECIMAL and PHONE_NUMBER boxes keep only what such a
// number may hold, and the maximum length counts characters, cutting what
// does not fit on a character boundary. In PASSWORD mode the box shows one
// bullet per character, and the scene dump sees only those bullets; the
// box never logs its text. The input flags other than PASSWORD and the
// return type are hints for an on-screen keyboard: a platform with one reads
// them, the limit and the box's place on screen through inputField when the
// box takes the focus (EventDispatcher::setTextInputObserver).
//
// The anchor is the centre; the content size is the box size.
#include <string>
#include <string_view>

#include "engine/runtime/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {

class EditBox;

class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate() = default;
  virtual void editBoxEditingDidBegin(EditBox* /*box*/) {}
  virtual void editBoxEditingDidEnd(EditBox* /*box*/) {}
  // The player changed the text (not told for setText).
  virtual void editBoxTextChanged(EditBox* /*box*/, const std::string& /*text*/) {}
  // Return pressed; the editing has already ended.
  virtual void editBoxReturn(EditBox* /*box*/) {}
};

class EditBox : public Node, public TextInputTarget {
 public:
  enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
  enum class InputFlag {
    PASSWORD,
    SENSITIVE,
    INITIAL_CAPS_WORD,
    INITIAL_CAPS_SENTENCE,
    INITIAL_CAPS_ALL_CHARACTERS,
    LOWERCASE_ALL_CHARACTERS
  };
  enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };

  static constexpr float kPadding = 10;
  static constexpr const char* kMaskCharacter = "\xE2\x80\xA2";  // •

  // The background image is stretched as a nine-slice to the box size.
  static Ptr<EditBox> create(const Size& size, const std::string& backgroundImage);
  static Ptr<EditBox> create(const Size& size, const Ptr<Scale9Sprite>& background);
  bool init() override { return init(Size::ZERO, nullptr); }
  bool init(const Size& size, const Ptr<Scale9Sprite>& background);
  ~EditBox() override;

  // Mended and cut to the maximum length as typed text is; tells no delegate.
  void setText(std::string_view text);
  const std::string& getText() const { return text_; }
  void setPlaceHolder(std::string_view text);
  const std::string& getPlaceHolder() const { return placeholder_; }

  void setFont(const std::string& fontName, float fontSize);
  void setFontName(const std::string& fontName) { setFont(fontName, fontSize_); }
  void setFontSize(float fontSize) { setFont(fontName_, fontSize); }
  void setFontColor(const Color3B& color) { setFontColor(Color4B(color)); }
  void setFontColor(const Color4B& color);
  void setPlaceholderFont(const std::string& fontName, float fontSize);
  void setPlaceholderFontName(const std::string& fontName) { setPlaceholderFont(fontName, placeholderFontSize_); }
  void setPlaceholderFontSize(float fontSize) { setPlaceholderFont(placeholderFontName_, fontSize); }
  void setPlaceholderFontColor(const Color3B& color) { setPlaceholderFontColor(Color4B(color)); }
  void setPlaceholderFontColor(const Color4B& color);

  // In characters; 0 or less = no limit. Text already longer is cut.
  void setMaxLength(int characters);
  int getMaxLength() const { return maxLength_; }
  void setInputMode(InputMode mode);
  InputMode getInputMode() const { return inputMode_; }
  void setInputFlag(InputFlag flag);
  InputFlag getInputFlag() const { return inputFlag_; }
  bool isPassword() const { return inputFlag_ == InputFlag::PASSWORD; }
  void setReturnType(KeyboardReturnType type) { returnType_ = type; }
  KeyboardReturnType getReturnType() const { return returnType_; }

  // Not owned; clear it before the delegate goes away.
  void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
  EditBoxDelegate* getDelegate() const { return delegate_; }
  // A disabled box ignores taps and ends its editing.
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }

  // Takes / gives up the focus as a tap / Return would.
  void openKeyboard();
  void closeKeyboard();
  bool isEditing() const { return editing_; }
  // What the box shows for its text (bullets for a password).
  std::string displayText() const;
  bool isCaretShown() const;
  // Where the caret stands, in the box's own coordinates (y up), while editing.
  Vec2 getCaretPosition() const { return caret_; }

  void setContentSize(const Size& size) override;
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  void visit(RenderContext& context, const AffineTransform& parentWorld, const DrawState& parentState) override;
  void describe(JsonWriter& out) const override;
  bool dumpsChildren() const override { return false; }

  // TextInputTarget
  TextInputField inputField() const override;
  std::string inputText() const override { return text_; }
  void insertText(std::string_view utf8) override;
  void deleteBackward() override;
  void returnPressed() override;
  void touchBeganWhileFocused(Vec2 location) override;

 private:
  bool isMultiline() const { return inputMode_ == InputMode::ANY; }
  // Mended text without the characters this box does not take, at most `room` characters.
  std::string filtered(std::string_view text, size_t room) const;
  size_t room() const;
  void textChangedByPlayer();
  void relayout();
  bool containsWorldPoint(Vec2 world) const;

  Ptr<Scale9Sprite> background_;
  Ptr<Label> label_, placeholderLabel_;
  Ptr<EventListenerTouchOneByOne> touchListener_;
  EditBoxDelegate* delegate_ = nullptr;

  std::string text_, placeholder_;
  std::string fontName_ = "Arial Bold", placeholderFontName_ = "Arial Bold";
  float fontSize_ = 20, placeholderFontSize_ = 20;
  Color4B fontColor_{255, 255, 255, 255}, placeholderColor_{166, 166, 166, 255};
  int maxLength_ = 0;
  InputMode inputMode_ = InputMode::SINGLE_LINE;
  InputFlag inputFlag_ = InputFlag::INITIAL_CAPS_SENTENCE;
  KeyboardReturnType returnType_ = KeyboardReturnType::DEFAULT;
  bool enabled_ = true;
  bool editing_ = false;
  double blink_ = 0;
  // Where the caret stands in the box (y up), and its height.
  Vec2 caret_;
  float caretHeight_ = 0;
};

}  // namespace engine
