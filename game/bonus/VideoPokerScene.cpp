/*
 * Runs the video poker screen, where the Deal button drives both halves of a hand and phase tells
 * them apart. The first press charges the bet and picks five cards; the second replaces the cards
 * not held, pays and saves the hand. After either press flipCard turns the hidden cards up one per
 * timer tick and hands over to finishReveal, which opens the choice of holds or presents the
 * result. The holders_ array is the state these steps share: a card's deck index, hold and face
 * flags and button. Money is settled from the deck indices before the reveal, so the animation can
 * be cut short without changing what was paid.
 */
#include "game/bonus/VideoPokerScene.h"

#include <cmath>
#include <cstdlib>

#include "engine/action/Actions.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "game/bonus/CardDraws.h"
#include "game/bonus/CardDump.h"
#include "game/bonus/CardGameRefusal.h"
#include "game/bonus/CardGameRules.h"
#include "game/bonus/CardGameText.h"
#include "game/bonus/VideoHelpScene.h"
#include "game/host/JavaInvoke.h"
#include "game/slot/MachineScreens.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"
#include "game/ui/gameSound.h"

// Shared by all instances; the value here stands until init() replaces it with the one from the
// player record.
int32_t VideoPokerScene::gameType = bonus::kAnyPair;

namespace {

// Must agree with the five-element arrays in the header and with the button tags 1 to 5.
constexpr int kCards = 5;
constexpr int kCardBackDesigns = 4;
constexpr float kCardTop = 290;
constexpr float kHoldTop = 546;
constexpr float kCardPitch = 140;
const engine::Color4B kOrange(255, 170, 0, 255);
const engine::Color4B kGreen(0, 170, 0, 255);
constexpr float kRefusalTop = 505;
// A number keeps this margin to each side of its display plate.
constexpr float kDisplayMargin = 18;

// Turns a button's tag back into an array index: tag 3 gives 2. A sender that is no node, or a tag
// outside 1 to 5, gives -1, which callers must check before indexing.
int positionOf(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  const int position = node ? node->getTag() - 1 : -1;
  return position >= 0 && position < kCards ? position : -1;
}

}  // namespace

engine::Ptr<engine::Scene> VideoPokerScene::scene() {
  auto scene = engine::Scene::create();
  if (auto screen = engine::createNode<VideoPokerScene>()) scene->addChild(screen);
  return scene;
}

// Covers a screen destroyed without backClicked(). After backClicked() this second call changes
// nothing, since the role is already handed back.
VideoPokerScene::~VideoPokerScene() { restoreScoreListener(); }

std::string VideoPokerScene::getHandString(int status) { return std::string(bonus::handName(status)); }

std::string VideoPokerScene::image(const char* pattern) const { return imageName(pattern, kFolder); }

float VideoPokerScene::textSize(float factor) const { return captionUnit(visibleSize.width) * factor; }

bool VideoPokerScene::init() {
  if (!initBase()) return false;
  gameData* data = gameData::getData();
  // Each visit starts at the lowest bet; the bet is not kept in the record.
  bet = bonus::kVideoPokerBetStep;
  gameType = data->gametype + 1;
  phase = kBetweenHands;
  initDeck();
  // A stored design without a picture falls back to the first back.
  const int design = data->card >= 0 && data->card < kCardBackDesigns ? data->card + 1 : 1;
  // Stored designs count from 0 and the pictures from 1, so a stored 2 selects cardback3.png.
  cardBack_ = imageName(("%scardback" + std::to_string(design) + ".png").c_str(), kFolder);

  // The earlier listener must be retained before the global is overwritten; the other way round
  // this screen would retain itself and never be released.
  previousScoreListener_ = engine::Ptr<GraphicsBase>(scoreCallBack);
  scoreCallBack = this;

  // Creates the holders and labels. setBackCard() dereferences each holder, so it has to come
  // after.
  initGame1();
  setBackCard();
  addGraphics(0, static_cast<float>(screenHeight - 120), "banner.png");

  javaInvoke::updateTopScore(wholeText(data->score), 0);
  auto& center = engine::NotificationCenter::instance();
  // The handlers capture this, so backClicked() removes them before the screen goes away.
  center.addObserver(
      this, [this](engine::Ref* object) { rankUpdate(object); }, "rankupdate");
  center.addObserver(
      this, [](engine::Ref*) {}, "achievement");
  return true;
}

