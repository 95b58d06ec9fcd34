// The scene's life: creation by layout, the background service's entry
// points, login and logout, the pending action after a login, closing.
#include "game/online/LeaderboardScene.h"

#include <cstdio>

#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "game/host/HostCallbacks.h"
#include "game/online/LoginDialog.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

// Creates the online scene in the layout UIType names and carries it through login, logout and
// closing. init reads UIType to build the layout, so a caller sets it before calling scene(). An
// action that needs an account stores itself in pendingAction and opens the login form;
// userloggedin then runs it again, now with a player id in the record. While silent is set, login
// results and show/hide notices are ignored. Closing ends the listening first and pops the scene
// last.
int32_t LeaderboardScene::UIType = 0;
bool LeaderboardScene::bRichest = false;

namespace {

// Eight characters hold the hash sign, six hex digits and the terminator: the green (0, 160, 0)
// becomes "#00a000".
std::string colorText(const engine::Color3B& color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}

}  // namespace

// If the layer cannot be created, the caller still gets a scene, just an empty one.
engine::Ptr<engine::Scene> LeaderboardScene::scene() {
  auto scene = engine::Scene::create();
  if (auto layer = engine::createNode<LeaderboardScene>()) scene->addChild(layer);
  return scene;
}

LeaderboardScene::LeaderboardScene() = default;

LeaderboardScene::~LeaderboardScene() {
  // The observers capture this as a plain pointer, so they have to go before the object does.
  engine::NotificationCenter::instance().removeAllObservers(this);
  // A table still held elsewhere would otherwise ask a destroyed scene for its cells.
  if (listTable) listTable->setDataSource(nullptr);
}

bool LeaderboardScene::init() {
  if (!initBase()) return false;
  widgets = std::make_unique<FormWidgets>(*this, FormStyle::leaderboardScene());
  silent = false;
  pendingAction = kNoAction;
  engine::NotificationCenter::instance().addObserver(
      this, [this](engine::Ref* text) { scoreUpdateNotification(text); }, "updatescore");
  // Read before the layout is built, because both layouts take the text as an argument.
  scoreText = wholeText(gameData::getData()->score);
  // With UIType 3 neither layout is built and init still succeeds; currentScreen then stays at -1,
  // which getDevKey takes as having no screen.
  if (UIType == 0) getBackGroundLayer(false, scoreText);
  if (UIType == 1) getCoinStoreLayer(scoreText);
  return true;
}

void LeaderboardScene::listenForAnswers() {
  // The registration doubles as the flag: while it is held, further calls do nothing, and after
  // stopListening has reset it the next call registers afresh.
  if (!answers) answers = ScoreService::instance().listen(*this);
}

void LeaderboardScene::stopListening() {
  engine::NotificationCenter::instance().removeObserver(this, "enabledisbalelead");
  answers.reset();
}

void LeaderboardScene::getUniqueKey() { ScoreService::instance().getUniqueKey(); }

void LeaderboardScene::getMyLeaderboardRank() { ScoreService::instance().getMyLeaderboardRank(); }

void LeaderboardScene::scoreUpdateNotification(engine::Ref* text) {
  // Refreshes the label alone and leaves scoreText as it was. Without a submit screen there is no
  // label and the notice is dropped.
  if (myScoreLabel) myScoreLabel->setString("My Score:   " + notificationText(text));
}

std::string LeaderboardScene::getBackupData() { return ScoreService::backupText(); }

void LeaderboardScene::showMessage(engine::Label* label, const std::string& text, bool error) {
  if (!label) return;
  label->setColor(error ? engine::Color3B(255, 0, 0) : engine::Color3B(0, 160, 0));
  label->setString(text);
}

void LeaderboardScene::openLogin(int32_t action) {
  // enabledisbalelead reads "0" as hide, which takes the submit controls out of sight under the
  // form.
  engine::NotificationCenter::instance().postText("enabledisbalelead", "0");
  // Replaces whatever was stored, so a plain login with kNoAction also drops an earlier action
  // that was waiting.
  pendingAction = action;
  auto dialog = LoginDialog::create();
  if (!dialog) return;
  dialog->getLoginLayer(true);
  // Adds the form as a child of this scene, which keeps it alive after the local pointer is gone.
  LoginDialog::showOver(*this, dialog.get());
  loginDialog = dialog.get();
}

void LeaderboardScene::loginCallback(engine::Ref* /*sender*/) {
  gameData* record = gameData::getData();
  // One button serves both ways: a stored player id means logout, which clears and saves the
  // record here without sending a request.
  if (!record->pid.empty()) {
    record->pid.clear();
    record->save();
    if (loginLabel) loginLabel->setString("Login");
    return;
  }
  openLogin(kNoAction);
}

