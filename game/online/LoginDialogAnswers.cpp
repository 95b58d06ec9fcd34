// The account dialog's answers: each is handled only by a dialog whose
// current action sent its command word.
#include <cstring>

#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/host/JavaInvoke.h"
#include "game/online/LoginDialog.h"
#include "game/online/ServerAnswer.h"
#include "game/state/gameData.h"

const char* LoginDialog::expectedCommand() const {
  switch (currentAction) {
    case kLogin:
    case kProfileLogin: return "login";
    case kRecover: return "pwdreset";
    case kSignup: return "account";
    case kProfileShown: return "profile";
    case kProfileUpdate: return "updateprofile";
    default: return "";
  }
}

void LoginDialog::requestResponse(engine::Ref* envelope) {
  // Closing itself inside a handler must not free the dialog under it.
  engine::Ptr<LoginDialog> keep(this);
  ServerAnswer answer(envelope);
  if (answer.command() != expectedCommand()) return;
  // The form tells the player instead of waiting for an answer that will not come.
  if (!answer.connected()) {
    showMessage("Error! unable to connect", true);
    return;
  }
  const std::string& command = answer.command();
  if (command == "login") {
    answerLogin(answer);
  } else if (command == "pwdreset") {
    if (answer.success())
      showMessage("Password has been send to the registered email id", false);
    else
      showMessage("Error! while retrieving password, please check that email id is correct", true);
  } else if (command == "account") {
    if (answer.success())
      showMessage("Account created successfully!", false);
    else
      showMessage("Error - " + answer.text("error"), true);
  } else if (command == "profile") {
    answerProfile(answer);
  } else if (command == "updateprofile") {
    if (answer.success())
      showMessage("Updated successfully!", false);
    else
      showMessage("Error - updating profile", true);
  }
}

void LoginDialog::answerLogin(const ServerAnswer& answer) {
  const std::string pid = answer.text("pid");
  // The owner goes responsive again whatever the answer says.
  if (currentAction == kProfileLogin) setOwnerSilent(false);
  if (!answer.success() || (answer.text("valid") == "yes" && pid.empty())) {
    showMessage("Error! while aurhentication, please re-try after some time", true);
    return;
  }
  if (answer.text("valid") != "yes") {
    showMessage("User name or Password incorrect!", true);
    return;
  }
  playerId = pid;
  if (currentAction == kLogin) {
    gameData* record = gameData::getData();
    record->uid = userBox ? userBox->getText() : std::string();
    record->pwd.clear();
    record->pid = pid;
    record->save();
    showMessage("User Verified Successfully!", false);
    engine::NotificationCenter::instance().postText("userloggedin", "1");
    closeCallback(nullptr);
    return;
  }
  stopListening();
  engine::NotificationCenter::instance().postText("enableDisableControls", "0");
  auto form = create();
  if (form) form->getEditProfileLayer(playerId);
  openForm(form);
}

void LoginDialog::answerProfile(const ServerAnswer& answer) {
  stopListening();
  if (!answer.success()) {
    showMessage("Error! while retrieving info", true);
    return;
  }
  const std::string email = javaInvoke::Decrypt(answer.text("email"), modulus, delement);
  if (nameBox) nameBox->setText(answer.text("name"));
  if (cityBox) cityBox->setText(answer.text("city"));
  if (countryBox) countryBox->setText(answer.text("cont"));
  if (emailBox) emailBox->setText(email);
  // The server never returns a password: the box stays empty, and an empty
  // password on Modify keeps the current one.
  if (passwordBox) passwordBox->setText("");
  showMessage("", false);
}