void VideoPokerScene::initDeck() { deck_ = bonus::makeDeck(); }

void VideoPokerScene::initGame1() {
  const int w = screenWidth;
  // Centres a 690 wide row with whole-number division. For a screen width of 800 it gives 55, so
  // the cards start at 50, 190, 330, 470 and 610.
  const float cardsLeft = static_cast<float>((w - 690) / 2);
  addGraphics(0, 0, image("%sgamebg.png"));
  addGraphics(0, 0, image("%sbanner.png"));
  addGraphics(80, 69, image("%svideopokertext.png"));
  addGraphics(0, 170, image("%sscreen.png"));

  for (int i = 0; i < kCards; ++i) {
    // Only a starting picture: setBackCard() covers it before init() returns.
    const std::string face = image("%sc411.png");
    engine::MenuItemImage* button = addButton(cardsLeft - 5 + kCardPitch * static_cast<float>(i), kCardTop, face, face,
                                              face, &VideoPokerScene::cardTapCallback);
    button->setTag(i + 1);
    auto holder = engine::make<cardDetails>();
    holder->cardButton = engine::Ptr<engine::MenuItemImage>(button);
    holders_[static_cast<size_t>(i)] = holder;
    // Remembers the resting place before the button is raised below. shiftCardUp() works from this
    // value, so reading it after the raise would put both places 50 too high.
    loweredPosition_[static_cast<size_t>(i)] = button->getPosition();
    // Between hands the cards stand raised.
    button->setPosition(button->getPosition() + engine::Vec2(0, kShift));
  }
  addGraphics(0, 170, image("%sscreenshine.png"));

  for (int i = 0; i < kCards; ++i) {
    engine::MenuItemImage* hold = addButton(cardsLeft + 22 + kCardPitch * static_cast<float>(i), kHoldTop,
                                            image("%sunlock.png"), image("%sunlock.png"), image("%sunlockdisable.png"),
                                            &VideoPokerScene::lockCallback);
    hold->setTag(i + 1);
    hold->setVisible(false);
    // A plain pointer, unlike the card buttons, which their holders retain. The hold buttons must
    // stay children of the screen for as long as it uses them.
    holdButtons_[static_cast<size_t>(i)] = hold;
  }

  auto result = engine::Label::createWithTTF("", fontName, textSize(1));
  result->setTextColor(kOrange);
  result->setVisible(false);
  addLabel(140, 583, result.get());
  // The local Ptr ends with this function, so the member relies on the label staying attached to
  // the screen.
  resultLabel_ = result.get();

  // The fixed, right-aligned box makes hand names of different lengths end at the same edge.
  auto hand = engine::Label::createWithTTF("", fontName, textSize(1), engine::Size(310, 50),
                                           engine::TextHAlignment::RIGHT, engine::TextVAlignment::CENTER);
  hand->setTextColor(kOrange);
  hand->setVisible(false);
  addLabel(static_cast<float>(w - (w - 690) / 2 - 150), 583, hand.get());
  handLabel_ = hand.get();

  addGraphics(0, 606, image("%sbottompanel.png"));
  auto rankCaption = engine::Label::createWithTTF("MY RANK", fontName, textSize(1));
  rankCaption->setTextColor(kGreen);
  addLabel(130, 680, rankCaption.get());
  // This text stays until rankUpdate() or notificationScore() brings a rank that is not empty.
  auto rank = engine::Label::createWithTTF("[SUBMIT SCORE]", fontName, textSize(1.1f), engine::Size(450, 50),
                                           engine::TextHAlignment::RIGHT, engine::TextVAlignment::CENTER);
  rank->setTextColor(kGreen);
  addLabel(static_cast<float>(w - 350), 680, rank.get());
  rankLabel_ = rank.get();

  const float captionSize = std::trunc(textSize(0.75f));
  const float digitSize = std::trunc(textSize(1.4f));
  addLabel(110, 783, "GAMES", captionSize);
  addGraphics(180, 720, image("%sgamedisplay.png"));
  gamesLabel_ = addBMDigitLabel(298, 783, wholeText(gameData::getData()->games), digitSize);

  addButton(427, 748, image("%sstar41.png"), nullptr, nullptr, &VideoPokerScene::leaderCallback);
  addButton(512, 748, image("%ssetting41.png"), nullptr, nullptr, &VideoPokerScene::settingsCallback);
  addButton(597, 748, image("%shelp41.png"), nullptr, nullptr, &VideoPokerScene::helpCallback);
  addButton(682, 748, image("%schat41.png"), nullptr, nullptr, &VideoPokerScene::supportCallback);

  // Four buttons, 176 apart, in a centred row. For a width of 800 the division drops the half and
  // gives 24, so they start at 24, 200, 376 and 552.
  const float buttonsLeft = static_cast<float>((w - 751) / 2);
  cashOutButton_ = addButton(buttonsLeft, 1023, image("%scashout1.png"), image("%scashout1press.png"),
                             image("%scashout1disabled.png"), &VideoPokerScene::cashOutCallback);
  betButton_ = addButton(buttonsLeft + 176, 1023, image("%sbet1.png"), image("%sbet1pressed.png"),
                         image("%sbet1disabled.png"), &VideoPokerScene::betCallback);
  betMaxButton_ = addButton(buttonsLeft + 352, 1023, image("%sbetmax.png"), image("%sbetmaxpressed.png"),
                            image("%sbetmaxdisabled.png"), &VideoPokerScene::betMaxCallback);
  dealButton_ = addButton(buttonsLeft + 528, 997, image("%sdeal.png"), image("%sdealpressed.png"),
                          image("%sdealdisabled.png"), &VideoPokerScene::dealCallback);
  dealButton_->setMainAction(true);

  const float displaysLeft = static_cast<float>((w - 734) / 2);
  addGraphics(displaysLeft, 851, image("%spaiddisplay.png"));
  addGraphics(displaysLeft + 239, 851, image("%sbetdisplay.png"));
  addGraphics(displaysLeft + 421, 851, image("%screditdisplay.png"));
  paidLabel_ = addBMDigitLabel(displaysLeft + 127, 911, "0", digitSize);
  betLabel_ = addBMDigitLabel(displaysLeft + 337, 911, std::to_string(bet), digitSize);
  creditsLabel_ = addBMDigitLabel(displaysLeft + 577, 911, wholeText(gameData::getData()->score), digitSize);
  // Records the scale each label has now as its full size, and the plate width less a margin on
  // both sides as its limit: a plate of 236 leaves 236 - 36 = 200 for the number.
  const auto display = [this](engine::LabelBMFont* label, float plateWidth) {
    digitDisplays_.push_back({label, label->getScaleX(), plateWidth - 2 * kDisplayMargin});
  };
  display(gamesLabel_, 236);
  display(paidLabel_, 230);
  display(betLabel_, 176);
  display(creditsLabel_, 312);
  // Starts the per-frame update() that applies these limits.
  scheduleUpdate();
  addLabel(displaysLeft + 127, 981, "WIN PAID", captionSize);
  addLabel(displaysLeft + 337, 981, "BET", captionSize);
  addLabel(displaysLeft + 577, 981, "CREDITS", captionSize);
}

