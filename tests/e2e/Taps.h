#pragma once
// Where the end-to-end scripts tap, in design units from the top-left (the
// script driver's convention), and the account form steps made of those
// taps: a layout change is followed here, once, for every test. The waits
// that follow a tap stay with each test, since they say what it expects.
#include <string>

namespace e2e::taps {

// The slot machine.
inline constexpr const char* kOpenCoinStore = "tap 127 1110\nframes 2\n";  // its Cash Out button

// The coin store's bottom row and amount box.
inline constexpr const char* kStoreLogin = "tap 130 1067\nframes 2\n";
inline constexpr const char* kCashOut = "tap 305 1067\n";
inline constexpr const char* kCashIn = "tap 480 1067\n";
inline constexpr const char* kStoreClose = "tap 655 1067\n";
inline constexpr const char* kAmount = "tap 400 880\n";

// The support screen: its tabs, the forum's buttons, the feedback box and
// Send, and the post dialog.
inline constexpr const char* kFeedbackTab = "tap 186 59\n";
inline constexpr const char* kForumTab = "tap 393 59\n";
inline constexpr const char* kForumPrev = "tap 315 1102\n";
inline constexpr const char* kForumNext = "tap 515 1102\n";
inline constexpr const char* kForumPost = "tap 715 1102\n";
inline constexpr const char* kFeedbackBox = "tap 400 480\n";
inline constexpr const char* kFeedbackSend = "tap 680 772\n";
inline constexpr const char* kPostBox = "tap 400 440\n";
inline constexpr const char* kPostSend = "tap 480 692\n";
inline constexpr const char* kPostClose = "tap 690 692\n";

// The account forms.
struct Account {
  std::string name, uid, password, email;
};

// The sign-up form's Send (a form clears its message when it sends and
// shows the answer there) and its Close, back on the login form.
inline constexpr const char* kSignUpSend = "tap 276 904\n";
inline constexpr const char* kCloseSignUp = "tap 475 904\nframes 2\n";

// On the login form: opens the sign-up form, fills it in and sends it, and
// waits until the account is made (a text every opener's screen shows).
inline std::string signUp(const Account& account) {
  return "tap 290 954\nframes 2\n"
         "tap 400 595\ntype " +
         account.name + "\ntap 400 665\ntype " + account.uid + "\ntap 400 735\ntype " + account.password +
         "\ntap 400 805\ntype " + account.email + "\n" + kSignUpSend + "until \"Account created successfully!\" 10\n";
}

// On the login form: fills it in and sends it (what follows the login is
// the opener's to wait for).
inline std::string logIn(const Account& account) {
  return "tap 400 620\ntype " + account.uid + "\ntap 400 700\ntype " + account.password + "\ntap 250 864\n";
}

// A new account signed up, then logged in, from the login form.
inline std::string signUpAndLogIn(const Account& account) { return signUp(account) + kCloseSignUp + logIn(account); }

}  // namespace e2e::taps
