/*
 * Runs the between-cards game as a cycle of three states driven by the Deal button: ready, two
 * cards dealt, hand decided, then ready again once the table is cleared. All three cards are drawn
 * when a hand starts, and the third stays hidden until the next Deal. Credits live in the shared
 * gameData record, which is changed and saved when the bet is taken and when a win is paid; each
 * change posts "scoreupdate". Card images are created once in init and reused for every hand.
 */
#include "game/bonus/MatakaScene.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "game/bonus/CardDump.h"
#include "game/bonus/CardGameRefusal.h"
#include "game/bonus/CardGameRules.h"
#include "game/bonus/CardGameText.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

namespace {

constexpr const char* kRules =
    "Two cards will be dealt, you bet on third card; if third card face value is between first two cards you win, "
    "on win thrice of bet are paid. Ace has highest rank.";
constexpr const char* kJackpotNote = "Jackpot: 100000 [3 drawn cards are face card]";
// Top of the refusal bubble, within the area where the third card is dealt.
constexpr float kRefusalTop = 720;
const engine::Color4B kBlack(0, 0, 0, 255);
const engine::Color4B kGreen(0, 170, 0, 255);
const engine::Color4B kRed(220, 0, 0, 255);
// The plate the background draws under the jackpot note.
constexpr float kJackpotPlateWidth = 600;
// The result stands between the row of the first two cards and the third:
// at three times the caption size it would cover the third card.
constexpr float kResultFactor = 2;
// The plate under the credits, bet and win: a long number grows the text
// inwards rather than off the plate.
constexpr float kPlateLeft = 50;
constexpr float kPlateRight = 750;
// Preferred centres of the credits and bet labels; updateControl moves a label off its centre when
// its text grows too wide.
constexpr float kCreditsX = 180;
constexpr float kBetX = 150;
constexpr float kResultRise = 80;
constexpr float kPulseSeconds = 1.2f;
constexpr float kPulseScale = 0.7f;

}  // namespace

// If the screen cannot be created, the scene is still returned, but without it.
engine::Ptr<engine::Scene> MatakaScene::scene() {
  auto scene = engine::Scene::create();
  if (auto screen = engine::createNode<MatakaScene>()) scene->addChild(screen);
  return scene;
}

float MatakaScene::textSize(float factor) const { return captionUnit(visibleSize.width) * factor; }

// The size is cut to a whole number, so 41.4 becomes 41.
engine::Label* MatakaScene::addBlackLabel(float x, float y, const std::string& text, float size) {
  engine::Label* label = addLabel(x, y, text, std::trunc(size));
  label->setTextColor(kBlack);
  return label;
}

