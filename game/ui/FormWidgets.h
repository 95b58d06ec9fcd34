#pragma once
// The form widgets of the online screens (account dialog, leaderboard and coin
// store, support): a button with a caption laid over it, a nine-slice panel, a
// text entry box and a plain caption label. The three screens use the same
// operations; only the style differs (images, caption box and offset, caption
// size, entry-box size and placeholder colour), so a screen holds one
// FormWidgets made with its FormStyle and forwards its own members to it.
//
// Everything is placed on the screen, in its top-left, y-down design units,
// except the entry boxes, whose centre is given in the screen's own node
// coordinates (bottom-left origin, y up). A caption is a separate node above
// its button, not a child of it: hiding the button leaves the caption, which
// callers keep through the labels collection or lastButtonCaption.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/ui/GraphicsBase.h"

// How one kind of label button looks. Image patterns take the image folder for
// their "%s". The caption box is boxWidth × boxHeight with its centre at
// (x + captionX, y + captionY); a button sized by its arguments uses instead a
// w × (1.5 h) box centred at (x + w/2, y + h/2).
struct LabelButtonStyle {
  const char* normalImage = "%sbutton1.png";
  const char* pressedImage = "%sbuttonfocus1.png";
  const char* disabledImage = "%sbuttondisabled1.png";
  float boxWidth = 0;
  float boxHeight = 0;
  float captionX = 0;
  float captionY = 0;
  bool sizedByArguments = false;
  float scaleX = 1;  // horizontal stretch of the button picture
};

// An entry box's background pattern and size, and its placeholder colour
// (none: the entry box's own default).
struct EditControlStyle {
  const char* background = "%seditbox1.png";
  float width = 0;
  float height = 0;
  std::optional<engine::Color4B> placeholderColor;
};

struct FormStyle {
  // Folder of the screen's widget images (the "%s" of every pattern).
  std::string pref = "leaderboard/";
  // Caption size as a fraction of the caption unit (design width ÷ 480 × 21).
  float captionUnits = 1;
  LabelButtonStyle smallButton;
  LabelButtonStyle largeButton;
  LabelButtonStyle wideButton;
  EditControlStyle editControl;
  EditControlStyle supportEditControl;
  // The leaderboard screen keeps the caption of its last small or wide button.
  bool remembersLastCaption = false;

  static FormStyle loginDialog();
  static FormStyle supportScene();
  static FormStyle leaderboardScene();
};

class FormWidgets {
 public:
  // The font of every caption and entry box.
  static constexpr const char* kFontName = "Arial Bold";

  // The screen owns everything made here; it receives the entry boxes' events
  // when it is an engine::EditBoxDelegate. The caption size is computed now
  // from the design width.
  FormWidgets(GraphicsBase& screen, FormStyle style);

  // The large button (leaderboard: caption box from w and h; support: fixed).
  engine::MenuItemImage* addLabelButton1(float x, float y, float w, float h, GraphicsBase::ButtonAction callback,
                                         const std::string& text, int tag,
                                         std::vector<engine::Node*>* labels = nullptr);
  // The small button.
  engine::MenuItemImage* addLabelButton(float x, float y, GraphicsBase::ButtonAction callback, const std::string& text,
                                        int tag, std::vector<engine::Node*>* labels = nullptr);
  // The wide button: the small button's pictures stretched 1.5 times across.
  engine::MenuItemImage* addLabelButton2(float x, float y, GraphicsBase::ButtonAction callback, const std::string& text,
                                         int tag, std::vector<engine::Node*>* labels = nullptr);
  // A nine-slice picture of w × h with its top-left corner at (x, y); the
  // image is the full path.
  engine::Scale9Sprite* addScaleGraphics(float x, float y, float w, float h, const std::string& image,
                                         engine::Node* parent = nullptr);
  // A one-line entry box centred at node point (x, y).
  engine::EditBox* addEditControl(float x, float y, const std::string& placeholder, float fontSize, int maxLength);
  // The same box with masked input: what is typed is shown as bullets and
  // kept exactly as typed (no capitalisation).
  engine::EditBox* addPasswordControl(float x, float y, const std::string& placeholder, float fontSize, int maxLength);
  // The support screen's large message box of several lines.
  engine::EditBox* addEditControlSupport(float x, float y, const std::string& placeholder, float fontSize,
                                         int maxLength);
  // A caption in the caller's font at its own text size, centred at (x, y).
  engine::Label* addLabel1(float x, float y, const std::string& text, const std::string& font, int size,
                           engine::Node* parent = nullptr);

  // Switches an entry box to masked input.
  static void makePassword(engine::EditBox* box);

  const FormStyle& style() const { return style_; }
  float captionSize() const { return captionSize_; }
  // The caption of the last small or wide button (leaderboard style only).
  engine::Label* lastButtonCaption() const { return lastButtonCaption_; }

 private:
  engine::MenuItemImage* labelButton(const LabelButtonStyle& look, float x, float y, float w, float h,
                                     GraphicsBase::ButtonAction callback, const std::string& text,
                                     std::vector<engine::Node*>* labels, bool remember);
  engine::EditBox* editControl(const EditControlStyle& look, engine::EditBox::InputMode mode, float x, float y,
                               const std::string& placeholder, float fontSize, int maxLength);
  // Adds to the parent by its child count, or to the screen at nextZ.
  void place(engine::Node* node, engine::Node* parent);
  std::string imageName(const char* pattern) const;

  GraphicsBase& screen_;
  FormStyle style_;
  float captionSize_;
  engine::Label* lastButtonCaption_ = nullptr;
};