// --- the hand -------------------------------------------------------------------

void VideoPokerScene::setBackCard() {
  // Held cards keep their face, so a draw turns down just the cards being replaced. A deal clears
  // the hold flags beforehand and therefore turns down all five.
  for (const auto& holder : holders_) {
    if (holder->held) continue;
    holder->cardButton->setNormalImage(cardBack_);
    holder->cardButton->setSelectedImage(cardBack_);
    holder->cardButton->setDisabledImage(cardBack_);
    // This flag is what makes flipCard() pick the card up again.
    holder->faceShown = false;
  }
}

void VideoPokerScene::dealCallback(engine::Ref* /*sender*/) { dealCards(); }

void VideoPokerScene::dealCards() {
  gameData* data = gameData::getData();
  if (phase == kBetweenHands) {
    // A hand the credits cannot pay for is refused, so they never go below zero.
    if (!bonus::creditsCover(data->score, bet)) {
      // In the empty band of the card screen, below the cards.
      showCreditsRefusal(*this, static_cast<float>(screenWidth / 2), kRefusalTop);
      return;
    }
    // Changed before the reveal, so a tap on a card already counts as a hold while the deal is
    // still being turned up.
    phase = kChoosingHolds;
    resultLabel_->setVisible(false);
    handLabel_->setVisible(false);
    resultShown = false;
    lastWin = 0;
    paidLabel_->setString("0");
    // Must precede setBackCard() below, which skips held cards; an old hold would leave last
    // hand's face showing.
    for (const auto& holder : holders_) holder->held = false;
    data->score -= bet;
    // Kept at once, as the hand it pays for will be when drawn.
    data->save();
    showCredits();
    engine::NotificationCenter::instance().post("scoreupdate");
    for (int i = 0; i < kCards; ++i) shiftCardUp(i, false);
    selectCards(true);
  } else {
    // Changed before the reveal, so taps can no longer alter the holds once the replacements are
    // chosen.
    phase = kBetweenHands;
    // Not saved here: the save in payDrawnHand() stores the count together with the win.
    data->games += 1;
    gamesLabel_->setString(wholeText(data->games));
    // The replacements must be in place before payment, which classifies the hand by its deck
    // indices.
    selectCards(false);
    payDrawnHand();
  }
  setBackCard();
  // Blocks another Deal press, and any change of bet, while cards are being turned up.
  setBottomButtonsEnabled(false);
  for (auto* hold : holdButtons_) hold->setEnabled(false);

  // Checked after setBackCard(), so it stays false only for a draw with all five cards held. With
  // no card to turn, the timer is not needed.
  bool anyHidden = false;
  for (const auto& holder : holders_) anyHidden = anyHidden || !holder->faceShown;
  if (anyHidden) {
    schedule(&VideoPokerScene::flipCard, kFlipSeconds);
    return;
  }
  // Every card held: the result at once.
  setBottomButtonsEnabled(true);
  // No card needs raising on this path, because held cards already stand raised.
  setHoldButtonsShown(false);
  displayWin();
}