bool MatakaScene::init() {
  if (!initBase()) return false;
  // Set once per visit: clearing the table does not restore it.
  handsLeft = bonus::kBetweenCardsHandsPerVisit;
  const int w = screenWidth;
  const int h = screenHeight;
  addGraphics(0, 0, imageName("%sbgmataka.jpg", kFolder));
  deck_ = bonus::makeDeck();
  // Always the first back design.
  cardBack_ = imageName("%scardback1.png", kFolder);

  auto rules = engine::Label::createWithTTF(kRules, fontName, textSize(0.9f),
                                            engine::Size(static_cast<float>(w - 120), 200),
                                            engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
  rules->setTextColor(kBlack);
  // Centred on the background's rules plate.
  addLabel(static_cast<float>(w / 2), 100, rules.get());
  engine::Label* note = addBlackLabel(static_cast<float>(w / 2), 260, kJackpotNote, textSize(1));
  const float noteWidth = note->getContentSize().width;
  // Shrinks the note only when it is too wide: a width of 750 gives a scale of 0.8.
  if (noteWidth > kJackpotPlateWidth) note->setScale(kJackpotPlateWidth / noteWidth);
  messageLabel_ = addBlackLabel(static_cast<float>(w / 2), static_cast<float>(h / 2 - 60), "Tap Bet to bet credits",
                                textSize(1));

  cards_[0] = addGraphics(static_cast<float>(w / 3 - 100), 330, cardBack_);
  cards_[1] = addGraphics(static_cast<float>(2 * w / 3), 330, cardBack_);
  cards_[2] = addGraphics(static_cast<float>(w / 2 - 50), 610, cardBack_);
  pile_ = addGraphics(static_cast<float>(w - 160), 630, cardBack_);
  // Read back from the placed images, because dealCard moves them to the pile and needs the spot
  // to slide back to.
  for (int i = 0; i < 3; ++i) places_[i] = cards_[i]->getPosition();

  creditsLabel_ = addBlackLabel(kCreditsX, 890, "Credits: 100", textSize(1));
  resultLabel_ = addLabel(static_cast<float>(w / 2), static_cast<float>(h / 2) - kResultRise, "",
                          std::trunc(textSize(kResultFactor)));
  resultLabel_->setTextColor(kGreen);
  // Runs for the whole visit; with an empty string there is simply nothing to see.
  resultLabel_->runAction(engine::RepeatForever::create(engine::Sequence::create(
      engine::ScaleTo::create(kPulseSeconds, kPulseScale), engine::ScaleTo::create(kPulseSeconds, 1.0f))));
  betLabel_ = addBlackLabel(kBetX, 955, "Bet: 0", textSize(1));
  winLabel_ = addBlackLabel(static_cast<float>(w - 227), 950, "0", textSize(1));

  engine::MenuItemImage* betButton = addButton(100, 1010, imageName("%sbet1.png", kFolder),
                                               imageName("%sbet1pressed.png", kFolder), nullptr,
                                               &MatakaScene::betCallback);
  betButton->setScale(1.25f);
  dealButton_ = addButton(static_cast<float>(w - 265), 1000, imageName("%sdeal.png", kFolder),
                          imageName("%sdealpressed.png", kFolder), nullptr, &MatakaScene::dealCallback);
  dealButton_->setMainAction(true);

  state = kReady;
  bet = bonus::kBetweenCardsOpeningBet;
  win = 0;
  for (auto* image : cards_) image->setVisible(false);
  // Replaces the placeholder label texts with the record's credits and the opening bet.
  updateControl();
  addGraphics(0, static_cast<float>(h - 120), "banner.png");
  return true;
}

void MatakaScene::updateControl() {
  const auto show = [this](engine::Label* label, float centreX, const std::string& text) {
    label->setString(text);
    // Half the width as drawn, so scaling counts too. A credits text 300 wide has a half of 150:
    // its centre moves from 180 to 200 and its left edge sits at 50. If the text is wider than the
    // plate, the outer max wins and the left edge stays put.
    const float half = label->getContentSize().width * label->getScaleX() / 2;
    const float x = std::max(kPlateLeft + half, std::min(centreX, kPlateRight - half));
    label->setPositionX(labelPosition(x, 0).x);
  };
  show(creditsLabel_, kCreditsX, bonus::formatText("Credits: %.00f", gameData::getData()->score));
  show(betLabel_, kBetX, bonus::formatText("Bet: %d", bet));
  show(winLabel_, static_cast<float>(screenWidth - 227), bonus::formatText("Win: %d", win));
}

bool MatakaScene::creditsCoverBet() {
  if (bonus::creditsCover(gameData::getData()->score, bet)) return true;
  // Over the third card's place, clear of the message and result above it.
  showCreditsRefusal(*this, static_cast<float>(screenWidth / 2), kRefusalTop);
  return false;
}

void MatakaScene::betCallback(engine::Ref* /*sender*/) {
  // This tests the bet before it is raised, so the new bet may exceed the credits; startHand tests
  // again before charging.
  if (!creditsCoverBet()) return;
  if (state == kReady) {
    bet = bonus::nextBetweenCardsBet(bet);
    updateControl();
  }
  messageLabel_->setString("Deal Cards");
}

void MatakaScene::dealCallback(engine::Ref* /*sender*/) {
  // With no hands left, Deal leaves the screen instead of clearing the table. The two-card state
  // is exempt, because the last hand has already been counted and paid for and must still be
  // decided.
  if (handsLeft <= 0 && state != kTwoCards) {
    leave();
    return;
  }
  switch (state) {
    case kReady: startHand(); break;
    case kTwoCards: decideHand(); break;
    default: clearTable(); break;
  }
}

void MatakaScene::dealCard(engine::Sprite* image, const engine::Vec2& place, int deckIndex) {
  image->setTexture(deck_[static_cast<size_t>(deckIndex)].imageName(kFolder));
  // A move still running from an earlier deal would pull the card away from the pile.
  image->stopAllActions();
  image->setPosition(pile_->getPosition());
  image->setVisible(true);
  image->runAction(engine::MoveTo::create(kDealSeconds, place));
}

void MatakaScene::holdDealWhileCardsMove() {
  dealButton_->setEnabled(false);
  // Lasts as long as the slide in dealCard, so the button returns when the cards arrive.
  scheduleOnce([this](float) { dealButton_->setEnabled(true); }, kDealSeconds, "cardsdealt");
}

void MatakaScene::startHand() {
  // Checked before anything changes: a refusal uses up no hand and takes no credits.
  if (!creditsCoverBet()) return;
  --handsLeft;
  // Fixes the third card too, so nothing done between the two taps can alter the outcome.
  drawn = bonus::dealBetweenCards();
  jackpot = false;
  dealCard(cards_[0], places_[0], drawn.first);
  dealCard(cards_[1], places_[1], drawn.second);
  holdDealWhileCardsMove();
  state = kTwoCards;
  gameData* data = gameData::getData();
  // The bet is gone from here on; leaving before the third card does not return it.
  data->score -= bet;
  data->save();
  updateControl();
  engine::NotificationCenter::instance().post("scoreupdate");
  messageLabel_->setString("Deal Cards");
}

void MatakaScene::decideHand() {
  messageLabel_->setString("");
  state = kDecided;
  dealCard(cards_[2], places_[2], drawn.third);
  holdDealWhileCardsMove();
  const bonus::BetweenCardsResult result = bonus::betweenCardsResult(drawn, bet);
  jackpot = result.jackpot;
  // win is 0 here, reset by init or clearTable, so it becomes this hand's payout.
  win += result.win;
  if (!result.between) {
    resultLabel_->setTextColor(kRed);
    resultLabel_->setString("Try again!");
  }
  // Tested apart from result.between, so any payout replaces "Try again!" with the green text. The
  // bet was taken earlier, so the whole win is added: a bet of 100 paid three times adds 300, a
  // net gain of 200.
  if (win >= 1) {
    gameData* data = gameData::getData();
    data->score += win;
    data->save();
    updateControl();
    engine::NotificationCenter::instance().post("scoreupdate");
    resultLabel_->setTextColor(kGreen);
    resultLabel_->setString("You Win");
  }
}

// Reached from a decided hand only. Hiding the cards also makes inspect report them as absent.
void MatakaScene::clearTable() {
  for (auto* image : cards_) {
    image->stopAllActions();
    image->setVisible(false);
  }
  resultLabel_->setString("");
  state = kReady;
  // A raised bet does not carry over to the next hand.
  bet = bonus::kBetweenCardsOpeningBet;
  win = 0;
  jackpot = false;
  updateControl();
  messageLabel_->setString("Tap Bet to increase bet amount");
}

void MatakaScene::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
  if (key == engine::KeyCode::Back) backClicked();
}

