// The account dialog's four form layouts and its life as a dialog.
#include "game/online/LoginDialog.h"

#include <cstdio>

#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/host/HostSettings.h"
#include "game/ui/ScreenText.h"

// Builds the account dialog in one of four forms: login, password recovery, signup or profile
// editing. A caller creates the dialog, calls one layout method, which sets currentAction and adds
// the controls, and then shows it over a screen, which holds it as a child. The login form uses
// the full canvas; the other three share buildSmallForm. Action buttons lead to loginCallback with
// their action as the tag. modulus and delement are shared by all dialogs and are filled from the
// host settings by the first one that finds them empty.
std::string LoginDialog::modulus;
std::string LoginDialog::delement;

namespace {

// The size of the small forms, from which placeOver works out their position.
constexpr float kFormWidth = 574;
constexpr float kFormHeight = 720;

std::string image(const char* pattern) { return imageName(pattern, LoginDialog::pref); }

}  // namespace

engine::Ptr<LoginDialog> LoginDialog::create() { return engine::createNode<LoginDialog>(); }

LoginDialog::LoginDialog() = default;

LoginDialog::~LoginDialog() {
  engine::NotificationCenter::instance().removeAllObservers(this);
  // No form builds all six boxes, hence the null test. Clearing the delegate keeps a box that
  // outlives the dialog from calling into it.
  for (engine::EditBox* box : {userBox, passwordBox, emailBox, nameBox, cityBox, countryBox})
    if (box) box->setDelegate(nullptr);
}

bool LoginDialog::init() {
  if (!initBase()) return false;
  // Filled only while empty, so a value set earlier is kept and later dialogs reuse it.
  if (modulus.empty()) modulus = hostSettings().modulus;
  if (delement.empty()) delement = hostSettings().delement;
  listening = false;
  handlesOwnAnswers = false;
  playerId.clear();
  widgets = std::make_unique<FormWidgets>(*this, FormStyle::loginDialog());
  // Both observers capture this; the destructor removes them.
  auto& centre = engine::NotificationCenter::instance();
  centre.addObserver(
      this, [this](engine::Ref* text) { enableDisable(text); }, "enableDisableControls");
  centre.addObserver(
      this, [this](engine::Ref* text) { updaeLoginError(text); }, "updateloginerror");
  return true;
}

