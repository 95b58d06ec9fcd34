#pragma once
// The account dialog: the login form and, opened from it, the password
// recovery, sign-up and profile forms, each a separate dialog of this class.
// User names, passwords and e-mail addresses are enciphered by the host
// before they go into a request; a form whose text the host cannot encipher
// sends nothing and says so on its message line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/EditBox.h"
#include "game/online/LoginOwner.h"
#include "game/ui/FormWidgets.h"
#include "game/ui/GraphicsBase.h"

class ServerAnswer;

class LoginDialog : public GraphicsBase, public engine::EditBoxDelegate {
 public:
  static constexpr const char* pref = "leaderboard/";
  // The host cipher's two key texts (deployment settings, read from the host
  // settings when the first dialog is made).
  static std::string modulus;
  static std::string delement;

  // What the dialog is doing (the action buttons carry the same tags).
  enum Action : int32_t {
    kLogin = 1,
    kRecover = 2,
    kSignup = 3,
    kProfileLogin = 4,
    kProfileShown = 5,
    kProfileUpdate = 6,
  };

  static engine::Ptr<LoginDialog> create();
  LoginDialog();
  ~LoginDialog() override;
  bool init() override;

  LoginDialog* getLoginLayer(bool ownAnswers);
  LoginDialog* getForgotPasswordLayer();
  LoginDialog* getSignupLayer();
  LoginDialog* getEditProfileLayer(const std::string& pid);

  void loginCallback(engine::Ref* sender);
  void editprofileCallback(engine::Ref* sender);
  void signupCallback(engine::Ref* sender);
  void forgotPwdCallback(engine::Ref* sender);
  void closeCallback(engine::Ref* sender);

  void enableDisable(engine::Ref* text);
  void updaeLoginError(engine::Ref* text);
  void requestResponse(engine::Ref* envelope);
  void requestStatus(engine::Ref* /*status*/) {}

  // The requests; each returns false (and sends nothing) when the host could
  // not encipher one of its secret members.
  static bool isValid(const std::string& user, const std::string& password);
  static bool recoverPwd(const std::string& email);
  static bool createAccount(const std::string& name, const std::string& user, const std::string& email,
                            const std::string& password, int32_t type);
  static void getProfile(const std::string& pid);
  static bool updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                            const std::string& password, const std::string& city, const std::string& country);

  // Places the dialog centred over the owner's screen (the login form covers
  // it all), links the two and gates the owner's buttons. The screen owns the
  // dialog from here on (its child); the opener keeps at most a handle.
  static void showOver(LoginOwner& owner, LoginDialog* dialog);
  // The same with the toolkit's zoom (the support screen's login form).
  static void showZoomedOver(LoginOwner& owner, LoginDialog* dialog);
  // The screen that opened the form, while it lives.
  LoginOwner* owner() const;

  void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
  void inspect(engine::JsonWriter& out) const override;
  // {"action", "message", "messageColor"}: what the form shows, for the scene dump.
  void describeForm(engine::JsonWriter& out) const;

  std::vector<engine::Ptr<engine::Node>> controls;
  engine::EditBox* userBox = nullptr;
  engine::EditBox* passwordBox = nullptr;
  engine::EditBox* emailBox = nullptr;
  engine::EditBox* nameBox = nullptr;
  engine::EditBox* cityBox = nullptr;
  engine::EditBox* countryBox = nullptr;
  int32_t currentAction = 0;
  bool listening = false;
  std::string playerId;
  bool handlesOwnAnswers = false;
  engine::Label* messageLabel = nullptr;

 private:
  // The form's panel, logo, prompt and message line (all but the login form).
  void buildSmallForm(const std::string& prompt, float promptY, float promptSize, float messageY, float messageHeight,
                      float messageSize);
  engine::EditBox* addBox(float x, float y, const std::string& placeholder, float fontSize, int maxLength);
  engine::EditBox* addExactBox(float x, float y, const std::string& placeholder, float fontSize, int maxLength,
                               engine::EditBox::InputMode mode);
  engine::EditBox* addPasswordBox(float x, float y, const std::string& placeholder, float fontSize, int maxLength);
  engine::Label* addPrompt(float x, float y, const std::string& text, float w, float h, float size);
  engine::MenuItemImage* addActionButton(float x, float y, const std::string& text, int tag);
  engine::MenuItemImage* addCloseButton(float x, float y);
  void startListening();
  void stopListening();
  void showMessage(const std::string& text, bool error);
  // The command word an answer must carry to be this dialog's.
  const char* expectedCommand() const;
  // Asks the owner to leave the account answers to this form, or to take them again.
  void setOwnerSilent(bool on);
  static void placeOver(GraphicsBase& screen, LoginDialog* dialog);
  // Opens a new account form over this dialog's owner.
  void openForm(engine::Ptr<LoginDialog> form);

  void answerLogin(const ServerAnswer& answer);
  void answerProfile(const ServerAnswer& answer);

  std::unique_ptr<FormWidgets> widgets;
  // Valid while dialogOwner lives: the owner is that screen (owner()).
  LoginOwner* owner_ = nullptr;
};
