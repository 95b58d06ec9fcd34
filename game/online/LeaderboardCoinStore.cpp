// The coin store layout of the scene: credits turned into coins held by the
// player's account on the server and back, its requests and its answers.
#include <cstdio>

#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/ScoreService.h"
#include "game/online/ServerAnswer.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

namespace {

constexpr engine::Color4B kBlack(0, 0, 0, 255);
constexpr uint8_t kWaitingOpacity = 110;

std::string coinsText(int32_t coins) {
  char text[64];
  std::snprintf(text, sizeof text, "Total Coins: %d", coins);
  return text;
}

}  // namespace

// With a box width the text starts at the top of its box; without one it is centred vertically.
// The local reference ends on return, so the plain pointer handed back relies on addLabel having
// kept the label.
engine::Label* LeaderboardScene::addStoreText(float y, const std::string& text, float size, float boxWidth,
                                              float boxHeight) {
  const engine::Size box(boxWidth, boxHeight);
  auto label = engine::Label::createWithTTF(
      text, fontName, size, box, engine::TextHAlignment::CENTER,
      boxWidth > 0 ? engine::TextVAlignment::TOP : engine::TextVAlignment::CENTER);
  label->setTextColor(kBlack);
  addLabel(visibleSize.width / 2, y, label.get());
  return label.get();
}

// Builds the whole store screen, then registers for answers, and last sends its requests, so that
// the labels and observers the answers need are already in place.
void LeaderboardScene::getCoinStoreLayer(const std::string& score) {
  const float W = visibleSize.width;
  const float H = visibleSize.height;
  const float unit = captionUnit();
  // Kept as the last score reported: showCashState compares the record's credits with it to decide
  // whether to notify.
  scoreText = score;
  controls.clear();
  // Stays 0 until a balance arrives, so any cash in tried before then is refused for insufficient
  // coins.
  coinCount = 0;
  textSize = unit * 0.9f;

  widgets->addScaleGraphics(0, 0, W, H, imageName("%sloginbg.png", pref));
  addStoreText(35, "Kelvora Coin Store", unit);
  totalCoinsLabel = addStoreText(135, coinsText(0), unit);
  creditsLabel = addStoreText(215, "Game Credits: " + wholeText(gameData::getData()->score), unit);

  char note[512];
  std::snprintf(note, sizeof note,
                "Enter amount you want to Cashin/ Cashout, please note that you will not be able to cashin back to "
                "game to post on score leaderboard until total credits are below threshould (%d) and you can cashin "
                "upto %d  credits. Them conversion rate: 1 Coin = %d credits",
                CashOperation::conversionRate, CashOperation::cashInThreshold, CashOperation::conversionRate);
  addStoreText(500, note, unit * 0.8f, 700, 450);
  addStoreText(800,
               "Coins you hold are listed on the richest/millionaire leaderboard and can be spent in our other "
               "games: Kelvora Poker, Kelvora Bingo and Kelvora Roulette.",
               unit * 0.8f, 700, 450);

  auto* prompt = widgets->addLabel1(150, H - 480, "Enter amount:", fontName, static_cast<int>(unit * 0.9f));
  prompt->setTextColor(kBlack);
  amountBox = widgets->addEditControl(W / 2, 400, "Tap to enter amount", unit * 0.8f, CashOperation::amountLength);
  // Only whole numbers of credits or coins are typed here.
  amountBox->setInputMode(engine::EditBox::InputMode::NUMERIC);

  auto action = [this](engine::Ref* sender) { coinStoreCallback(sender); };
  // Four buttons stand 175 apart, 700 in all, which centres the row. With W = 1000 they start at
  // 150, 325, 500 and 675.
  const float x0 = (W - 700) / 2;
  const float y = H - 255;
  const bool loggedIn = !gameData::getData()->pid.empty();
  loginButton = widgets->addLabelButton(x0, y, action, loggedIn ? "Logout" : "Login", loggedIn ? 1 : 0);
  // The tag, not the caption, tells coinStoreCallback what a press means: 0 logs in, 1 logs out, 2
  // cashes out, 3 cashes in. Caption and tag must therefore change together.
  loginButton->setTag(loggedIn ? 1 : 0);
  // Fetched before the next button is added, while the login button is still the last one.
  loginLabel = widgets->lastButtonCaption();
  cashOutButton = widgets->addLabelButton(x0 + 175, y, action, "Cash Out", 2);
  cashOutButton->setTag(2);
  cashInButton = widgets->addLabelButton(x0 + 350, y, action, "Cash In", 3);
  cashInButton->setTag(3);
  closeButton = widgets->addLabelButton(
      x0 + 525, y, [this](engine::Ref* sender) { closeCallback(sender); }, "Close", 4);

  statusLabel = addLabel(W / 2, H - 305, "", textSize);
  showMessage(statusLabel, "", false);

  listenForAnswers();
  engine::NotificationCenter::instance().addObserver(
      this, [this](engine::Ref* result) { userloggedin(result); }, "userloggedin");
  if (loggedIn) getCoins(gameData::getData()->pid);
  // An operation the last visit or run left unsettled goes out again first.
  if (ScoreService::instance().cash().pending() && !cashWaiting()) startCash(true, CashOperation());
}