// Passes the positions to the card rules as a plain table and copies the resulting deck indices
// back. A deal reports no card as held; a draw passes on the player's holds. Before the first deal
// the indices handed over are -1.
void VideoPokerScene::selectCards(bool deal) {
  bonus::PokerTable table;
  for (size_t p = 0; p < holders_.size(); ++p) {
    table.deckIndex[p] = holders_[p]->deckIndex;
    table.held[p] = !deal && holders_[p]->held;
  }
  bonus::selectCards(table);
  for (size_t p = 0; p < holders_.size(); ++p) holders_[p]->deckIndex = table.deckIndex[p];
}

void VideoPokerScene::flipCard(float /*dt*/) {
  for (const auto& holder : holders_) {
    // Looks at the face flag and not at the hold, so a card tapped while still face down is turned
    // up in its turn.
    if (holder->faceShown) continue;
    const std::string face = deck_[static_cast<size_t>(holder->deckIndex)].imageName(kFolder);
    holder->cardButton->setNormalImage(face);
    holder->cardButton->setSelectedImage(face);
    holder->cardButton->setDisabledImage(face);
    holder->faceShown = true;
    // One card per tick, from left to right. After a deal, five ticks turn the cards and a sixth
    // finds none hidden and ends the reveal.
    return;
  }
  // Stopped before finishing; otherwise the next tick would run finishReveal() again.
  unschedule(&VideoPokerScene::flipCard);
  finishReveal();
}