void LeaderboardScene::sendProfileRequest() {
  // Raised before the request, so the answer can be told from one meant for an account dialog.
  awaitingProfile = true;
  LoginDialog::getProfile(gameData::getData()->pid);
}

// Runs twice for a logged-out player: the first pass opens the login form with kSyncProfile, and
// the second, from runPendingAction, finds the id and sends the request.
void LeaderboardScene::syncCallback(engine::Ref* /*sender*/) {
  if (statusLabel) statusLabel->setString("");
  if (!gameData::getData()->pid.empty()) {
    sendProfileRequest();
    return;
  }
  openLogin(kSyncProfile);
}

void LeaderboardScene::userloggedin(engine::Ref* result) {
  // Returns before pendingAction is touched, so a stored action stays stored.
  if (!loginLabel || silent) return;
  loginLabel->setString(notificationText(result) == "1" ? "Logout" : "Login");
  runPendingAction();
}

void LeaderboardScene::runPendingAction() {
  // Taken before it runs, so a later unrelated login cannot run it again.
  const int32_t action = pendingAction;
  pendingAction = kNoAction;
  switch (action) {
    // These callbacks ignore their sender, so null will do.
    case kSyncProfile: syncCallback(nullptr); break;
    case kRestoreScore: restoreCallback(nullptr); break;
    case kBackupScore: backupCallback(nullptr); break;
    case kFetchCoins: fetchCoinsAfterLogin(); break;
    default: break;
  }
}

void LeaderboardScene::enabledisbalelead(engine::Ref* text) {
  if (silent) return;
  // find is used because indexing the map would add an empty entry when the submit controls have
  // not been built.
  auto found = controls.find("0");
  if (found == controls.end()) return;
  // Any text other than "1" hides the controls.
  const bool show = notificationText(text) == "1";
  for (engine::Node* node : found->second) node->setVisible(show);
}

void LeaderboardScene::closeCallback(engine::Ref* /*sender*/) {
  // The store stays until its cash operation is settled.
  if (cashOutButton && cashWaiting()) return;
  stopListening();
  engine::NotificationCenter::instance().removeObserver(this, "userloggedin");
  // Comes last, since popping may release the final reference to this scene.
  engine::Director::getInstance()->popScene();
}

void LeaderboardScene::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
  if (key != engine::KeyCode::Back) return;
  LoginDialog* top = nullptr;
  // The loop runs to the end instead of stopping at the first match, so the last form among the
  // children, the topmost one, is closed.
  for (const auto& child : getChildren())
    if (auto form = dynamic_cast<LoginDialog*>(child.get())) top = form;
  if (top)
    top->closeCallback(nullptr);
  else
    closeCallback(nullptr);
}

void LeaderboardScene::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
  if (box) box->setText(text);
}

void LeaderboardScene::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("layout");
  out.Int(UIType);
  out.Key("currentScreen");
  out.Int(currentScreen);
  out.Key("silent");
  out.Bool(silent);
  out.Key("pendingAction");
  out.Int(pendingAction);
  out.Key("rows");
  out.Int(static_cast<int>(scoreList.size()));
  out.Key("status");
  out.String(statusLabel ? statusLabel->getString().c_str() : "");
  out.Key("statusColor");
  // The temporary string lives until the end of the statement, so the pointer is valid throughout
  // the call.
  out.String(statusLabel ? colorText(statusLabel->getColor()).c_str() : "");
  out.Key("listStatus");
  out.String(listStatusLabel ? listStatusLabel->getString().c_str() : "");
  out.Key("listStatusColor");
  out.String(listStatusLabel ? colorText(listStatusLabel->getColor()).c_str() : "");
  // The cash-out button marks the coin-store layout; in the others these keys are absent from the
  // output.
  if (cashOutButton) {
    out.Key("coins");
    out.Int(coinCount);
    out.Key("cashWaiting");
    out.Bool(cashWaiting());
    out.Key("cashPending");
    out.Bool(ScoreService::instance().cash().pending().has_value());
  }
  // Every request of the run still unanswered (this screen's, the score
  // service's in the background): 0 once no answer can still change the screen.
  out.Key("requestsOut");
  out.Int(hostcallbacks::requestsAwaitingAnswer());
  out.Key("myRank");
  out.String(rankLabel ? rankLabel->getString().c_str() : "");
  // The account forms open over the scene, bottom first.
  out.Key("forms");
  out.StartArray();
  for (const auto& child : getChildren())
    if (auto form = dynamic_cast<const LoginDialog*>(child.get())) form->describeForm(out);
  out.EndArray();
}