// In flight is narrower than pending: a pending operation may have no request under way, and then
// it can be sent again.
bool LeaderboardScene::cashWaiting() const { return ScoreService::instance().cash().inFlight(); }

// Sends a new operation, or with resend the one the ledger already holds. In that case the
// operation argument is not read, which is why callers pass an empty one.
void LeaderboardScene::startCash(bool resend, const CashOperation& operation) {
  // Cleared first, so that the answer to an earlier balance fetch updates the coin count without
  // replacing the status text set below.
  balanceMessageDue = false;
  CashLedger& ledger = ScoreService::instance().cash();
  const bool sent = resend ? ledger.resend() : ledger.begin(operation, gameData::getData()->pid);
  if (!sent) {
    // Nothing was sent, so the buttons keep their state and the player can press again.
    showMessage(statusLabel, "Error! while updating coins", true);
    return;
  }
  showMessage(statusLabel, "Please wait...", false);
  showCashState();
}

// Brings buttons, labels and the reported score in line with the ledger and the record. It runs
// after a send, after an operation's answer and after a failed connection, so calling it again
// must do no harm.
void LeaderboardScene::showCashState() {
  const bool waiting = cashWaiting();
  // Faded while they do nothing.
  for (engine::MenuItemImage* button : {loginButton, cashOutButton, cashInButton, closeButton}) {
    // The answer dispatcher serves the other layouts too, where these buttons and labels may not
    // have been built.
    if (!button) continue;
    button->setEnabled(!waiting);
    button->setOpacity(waiting ? kWaitingOpacity : 255);
  }
  const std::string credits = wholeText(gameData::getData()->score);
  if (creditsLabel) creditsLabel->setString("Game Credits: " + credits);
  if (totalCoinsLabel) totalCoinsLabel->setString(coinsText(coinCount));
  // Listeners are told just when the credit text differs from the last one reported, so a refresh
  // that changes no credits stays quiet.
  if (scoreText != credits) {
    scoreText = credits;
    if (GraphicsBase::scoreCallBack) GraphicsBase::scoreCallBack->notificationScore(3, credits);
  }
}