void VideoPokerScene::finishReveal() {
  if (phase == kChoosingHolds) {
    // Only Deal comes back here. The bet buttons stay disabled until the hand is over, because
    // payDrawnHand() computes the win from the current bet, which must be the one that was
    // charged.
    dealButton_->setEnabled(true);
    setHoldButtonsShown(true);
    // Cards tapped while the deal was being revealed are already held.
    for (int i = 0; i < kCards; ++i) setLocked(i, holders_[static_cast<size_t>(i)]->held);
    for (auto* hold : holdButtons_) hold->setEnabled(true);
    return;
  }
  setHoldButtonsShown(false);
  setBottomButtonsEnabled(true);
  // Held cards are up already; the replaced ones rise to join them, so all five stand raised until
  // the next deal lowers them.
  for (int i = 0; i < kCards; ++i)
    if (!holders_[static_cast<size_t>(i)]->held) shiftCardUp(i, true);
  displayWin();
}

void VideoPokerScene::cardTapCallback(engine::Ref* sender) {
  // Unlike the hold buttons, the cards are not disabled between hands, so the phase has to reject
  // the tap.
  if (phase != kChoosingHolds) return;
  const int position = positionOf(sender);
  if (position < 0) return;
  gameSound::playEffect("hold");
  selectCard(position);
}

void VideoPokerScene::lockCallback(engine::Ref* sender) {
  if (phase != kChoosingHolds) return;
  const int position = positionOf(sender);
  if (position < 0) return;
  gameSound::playEffect("hold");
  selectCard(position);
}

// Both the card and its hold button end here, so the flag, the button picture and the card's
// height change together.
void VideoPokerScene::selectCard(int position) {
  cardDetails& holder = *holders_[static_cast<size_t>(position)];
  holder.held = !holder.held;
  setLocked(position, holder.held);
  shiftCardUp(position, holder.held);
}

// Changes pictures only; the caller keeps the hold flag. The disabled picture is set too, because
// the buttons remain visible but disabled while the draw is turned up.
void VideoPokerScene::setLocked(int position, bool locked) {
  engine::MenuItemImage* hold = holdButtons_[static_cast<size_t>(position)];
  const std::string normal = image(locked ? "%slock.png" : "%sunlock.png");
  hold->setNormalImage(normal);
  hold->setSelectedImage(normal);
  hold->setDisabledImage(image(locked ? "%slockdisable.png" : "%sunlockdisable.png"));
}

void VideoPokerScene::shiftCardUp(int position, bool up) {
  engine::MenuItemImage* button = holders_[static_cast<size_t>(position)]->cardButton.get();
  const engine::Vec2 lowered = loweredPosition_[static_cast<size_t>(position)];
  // Moves to the place rather than by 50, so quick taps never leave a card astray.
  button->stopAllActions();
  button->runAction(engine::MoveTo::create(kShiftSeconds, up ? lowered + engine::Vec2(0, kShift) : lowered));
}

// Works from deck indices, so it can run while the cards are still face down. It needs valid
// indices in all five holders, which selectCards() supplies. The hand's name is set early as well,
// but its label stays hidden until displayWin().
void VideoPokerScene::determineWin() {
  bonus::Hand hand{};
  for (size_t p = 0; p < holders_.size(); ++p) hand[p] = deck_[static_cast<size_t>(holders_[p]->deckIndex)];
  handStatus = bonus::classifyHand(hand, gameType);
  payMultiplier = bonus::payMultiplier(handStatus);
  handLabel_->setString(getHandString(handStatus));
}