// The label belongs to the dialog once addLabel has taken it, so the returned pointer is good for
// as long as the dialog keeps the label.
engine::Label* LoginDialog::addPrompt(float x, float y, const std::string& text, float w, float h, float size) {
  auto label = engine::Label::createWithSystemFont(text, fontName, size, engine::Size(w, h),
                                                   engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
  label->setColor(engine::Color3B(0, 0, 0));
  addLabel(x, y, label.get());
  return label.get();
}

engine::EditBox* LoginDialog::addBox(float x, float y, const std::string& placeholder, float fontSize, int maxLength) {
  return widgets->addEditControl(x, y, placeholder, fontSize, maxLength);
}

engine::EditBox* LoginDialog::addExactBox(float x, float y, const std::string& placeholder, float fontSize,
                                          int maxLength, engine::EditBox::InputMode mode) {
  engine::EditBox* box = widgets->addEditControl(x, y, placeholder, fontSize, maxLength);
  // User names and e-mail addresses are taken as typed: nothing is capitalised.
  if (box) {
    box->setInputFlag(engine::EditBox::InputFlag::SENSITIVE);
    box->setInputMode(mode);
  }
  return box;
}

engine::EditBox* LoginDialog::addPasswordBox(float x, float y, const std::string& placeholder, float fontSize,
                                             int maxLength) {
  return widgets->addPasswordControl(x, y, placeholder, fontSize, maxLength);
}

// The forms' action buttons share loginCallback; the tag travels with the sender and tells which
// action was pressed.
engine::MenuItemImage* LoginDialog::addActionButton(float x, float y, const std::string& text, int tag) {
  engine::MenuItemImage* button = widgets->addLabelButton(
      x, y, [this](engine::Ref* sender) { loginCallback(sender); }, text, tag);
  if (button) button->setTag(tag);
  return button;
}

engine::MenuItemImage* LoginDialog::addCloseButton(float x, float y) {
  return widgets->addLabelButton(
      x, y, [this](engine::Ref* sender) { closeCallback(sender); }, "Close", 0);
}

// Leaves screenWidth and screenHeight as initBase set them, so over a screen of the same size
// placeOver puts this form at 0, 0. Returns the dialog itself, which the caller must already be
// holding.
LoginDialog* LoginDialog::getLoginLayer(bool ownAnswers) {
  handlesOwnAnswers = ownAnswers;
  currentAction = kLogin;
  listening = false;
  addGraphics(0, 0, image("%spause.png"));
  addGraphics(113, 280, image("%sloginbg.png"));
  if (engine::Sprite* logo = addGraphics(271, 260, image("%sleaderlogo.png"))) logo->setScale(0.7f);
  addPrompt(400, 602, "Enter Kelvora User Name and Password. If you do not have, signup to get it", 450, 200, 17.5f);
  // The limit of 10 for user name and password matches the signup form. Keep them equal, or an
  // account could be made whose name or password does not fit here.
  userBox = addExactBox(400, 660, "Enter User Name", 17, 10, engine::EditBox::InputMode::SINGLE_LINE);
  passwordBox = addPasswordBox(400, 580, "Enter Password", 17, 10);
  // Starts empty and red; updaeLoginError puts later messages here.
  messageLabel = addPrompt(400, 860, "", 450, 200, 17.5f);
  messageLabel->setColor(engine::Color3B(255, 0, 0));
  addActionButton(175, 830, "Login", kLogin);
  addCloseButton(345, 830);
  // This button and the two after it lead to other forms, so they have callbacks of their own and
  // the neutral tag 0.
  widgets->addLabelButton(
      515, 830, [this](engine::Ref* sender) { editprofileCallback(sender); }, "Modify Profile", 0);
  widgets->addLabelButton(
      215, 920, [this](engine::Ref* sender) { signupCallback(sender); }, "Signup", 0);
  widgets->addLabelButton(
      385, 920, [this](engine::Ref* sender) { forgotPwdCallback(sender); }, "Forgot Password", 0);
  // Only the two entry boxes are listed, so enableDisable hides these and leaves the buttons and
  // texts alone. The other forms list nothing.
  controls.emplace_back(userBox);
  controls.emplace_back(passwordBox);
  return this;
}

// Sets up what the three small forms have in common. They call it before adding their own
// controls, so that the dialog's size and its scale of 1 are in place by then; it also resets
// listening, so a form has to start listening afterwards.
void LoginDialog::buildSmallForm(const std::string& prompt, float promptY, float promptSize, float messageY,
                                 float messageHeight, float messageSize) {
  // The small forms are 574 × 720 dialogs in the middle of their owner.
  screenWidth = static_cast<int32_t>(kFormWidth);
  screenHeight = static_cast<int32_t>(kFormHeight);
  areaWidth = kFormWidth;
  areaHeight = kFormHeight;
  scaleX = scaleY = 1;
  setContentSize(engine::Size(kFormWidth, kFormHeight));
  handlesOwnAnswers = true;
  listening = false;
  addGraphics(0, 0, image("%sloginbg.png"));
  if (engine::Sprite* logo = addGraphics(158, -35, image("%sleaderlogo.png"))) logo->setScale(0.7f);
  addPrompt(287, promptY, prompt, 450, 200, promptSize);
  // Kept in a member because the text arrives later, while the prompt above it stays as written.
  messageLabel = addPrompt(287, messageY, "", 450, messageHeight, messageSize);
  messageLabel->setColor(engine::Color3B(255, 0, 0));
}

LoginDialog* LoginDialog::getForgotPasswordLayer() {
  currentAction = kRecover;
  buildSmallForm("Enter registered email address. Password will be send to email address", 330, 14, 540, 200, 17.5f);
  // The address is typed into userBox; emailBox is not built on this form, so code handling
  // kRecover has to read userBox.
  userBox = addExactBox(287, 360, "Enter emailid", 14, 64, engine::EditBox::InputMode::EMAIL_ADDRESS);
  addActionButton(88, 530, "Recover Password", kRecover);
  addCloseButton(287, 530);
  return this;
}

LoginDialog* LoginDialog::getSignupLayer() {
  currentAction = kSignup;
  buildSmallForm("Kelvora Account, You can use this account in other Kelvora Games also", 310, 14, 610, 100, 14);
  // Box positions count from the bottom edge, button positions from the top. The boxes therefore
  // run downwards from 405 to 195 in steps of 70, and the first is 720 - 405 = 315 below the top.
  nameBox = addBox(287, 405, "Enter Display Name", 24, 20);
  userBox = addExactBox(287, 335, "Enter User Name", 24, 10, engine::EditBox::InputMode::SINGLE_LINE);
  passwordBox = addPasswordBox(287, 265, "Enter Password", 24, 10);
  emailBox = addExactBox(287, 195, "Enter Emailid", 24, 64, engine::EditBox::InputMode::EMAIL_ADDRESS);
  addActionButton(88, 590, "New Account", kSignup);
  addCloseButton(287, 590);
  return this;
}

// Opens with empty boxes and asks for the account's profile at once; the id is kept in playerId
// for the form's later use.
LoginDialog* LoginDialog::getEditProfileLayer(const std::string& pid) {
  playerId = pid;
  currentAction = kProfileShown;
  buildSmallForm("Modify Kelvora Account info", 310, 14, 610, 100, 14);
  nameBox = addBox(287, 435, "Enter Display Name", 14, 20);
  cityBox = addBox(287, 375, "Enter City name", 14, 16);
  countryBox = addBox(287, 315, "Enter Country Name", 14, 16);
  passwordBox = addPasswordBox(287, 255, "Enter Password", 14, 10);
  emailBox = addExactBox(287, 195, "Enter Emailid", 14, 64, engine::EditBox::InputMode::EMAIL_ADDRESS);
  if (engine::MenuItemImage* modify = addActionButton(88, 585, "Modify", kProfileShown)) modify->setScale(0.7f);
  if (engine::MenuItemImage* close = addCloseButton(287, 585)) close->setScale(0.7f);
  // Comes after buildSmallForm, which clears listening, and before the request, so that the answer
  // finds the dialog registered and its boxes built.
  startListening();
  getProfile(playerId);
  return this;
}

void LoginDialog::showOver(LoginOwner& owner, LoginDialog* dialog) {
  if (!dialog) return;
  placeOver(owner.loginScreen(), dialog);
  // Recorded next to the dialogOwner that placeOver has just set; owner() needs both.
  dialog->owner_ = &owner;
}

void LoginDialog::showZoomedOver(LoginOwner& owner, LoginDialog* dialog) {
  if (!dialog) return;
  // Anchored in its middle, so that the zoom grows from the centre and not from a corner.
  dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
  showDialogZoomed(&owner.loginScreen(), dialog);
  dialog->owner_ = &owner;
}

void LoginDialog::placeOver(GraphicsBase& screen, LoginDialog* dialog) {
  // Centres the dialog, halving each size as an integer first. A 574 × 720 form over an 800 × 1280
  // screen goes to 400 - 287 = 113 and 640 - 360 = 280.
  dialog->setPosition(static_cast<float>(screen.screenWidth / 2 - dialog->screenWidth / 2),
                      static_cast<float>(screen.screenHeight / 2 - dialog->screenHeight / 2));
  dialog->dialogOwner = &screen;
  screen.dialogOpen = true;
  // One more than the number of children, to put the form above those present: with three children
  // it gets order 4.
  screen.addChild(dialog, static_cast<int>(screen.getChildrenCount()) + 1);
}

// owner_ counts only while dialogOwner is set; without a screen the answer is null, whatever
// owner_ still holds.
LoginOwner* LoginDialog::owner() const { return dialogOwner ? owner_ : nullptr; }

void LoginDialog::openForm(engine::Ptr<LoginDialog> form) {
  if (!form) return;
  // With a known opener, the new form becomes a sibling of this one on the opener's screen and
  // answers to the same owner. Otherwise it goes on the screen holding this dialog, or on this
  // dialog itself if it was never placed.
  if (LoginOwner* opener = owner())
    showOver(*opener, form.get());
  else
    placeOver(dialogOwner ? *dialogOwner.get() : *this, form.get());
}

void LoginDialog::enableDisable(engine::Ref* text) {
  // Any text except "0" shows the controls, whereas the scene's enabledisbalelead shows them for
  // "1" alone.
  const bool show = notificationText(text) != "0";
  for (const auto& node : controls) node->setVisible(show);
}

void LoginDialog::updaeLoginError(engine::Ref* text) {
  // A null text leaves the current message standing.
  if (messageLabel && text) messageLabel->setString(notificationText(text));
}

void LoginDialog::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
  if (box) box->setText(text);
}

void LoginDialog::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("form");
  describeForm(out);
}

// Writes one complete object, because the scene's inspect calls it for each open form inside an
// array, while inspect here writes it under a key.
void LoginDialog::describeForm(engine::JsonWriter& out) const {
  out.StartObject();
  out.Key("action");
  out.Int(currentAction);
  out.Key("listening");
  out.Bool(listening);
  out.Key("message");
  out.String(messageLabel ? messageLabel->getString().c_str() : "");
  out.Key("messageColor");
  // Stays empty when the form has no message line. The usual red gives "#ff0000", seven characters
  // plus the terminator.
  char color[8] = "";
  if (messageLabel) {
    const engine::Color3B& c = messageLabel->getColor();
    std::snprintf(color, sizeof color, "#%02x%02x%02x", c.r, c.g, c.b);
  }
  out.String(color);
  out.EndObject();
}