void LeaderboardScene::coinStoreCallback(engine::Ref* sender) {
  auto* button = dynamic_cast<engine::Node*>(sender);
  // Nothing moves while an operation waits for its outcome.
  if (!button || cashWaiting()) return;
  gameData* record = gameData::getData();
  const int tag = button->getTag();
  // Logging out clears the account id and saves the record at once; caption and tag then flip so
  // that the same button offers the login.
  if (tag == 1) {
    record->pid.clear();
    record->save();
    if (loginLabel) loginLabel->setString("Login");
    if (loginButton) loginButton->setTag(0);
    return;
  }
  // Anything but login, cash out and cash in ends here, so the tests below can treat a tag other
  // than 0 and 2 as a cash in.
  if (tag != 0 && tag != 2 && tag != 3) return;
  // An unsettled operation is settled before a new one may start.
  if ((tag == 2 || tag == 3) && ScoreService::instance().cash().pending()) {
    startCash(true, CashOperation());
    return;
  }
  // Cash out and cash in need an account, so without one they lead to the login form as well. Just
  // kFetchCoins is passed on, not the amount or the direction, so the player has to press again
  // afterwards.
  if (tag == 0 || record->pid.empty()) {
    silent = false;
    openLogin(kFetchCoins);
    return;
  }
  const std::string amount = amountBox ? amountBox->getText() : std::string();
  // With 2500 credits, cashing out "2000" passes and moves 2 coins. With 500 credits and 5 coins,
  // cashing in "3" passes and moves 3000 credits.
  CashOperation operation = tag == 2 ? CashOperation::cashOut(record->score, amount)
                                     : CashOperation::cashIn(record->score, coinCount, amount);
  if (operation.refused()) {
    showMessage(statusLabel, operation.refusal, true);
    return;
  }
  startCash(false, operation);
}

void LeaderboardScene::answerCoins(const ServerAnswer& answer) {
  if (silent) return;
  const std::string crd = answer.text("crd");
  if (!answer.success() || crd.empty()) {
    if (balanceMessageDue) showMessage(statusLabel, "Error! while retrieving coins", true);
    return;
  }
  // A balance fetched before an operation settled may predate it: the
  // operation's own answer has shown the newer one.
  if (!ScoreService::instance().lastBalanceCurrent()) return;
  // The balance arrives as text and goes through the same clamped parse as the amount box, so the
  // narrowing cast cannot lose digits.
  coinCount = static_cast<int32_t>(CashOperation::amountOf(crd));
  if (totalCoinsLabel) totalCoinsLabel->setString(coinsText(coinCount));
  // A fetch answered after an operation started does not hide what the
  // operation says (waiting, its outcome or its error).
  if (balanceMessageDue) showMessage(statusLabel, "Successfully fetched coins!", false);
}

void LeaderboardScene::answerCoinsUpdate(const ServerAnswer& /*answer*/) {
  // The score service has applied the answer to the record already; the
  // store shows what it did.
  const CashLedger& ledger = ScoreService::instance().cash();
  switch (ScoreService::instance().lastCashOutcome()) {
    // An ignored answer leaves the screen as it is, including the message of an operation still
    // waiting.
    case CashLedger::Outcome::Ignored: return;
    case CashLedger::Outcome::Settled:
      // The balance is optional; without one the count shown so far is kept.
      if (ledger.balance()) coinCount = *ledger.balance();
      if (!silent)
        showMessage(statusLabel,
                    ledger.lastKind() == CashOperation::kCashOut ? "Coins chashedout successfully!"
                                                                 : "Coins cashedin successfully!",
                    false);
      break;
    case CashLedger::Outcome::Refused:
      if (!silent) showMessage(statusLabel, "Error! while updating coins", true);
      break;
    // No refusal was given here, so the message speaks of the connection and not of a failed
    // update.
    case CashLedger::Outcome::Unknown:
      if (!silent) showMessage(statusLabel, "Error! unable to connect", true);
      break;
  }
  // Runs for a silent screen too: just the messages are held back, while buttons, credits and
  // coins still follow the outcome.
  showCashState();
}

void LeaderboardScene::fetchCoinsAfterLogin() {
  // With tag 1 the next press of this button logs out.
  if (loginButton) loginButton->setTag(1);
  getCoins(gameData::getData()->pid);
}

engine::Ptr<engine::Scene> coinStoreScene() {
  // The layout choice travels through this static member, as scene() takes no argument, so it must
  // be set before the call. It keeps the value 1 afterwards.
  LeaderboardScene::UIType = 1;
  return LeaderboardScene::scene();
}
