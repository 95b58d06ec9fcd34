#pragma once
// What an account form needs from the screen that opened it. The form is
// shown over that screen and belongs to it (a child in the node tree, released
// with it); the opener keeps at most a ScreenHandle to the form, and the form
// reaches its owner only while the owner's screen lives.
class GraphicsBase;

class LoginOwner {
 public:
  virtual ~LoginOwner() = default;
  // The screen the account forms are shown over (their dialogOwner).
  virtual GraphicsBase& loginScreen() = 0;
  // While a login for profile editing runs, the owner leaves the account
  // answers to the form (true) and takes them again afterwards (false).
  virtual void holdAccountAnswers(bool /*on*/) {}
};