void VideoPokerScene::payDrawnHand() {
  determineWin();
  // A high card pays nothing. The amount is kept apart from lastWin, which inspect() reports, so
  // the win is not disclosed before the reveal ends.
  drawnWin_ = handStatus != bonus::HighCard ? bonus::videoPokerWin(handStatus, bet) : 0;
  gameData* data = gameData::getData();
  data->score += drawnWin_;
  data->save();
}

void VideoPokerScene::displayWin() {
  if (handStatus != bonus::HighCard) {
    lastWin = drawnWin_;
    resultLabel_->setString("You Win");
    // The win is already in the score, so nothing is added here; the display only catches up. With
    // 60 credits shown and a win of 80, the number rolls from 60 to the stored 140.
    updateLabelText(creditsLabel_, gameData::getData()->score, 10);
    paidLabel_->setString(std::to_string(lastWin));
    gameSound::playEffect(payMultiplier < 6 ? "bonus" : "coinfall");
    engine::NotificationCenter::instance().post("scoreupdate");
  } else {
    lastWin = 0;
    resultLabel_->setString("Try Again");
  }
  resultLabel_->setVisible(true);
  handLabel_->setVisible(true);
  resultShown = true;
}

// --- bets and the other buttons ---------------------------------------------------

void VideoPokerScene::betCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  // Applies from the next deal, since this button is disabled from the deal until the drawn hand's
  // result is shown.
  bet = bonus::nextVideoPokerBet(bet);
  updateLabelText(betLabel_, bet, 10);
}

void VideoPokerScene::betMaxCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  bet = bonus::kVideoPokerMaxBet;
  updateLabelText(betLabel_, bet, 10);
}

void VideoPokerScene::cashOutCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  // Leaves the credits as they are and just passes them to the host as text.
  javaInvoke::showLeaderBoard(wholeText(gameData::getData()->score), 4);
}

// The leaderboard, support screen and settings dialog are the ones the
// machine opens; a screen not part of the game yet leaves its button a click.
void VideoPokerScene::leaderCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  if (const auto& leaderboard = machineScreens().leaderboard)
    if (auto scene = leaderboard()) engine::Director::getInstance()->pushScene(scene);
}

void VideoPokerScene::supportCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  if (const auto& support = machineScreens().support)
    if (auto scene = support()) engine::Director::getInstance()->pushScene(scene);
}

void VideoPokerScene::settingsCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  if (const auto& settings = machineScreens().settingsDialog) showDialog(settings());
}

void VideoPokerScene::helpCallback(engine::Ref* /*sender*/) {
  gameSound::playEffect("menu");
  showDialog(engine::createNode<VideoHelpScene>());
}

void VideoPokerScene::showDialog(const engine::Ptr<GraphicsBase>& dialog) {
  // Checked before the flag is set: with no dialog to close, nothing would clear dialogOpen again.
  if (!dialog) return;
  dialogOpen = true;
  // Lets the dialog clear dialogOpen on this screen when it closes, as
  // VideoHelpScene::menuCloseCallback does.
  dialog->dialogOwner = this;
  // Halves both sizes to centre the dialog: a 700 wide dialog on an 800 wide screen is placed at
  // 400 - 350 = 50.
  dialog->setPosition(static_cast<float>(screenWidth / 2 - dialog->screenWidth / 2),
                      static_cast<float>(screenHeight / 2 - dialog->screenHeight / 2));
  addChild(dialog, static_cast<int>(getChildrenCount()) + 1);
}

void VideoPokerScene::setBottomButtonsEnabled(bool enabled) {
  for (auto* button : {cashOutButton_, betButton_, betMaxButton_, dealButton_}) button->setEnabled(enabled);
}

void VideoPokerScene::setHoldButtonsShown(bool shown) {
  for (auto* hold : holdButtons_) hold->setVisible(shown);
}