void MatakaScene::backClicked() {
  if (dialogOpen) return;
  leave();
}

void MatakaScene::leave() {
  // Two presses in one frame must not pop the screen below as well.
  if (leaving_) return;
  leaving_ = true;
  // Lets observers refresh their credits before this screen is popped.
  engine::NotificationCenter::instance().post("scoreupdate");
  setKeyboardEnabled(false);
  engine::Director::getInstance()->popScene();
}

void MatakaScene::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("bet");
  out.Int(bet);
  out.Key("state");
  out.Int(state);
  out.Key("handsLeft");
  out.Int(handsLeft);
  out.Key("cards");
  out.StartArray();
  // Deck positions in the same order as cards_. The visibility test below keeps the third card out
  // of the output until it is dealt, although it is already drawn.
  const int dealt[3] = {drawn.first, drawn.second, drawn.third};
  for (int i = 0; i < 3; ++i)
    bonus::writeCard(out, cards_[i]->isVisible() ? &deck_[static_cast<size_t>(dealt[i])] : nullptr);
  out.EndArray();
  out.Key("lastWin");
  out.Int(win);
  out.Key("result");
  // An empty label means no hand has been decided since the table was last cleared, and is written
  // as null.
  if (resultLabel_->getString().empty())
    out.Null();
  else
    out.String(resultLabel_->getString().c_str());
  out.Key("jackpot");
  out.Bool(jackpot);
  out.Key("message");
  out.String(messageLabel_->getString().c_str());
}
