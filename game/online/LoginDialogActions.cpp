// The account dialog's buttons and requests.
#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/host/JavaInvoke.h"
#include "game/online/JSONX.h"
#include "game/online/LoginDialog.h"
#include "game/online/TextLimits.h"

namespace {

constexpr const char* kEnterUserAndPassword = "Enter valid username and password";
constexpr const char* kCannotEncipher = "Error! unable to protect the account details";

// The host's encipherment of a secret member; false when a non-empty text
// came back empty (the request must not go out without it).
bool enciphered(const std::string& plain, std::string& out) {
  // The host does the enciphering with the two shared key texts; out is overwritten even when the
  // call fails.
  out = javaInvoke::Encrypt(plain, LoginDialog::modulus, LoginDialog::delement);
  // An empty plain text counts as success whatever comes back, so a profile update with a blank
  // password box still goes out.
  return !(out.empty() && !plain.empty());
}

}  // namespace

// True means only that the request was handed to the host. Whether the login is right comes later
// as a "login" answer, which requestResponse matches through currentAction.
bool LoginDialog::isValid(const std::string& user, const std::string& password) {
  std::string uid, pass;
  if (!enciphered(user, uid) || !enciphered(password, pass)) return false;
  JSONX body;
  body.add("uid", uid);
  body.add("pass", pass);
  javaInvoke::executeHTTPRequest("login", "/users.svc/Rest/valid1", body.getJSON());
  return true;
}

bool LoginDialog::recoverPwd(const std::string& email) {
  std::string sealed;
  if (!enciphered(email, sealed)) return false;
  JSONX body;
  body.add("email", sealed);
  javaInvoke::executeHTTPRequest("pwdreset", "/users.svc/Rest/password1", body.getJSON());
  return true;
}

bool LoginDialog::createAccount(const std::string& name, const std::string& user, const std::string& email,
                                const std::string& password, int32_t type) {
  std::string sealedEmail, uid, pass;
  if (!enciphered(email, sealedEmail) || !enciphered(user, uid) || !enciphered(password, pass)) return false;
  JSONX body;
  // The name travels unenciphered, cut to kNameBytes by utf8Prefix, while the e-mail address, user
  // name and password go out sealed.
  body.add("name", utf8Prefix(name, kNameBytes));
  body.add("email", sealedEmail);
  body.add("uid", uid);
  body.add("pass", pass);
  body.addInt("type", type);
  javaInvoke::executeHTTPRequest("account", "/users.svc/Rest/account1", body.getJSON());
  return true;
}

// No member here is enciphered, so nothing can hold the request back and there is no result to
// check.
void LoginDialog::getProfile(const std::string& pid) {
  JSONX body;
  body.add("pid", pid);
  javaInvoke::executeHTTPRequest("profile", "/users.svc/Rest/profile1", body.getJSON());
}

// The account is named by pid alone; the user name is not part of this request.
bool LoginDialog::updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                                const std::string& password, const std::string& city, const std::string& country) {
  std::string sealedEmail, pass;
  if (!enciphered(email, sealedEmail) || !enciphered(password, pass)) return false;
  JSONX body;
  body.add("name", utf8Prefix(name, kNameBytes));
  body.add("email", sealedEmail);
  body.add("pid", pid);
  body.add("pass", pass);
  body.add("city", utf8Prefix(city, kCityBytes));
  body.add("cont", utf8Prefix(country, kCountryBytes));
  javaInvoke::executeHTTPRequest("updateprofile", "/users.svc/Rest/updateprofile1", body.getJSON());
  return true;
}

// The flag keeps this to one pair of observers however often a button is pressed. The handlers
// capture this dialog's raw pointer, so they must be removed before it is freed.
void LoginDialog::startListening() {
  if (listening) return;
  listening = true;
  auto& centre = engine::NotificationCenter::instance();
  centre.addObserver(
      this, [this](engine::Ref* status) { requestStatus(status); }, "httpreqstatus");
  centre.addObserver(
      this, [this](engine::Ref* envelope) { requestResponse(envelope); }, "httpresponse");
}

// Removes the same two names that startListening registers; the two methods have to stay in step.
void LoginDialog::stopListening() {
  if (!listening) return;
  listening = false;
  auto& centre = engine::NotificationCenter::instance();
  centre.removeObserver(this, "httpreqstatus");
  centre.removeObserver(this, "httpresponse");
}

void LoginDialog::showMessage(const std::string& text, bool error) {
  if (!messageLabel) return;
  messageLabel->setColor(error ? engine::Color3B(255, 0, 0) : engine::Color3B(0, 160, 0));
  messageLabel->setString(text);
}