void VideoPokerScene::showCredits() {
  // One frame: it also ends a roll still running on the display.
  updateLabelText(creditsLabel_, gameData::getData()->score, 1);
}

void VideoPokerScene::update(float /*dt*/) {
  for (const DigitDisplay& display : digitDisplays_) {
    const float width = display.label->getContentSize().width;
    // Starts from the recorded scale and not the current one, so a number that gets shorter grows
    // back to full size. With a limit of 200 and a scale of 1, a width of 250 gives 200 / 250 =
    // 0.8. An empty label of width 0 takes the other branch, so there is no division by zero.
    const float scale = width * display.scale > display.maxWidth ? display.maxWidth / width : display.scale;
    display.label->setScale(scale);
  }
}

// --- listeners and leaving --------------------------------------------------------

void VideoPokerScene::rankUpdate(engine::Ref* object) {
  const std::string& rank = notificationText(object);
  // An empty text keeps the rank shown so far.
  if (!rank.empty()) rankLabel_->setString(rank);
}

void VideoPokerScene::notificationScore(int kind, const std::string& value) {
  // Kinds 1 and 2 with an empty text fall through to the check below and are ignored.
  if ((kind == 1 || kind == 2) && !value.empty()) {
    rankLabel_->setString(value);
    return;
  }
  if (kind != 3) return;
  char* end = nullptr;
  const double credits = std::strtod(value.c_str(), &end);
  // Accepts the text as a number only if strtod consumed all of it. "1500" passes, while "1,500"
  // stops at the comma and is shown as it stands, as is an empty text. Just the display changes
  // here, not the record.
  if (end != value.c_str() && *end == '\0')
    updateLabelText(creditsLabel_, credits, 1);
  else
    creditsLabel_->setString(value);
}

void VideoPokerScene::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
  if (key == engine::KeyCode::Back) backClicked();
}

void VideoPokerScene::restoreScoreListener() {
  // Hands the role back only while this screen still has it, so a listener installed later is not
  // overwritten.
  if (scoreCallBack == this) scoreCallBack = previousScoreListener_.get();
  previousScoreListener_.reset();
}

void VideoPokerScene::backClicked() {
  // A repeated Back press must not pop a second scene.
  if (leaving_) return;
  leaving_ = true;
  // Done before the post below, so code reacting to "scoreupdate" finds the earlier listener in
  // place again.
  restoreScoreListener();
  setKeyboardEnabled(false);
  // Leaving during a reveal is possible. A drawn hand is already paid and saved by then; a hand
  // dealt but not drawn forfeits its bet, which was saved as spent at the deal.
  unschedule(&VideoPokerScene::flipCard);
  engine::NotificationCenter::instance().post("scoreupdate");
  engine::NotificationCenter::instance().removeAllObservers(this);
  // Kept last, because popping the scene can release this screen and its members must not be
  // touched afterwards.
  engine::Director::getInstance()->popScene();
}

void VideoPokerScene::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("bet");
  out.Int(bet);
  out.Key("phase");
  out.Int(phase);
  out.Key("games");
  out.Double(gameData::getData()->games);
  out.Key("cards");
  out.StartArray();
  for (const auto& holder : holders_) {
    // A face-down card is written as no card, so the output does not give away cards the player
    // cannot see yet.
    const bool shown = holder->faceShown && holder->deckIndex >= 0;
    bonus::writeCard(out, shown ? &deck_[static_cast<size_t>(holder->deckIndex)] : nullptr);
  }
  out.EndArray();
  out.Key("held");
  out.StartArray();
  for (const auto& holder : holders_) out.Bool(holder->held);
  out.EndArray();
  out.Key("lastWin");
  out.Int(lastWin);
  out.Key("result");
  // The status is known from the moment of the draw, so it is held back until the result is on
  // screen.
  if (resultShown)
    out.String(getHandString(handStatus).c_str());
  else
    out.Null();
  out.Key("rank");
  out.String(rankLabel_->getString().c_str());
}
