#include "tests/host/DispatcherFuzz.h"

#include <functional>
#include <iterator>

#include "engine/runtime/Director.h"
#include "game/host/Host.h"
#include "game/host/HostCallbacks.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/LoginDialog.h"
#include "game/online/ScoreService.h"

namespace {

constexpr const char* kCommands[] = {"devkey", "myrank",   "topscores", "richest",       "profile",
                                     "login",  "pwdreset", "account",   "updateprofile", "backup"};

// Sends and records nothing (a fuzz run makes requests by the million); the
// cipher marks what it sealed.
struct QuietHost : Host {
  std::string encrypt(const std::string& text, const std::string&, const std::string&) override {
    return "sealed:" + text;
  }
  std::string decrypt(const std::string& text, const std::string&, const std::string&) override { return text; }
};

struct OnlineScreens {
  OnlineScreens() {
    engine::Director::getInstance()->setDesignResolutionSize(800, 1280);
    setHost(std::make_unique<QuietHost>());
    LeaderboardScene::UIType = 0;
    board = engine::createNode<LeaderboardScene>();
    if (board) board->showScreen(LeaderboardScene::kAllTime);
  }

  // Puts every listener back into the state that takes the next answer.
  void arm() {
    ScoreService::instance().getMyLeaderboardRank();
    ScoreService::instance().requestDeviceKey("orvane");
    if (!board) return;
    board->scoreList.clear();
    board->silent = false;
    // Forms a verified profile login opened are let go, so the board stays small.
    std::vector<engine::Node*> extra;
    for (const auto& child : board->getChildren())
      if (auto form = dynamic_cast<LoginDialog*>(child.get())) {
        bool known = false;
        for (const auto& kept : forms) known = known || kept.get() == form;
        if (!known) extra.push_back(form);
      }
    for (engine::Node* form : extra) form->removeFromParent();
    for (int32_t action : {LoginDialog::kLogin, LoginDialog::kProfileLogin, LoginDialog::kRecover, LoginDialog::kSignup,
                           LoginDialog::kProfileShown, LoginDialog::kProfileUpdate}) {
      engine::Ptr<LoginDialog>& form = forms[action];
      if (!form || !form->getParent()) {
        form = LoginDialog::create();
        if (!form) continue;
        if (action == LoginDialog::kProfileShown || action == LoginDialog::kProfileUpdate)
          form->getEditProfileLayer("p");
        else
          form->getLoginLayer(true);
        LoginDialog::showOver(*board, form.get());
      }
      form->currentAction = action;
      if (!form->listening) form->loginCallback(nullptr);  // starts listening, sends nothing without a tag
    }
  }

  engine::Ptr<LeaderboardScene> board;
  engine::Ptr<LoginDialog> forms[LoginDialog::kProfileUpdate + 1];
};

}  // namespace

void dispatchToOnlineScreens(const std::string& body) {
  static OnlineScreens screens;
  // One command word per body, chosen by the body itself, keeps a run
  // reproducible and spreads the inputs over every dispatcher branch.
  const size_t which = std::hash<std::string>{}(body) % std::size(kCommands);
  screens.arm();
  hostcallbacks::httpResponse(kCommands[which], body);
}