// owner() gives null once the opening screen is gone, and then there is nobody to tell.
void LoginDialog::setOwnerSilent(bool on) {
  if (LoginOwner* opener = owner()) opener->holdAccountAnswers(on);
}

namespace {

// A box the form does not have reads as empty text, so the same callbacks can serve forms with
// different boxes.
std::string textOf(const engine::EditBox* box) { return box ? box->getText() : std::string(); }

}  // namespace

// The pressed button's tag picks the request and becomes currentAction, by which expectedCommand
// later picks the answer. Tag 2, for example, sends "pwdreset", and from then on only a "pwdreset"
// answer is taken.
void LoginDialog::loginCallback(engine::Ref* sender) {
  if (messageLabel) messageLabel->setString("");
  if (handlesOwnAnswers) startListening();
  auto button = dynamic_cast<engine::Node*>(sender);
  if (!button) return;
  currentAction = button->getTag();
  bool sent = true;
  switch (currentAction) {
    case kLogin:
      if (textOf(userBox).empty() || textOf(passwordBox).empty()) {
        if (messageLabel) messageLabel->setString(kEnterUserAndPassword);
        return;
      }
      sent = isValid(textOf(userBox), textOf(passwordBox));
      break;
    case kRecover:
      if (textOf(userBox).empty()) {
        if (messageLabel) messageLabel->setString("Enter valid emailid");
        return;
      }
      // The recovery form takes its e-mail address from userBox, not from emailBox.
      sent = recoverPwd(textOf(userBox));
      break;
    case kSignup:
      if (textOf(userBox).empty() || textOf(passwordBox).empty()) {
        if (messageLabel) messageLabel->setString(kEnterUserAndPassword);
        return;
      }
      sent = createAccount(textOf(nameBox), textOf(userBox), textOf(emailBox), textOf(passwordBox), 1);
      break;
    case kProfileShown:
      // The button's tag is 5, but the action moves on to 6 before the request goes out. The
      // dialog then waits for "updateprofile"; left at 5 it would wait for "profile" and ignore
      // the answer.
      currentAction = kProfileUpdate;
      sent = updateProfile(playerId, textOf(nameBox), textOf(emailBox), textOf(passwordBox), textOf(cityBox),
                           textOf(countryBox));
      break;
    // Any other tag, kProfileLogin included, sends nothing from here; the login for a profile edit
    // goes through editprofileCallback.
    default: return;
  }
  if (!sent) showMessage(kCannotEncipher, true);
}

// Sends the same "login" request as the login button, but under kProfileLogin, so that answerLogin
// opens the profile form instead of storing the account in the record.
void LoginDialog::editprofileCallback(engine::Ref* /*sender*/) {
  if (textOf(userBox).empty() || textOf(passwordBox).empty()) {
    showMessage(kEnterUserAndPassword, true);
    return;
  }
  if (messageLabel) messageLabel->setString("");
  startListening();
  currentAction = kProfileLogin;
  // Must come before the request, or the owner could act on the "login" answer as well.
  // answerLogin lifts the hold again.
  setOwnerSilent(true);
  if (!isValid(textOf(userBox), textOf(passwordBox))) {
    // No request went out, so no answer will come to lift the hold.
    setOwnerSilent(false);
    showMessage(kCannotEncipher, true);
  }
}

// This dialog stops listening first, so answers to the new form's requests do not reach it.
// closeCallback posts "1" under the name that gets "0" here.
void LoginDialog::signupCallback(engine::Ref* /*sender*/) {
  stopListening();
  engine::NotificationCenter::instance().postText("enableDisableControls", "0");
  auto form = create();
  if (form) form->getSignupLayer();
  openForm(form);
}

void LoginDialog::forgotPwdCallback(engine::Ref* /*sender*/) {
  stopListening();
  engine::NotificationCenter::instance().postText("enableDisableControls", "0");
  auto form = create();
  if (form) form->getForgotPasswordLayer();
  // Called even when create() gave nothing, so openForm has to cope with an empty pointer.
  openForm(form);
}

// The sender is not used: answerLogin calls this with nullptr after a successful login.
void LoginDialog::closeCallback(engine::Ref* /*sender*/) {
  // Kept alive until the end: removing it from its parent releases it.
  engine::Ptr<LoginDialog> keep(this);
  auto& centre = engine::NotificationCenter::instance();
  // Only a dialog whose last action was one of the two logins posts this.
  if (currentAction == kLogin || currentAction == kProfileLogin) centre.postText("enabledisbalelead", "1");
  centre.postText("enableDisableControls", "1");
  stopListening();
  // A profile edit that never got its login answer leaves the owner responsive.
  if (currentAction == kProfileLogin) setOwnerSilent(false);
  if (GraphicsBase* screen = dialogOwner) screen->dialogOpen = false;
  removeFromParent();
}
