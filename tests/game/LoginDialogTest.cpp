// The account dialog's forms over the leaderboard, with a recording host.
#include <gtest/gtest.h>

#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/LoginDialog.h"
#include "game/state/gameData.h"
#include "tests/game/OnlineFixture.h"

namespace {

// Failures are shown in red and successes in green, so the tests check a message's colour as well
// as its text.
constexpr engine::Color3B kRed(255, 0, 0);
constexpr engine::Color3B kGreen(0, 160, 0);

// Each test starts with the leaderboard already running and opens the account forms through its
// callback. No touches are simulated: tests fill the boxes, call the form's callbacks directly,
// read the request from sent() and feed the reply in with answer(). The cipher wraps its input, so
// "ann" appears in a request as "enc(ann)", which shows which fields were enciphered.
class Login : public gametest::OnlineFixture {
 protected:
  Login() {
    // This is static, so a value left by another test would carry over. It is set before scene()
    // builds the leaderboard.
    LeaderboardScene::UIType = 0;
    scene_ = LeaderboardScene::scene();
    run(scene_.get());
    // The leaderboard has to be the scene's first child. The cast is unchecked, so putting another
    // node before it would leave board pointing at the wrong type.
    board = static_cast<LeaderboardScene*>(scene_->getChildren().front().get());
  }
  // The login form opened from the submit screen's Login button.
  LoginDialog* openLoginForm() {
    board->loginCallback(nullptr);
    return static_cast<LoginDialog*>(board->loginDialog);
  }
  // A button stand-in carrying the tag the action button dispatches on.
  static engine::Ptr<engine::Node> button(int tag) {
    // The caller owns the node. Tests pass button(tag).get() inside the call itself, and the
    // temporary lives until that full expression ends, so the node outlasts the callback.
    auto node = engine::createNode<engine::Node>();
    node->setTag(tag);
    return node;
  }
  // The account dialogs over the leaderboard, bottom first.
  std::vector<LoginDialog*> dialogs() const {
    // Follows child order, so with a second form open dialogs()[1] is the upper one. Other
    // children fail the dynamic_cast and are skipped. It reads board, which must not be null.
    std::vector<LoginDialog*> out;
    for (const auto& child : board->getChildren())
      if (auto dialog = dynamic_cast<LoginDialog*>(child.get())) out.push_back(dialog);
    return out;
  }
  engine::Ptr<engine::Scene> scene_;
  LeaderboardScene* board = nullptr;
};

TEST_F(Login, EmptyFieldsSendNothing) {
  LoginDialog* form = openLoginForm();
  // Only the password is left blank, so one missing field is enough to be refused. Both the login
  // and the profile route are tried, and neither may send a request.
  form->userBox->setText("ann");
  form->loginCallback(button(LoginDialog::kLogin).get());
  EXPECT_EQ(form->messageLabel->getString(), "Enter valid username and password");
  form->editprofileCallback(nullptr);
  EXPECT_EQ(form->messageLabel->getColor(), kRed);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Login, VerifiedLoginStoresTheAccountAnnouncesItAndCloses) {
  record("userloggedin");
  record("enabledisbalelead");
  record("enableDisableControls");
  // A leftover password makes the later check for "" meaningful: the login has to clear it, since
  // it did not start out empty.
  gameData::getData()->pwd = "old";
  LoginDialog* form = openLoginForm();
  // Discards whatever opening the form posted, so the exact comparison below covers the login
  // alone.
  posted.clear();
  form->userBox->setText("ann");
  form->passwordBox->setText("pw");
  form->loginCallback(button(LoginDialog::kLogin).get());
  ASSERT_EQ(sent("login").size(), 1u);
  EXPECT_EQ(sent("login")[0].path, "/users.svc/Rest/valid1");
  EXPECT_EQ(sent("login")[0].body, R"j({"uid":"enc(ann)","pass":"enc(pw)"})j");
  answer("login", R"j({"status":"success","valid":"yes","pid":"p-77"})j");
  const gameData* record = gameData::getData();
  // The record keeps the plain user name, although the request carried it enciphered.
  EXPECT_EQ(record->uid, "ann");
  EXPECT_EQ(record->pwd, "");
  EXPECT_EQ(record->pid, "p-77");
  // Comparing whole vectors fixes the order of the notifications as well as their values.
  EXPECT_EQ(posted, (std::vector<std::string>{"userloggedin=1", "enabledisbalelead=1", "enableDisableControls=1"}));
  EXPECT_TRUE(dialogs().empty()) << "the form closed itself";
  EXPECT_FALSE(board->dialogOpen);
  EXPECT_EQ(board->loginLabel->getString(), "Logout");
  EXPECT_TRUE(board->nameBox->isVisible());
}

TEST_F(Login, LoginAnswersThatAreNotAVerifiedAccount) {
  struct Case {
    const char* data;
    const char* message;
  };
  // "valid" is matched with case, so "YES" counts as a wrong password. A "yes" with an empty or
  // numeric pid is an error, as is JSON that is not an object. Empty data is reported as a failed
  // connection.
  const Case cases[] = {
      {R"j({"status":"error","valid":"yes","pid":"p"})j", "Error! while aurhentication, please re-try after some time"},
      {R"j({"status":"success","valid":"no","pid":"p"})j", "User name or Password incorrect!"},
      {R"j({"status":"success","valid":"YES","pid":"p"})j", "User name or Password incorrect!"},
      {R"j({"status":"success","valid":"yes","pid":""})j",
       "Error! while aurhentication, please re-try after some time"},
      {R"j({"status":"success","valid":"yes","pid":12})j",
       "Error! while aurhentication, please re-try after some time"},
      {R"j(["success"])j", "Error! while aurhentication, please re-try after some time"},
      {"", "Error! unable to connect"},
  };
  LoginDialog* form = openLoginForm();
  form->userBox->setText("ann");
  form->passwordBox->setText("pw");
  // One form serves all the cases, so it must stay open and be able to send again after each
  // failure.
  for (const Case& c : cases) {
    form->loginCallback(button(LoginDialog::kLogin).get());
    answer("login", c.data);
    EXPECT_EQ(form->messageLabel->getString(), c.message) << c.data;
    EXPECT_EQ(form->messageLabel->getColor(), kRed) << c.data;
    EXPECT_EQ(gameData::getData()->pid, "") << c.data;
    ASSERT_EQ(dialogs().size(), 1u) << c.data;
  }
}

TEST_F(Login, AnswersToOtherRequestsAreNotTheFormsOwn) {
  LoginDialog* form = openLoginForm();
  form->userBox->setText("ann");
  form->passwordBox->setText("pw");
  form->loginCallback(button(LoginDialog::kLogin).get());
  // A login is pending here. Had the form taken one of these errors as its own, its message would
  // no longer be empty.
  for (const char* command : {"pwdreset", "account", "profile", "updateprofile", "topscores"})
    answer(command, R"j({"status":"error"})j");
  EXPECT_EQ(form->messageLabel->getString(), "");
}

TEST_F(Login, NothingIsSentWhenTheHostCannotEncipher) {
  // Without a working cipher the request is dropped rather than sent in plain text. The wording of
  // the message is left open; it only has to be red and not empty.
  cipherWorks = false;
  LoginDialog* form = openLoginForm();
  form->userBox->setText("ann");
  form->passwordBox->setText("pw");
  form->loginCallback(button(LoginDialog::kLogin).get());
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(form->messageLabel->getColor(), kRed);
  EXPECT_NE(form->messageLabel->getString(), "");
}

TEST_F(Login, SignupFormHidesTheLoginBoxesAndReportsTheServersError) {
  LoginDialog* login = openLoginForm();
  login->signupCallback(nullptr);
  ASSERT_EQ(dialogs().size(), 2u);
  LoginDialog* signup = dialogs()[1];
  EXPECT_FALSE(login->userBox->isVisible());
  EXPECT_EQ(signup->dialogOwner, board);
  // Works out to (113, 280).
  EXPECT_EQ(signup->getPosition(), engine::Vec2(400 - 287, 640 - 360));
  signup->userBox->setText("bob");
  signup->passwordBox->setText("secret");
  signup->loginCallback(button(LoginDialog::kSignup).get());
  // The name travels unenciphered, while the untouched email becomes "enc()". A blank email
  // therefore does not stop a signup.
  EXPECT_EQ(sent("account")[0].body, R"j({"name":"","email":"enc()","uid":"enc(bob)","pass":"enc(secret)","type":1})j");
  answer("account", R"j({"status":"error","error":"the user name is taken"})j");
  EXPECT_EQ(signup->messageLabel->getString(), "Error - the user name is taken");
  // The form stays open after an error and accepts a second answer without another press.
  answer("account", R"j({"status":"success"})j");
  EXPECT_EQ(signup->messageLabel->getString(), "Account created successfully!");
  EXPECT_EQ(signup->messageLabel->getColor(), kGreen);
  // Closing removes only the signup form and brings back the login boxes it had hidden.
  signup->closeCallback(nullptr);
  EXPECT_TRUE(login->userBox->isVisible());
  EXPECT_EQ(dialogs().size(), 1u);
}

TEST_F(Login, RecoveryFormSendsTheEncipheredAddress) {
  LoginDialog* login = openLoginForm();
  login->forgotPwdCallback(nullptr);
  LoginDialog* recover = dialogs().back();
  // Pressed with the box still empty. The address found in the first "pwdreset" request below
  // shows that this press sent nothing.
  recover->loginCallback(button(LoginDialog::kRecover).get());
  EXPECT_EQ(recover->messageLabel->getString(), "Enter valid emailid");
  recover->userBox->setText("a@b.example");
  recover->loginCallback(button(LoginDialog::kRecover).get());
  EXPECT_EQ(sent("pwdreset")[0].body, R"j({"email":"enc(a@b.example)"})j");
  answer("pwdreset", R"j({"status":"error"})j");
  EXPECT_EQ(recover->messageLabel->getString(),
            "Error! while retrieving password, please check that email id is correct");
  answer("pwdreset", R"j({"status":"success"})j");
  EXPECT_EQ(recover->messageLabel->getString(), "Password has been send to the registered email id");
}

TEST_F(Login, ProfileEditingLogsInLoadsAndModifies) {
  LoginDialog* login = openLoginForm();
  login->userBox->setText("ann");
  login->passwordBox->setText("pw");
  login->editprofileCallback(nullptr);
  // The flag is raised while the profile login is pending, and either outcome has to lower it.
  EXPECT_TRUE(board->silent);
  // A failed verification leaves the leaderboard responsive again.
  answer("login", R"j({"status":"success","valid":"no"})j");
  EXPECT_FALSE(board->silent);
  login->editprofileCallback(nullptr);
  answer("login", R"j({"status":"success","valid":"yes","pid":"p-3"})j");
  EXPECT_FALSE(board->silent);
  ASSERT_EQ(dialogs().size(), 2u) << "the login form stays beneath the profile form";
  LoginDialog* profile = dialogs()[1];
  // The pid from the login answer goes straight into the profile request, without passing through
  // gameData.
  EXPECT_EQ(sent("profile")[0].body, R"j({"pid":"p-3"})j");
  EXPECT_EQ(gameData::getData()->pid, "") << "profile editing stores no login";

  answer(
      "profile",
      R"j({"status":"success","name":"Ann B","city":"Bergen","cont":"NO","email":"enc(a@b.example)","pass":"enc()"})j");
  EXPECT_EQ(profile->nameBox->getText(), "Ann B");
  EXPECT_EQ(profile->cityBox->getText(), "Bergen");
  EXPECT_EQ(profile->countryBox->getText(), "NO");
  // The email arrives enciphered and is shown deciphered; "enc()" gives an empty password box.
  EXPECT_EQ(profile->emailBox->getText(), "a@b.example");
  EXPECT_EQ(profile->passwordBox->getText(), "");
  EXPECT_EQ(board->nameBox->getText(), "Ann") << "the leaderboard ignores the dialog's profile";

  profile->cityBox->setText("Oslo");
  profile->loginCallback(button(LoginDialog::kProfileShown).get());
  // Only the city was edited, yet the whole profile is sent. Email and password are enciphered
  // again, the untouched password as "enc()".
  EXPECT_EQ(sent("updateprofile")[0].body,
            R"j({"name":"Ann B","email":"enc(a@b.example)","pid":"p-3","pass":"enc()","city":"Oslo","cont":"NO"})j");
  answer("updateprofile", R"j({"status":"success"})j");
  EXPECT_EQ(profile->messageLabel->getString(), "Updated successfully!");
  answer("updateprofile", R"j({"status":"error"})j");
  EXPECT_EQ(profile->messageLabel->getString(), "Error - updating profile");
}

TEST_F(Login, ClosingAProfileLoginThatNeverAnsweredClearsTheSilentFlag) {
  LoginDialog* login = openLoginForm();
  login->userBox->setText("ann");
  login->passwordBox->setText("pw");
  login->editprofileCallback(nullptr);
  ASSERT_TRUE(board->silent);
  // No answer will lower the flag in this case, so closing must do it, and must also clear the
  // leaderboard's reference to the form.
  login->closeCallback(nullptr);
  EXPECT_FALSE(board->silent);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(board->loginDialog.get(), nullptr);
}

TEST_F(Login, AFormThatOutlivesItsScreenReachesNoOwner) {
  // This owning pointer keeps the form alive once the leaderboard that held it is destroyed.
  engine::Ptr<LoginDialog> login(openLoginForm());
  login->userBox->setText("ann");
  login->passwordBox->setText("pw");
  director()->reset();  // the leaderboard goes; the test still holds its form
  // The fixture holds its own reference to the scene, so it is released as well. The raw board
  // pointer would then dangle and is cleared.
  scene_.reset();
  board = nullptr;
  EXPECT_EQ(login->owner(), nullptr);
  EXPECT_EQ(login->dialogOwner.get(), nullptr);
  // Request, answer and close all run with no owner, and the form still shows its message.
  login->editprofileCallback(nullptr);
  answer("login", R"j({"status":"success","valid":"no"})j");
  login->closeCallback(nullptr);
  EXPECT_EQ(login->messageLabel->getString(), "User name or Password incorrect!");
}

TEST_F(Login, LoginErrorNotificationAndUserNameBoxes) {
  LoginDialog* login = openLoginForm();
  // The text reaches the form through the notification centre, with no request made, and is shown
  // unchanged.
  engine::NotificationCenter::instance().postText("updateloginerror", "from the host");
  EXPECT_EQ(login->messageLabel->getString(), "from the host");
  EXPECT_EQ(login->userBox->getInputFlag(), engine::EditBox::InputFlag::SENSITIVE);
  EXPECT_TRUE(login->passwordBox->isPassword());
}

}  // namespace
