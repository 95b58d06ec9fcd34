/*
 * Runs the wheel screen, where a spin's result is drawn, booked and saved at once and the
 * animation only reveals it. spinCallback keeps the result in result_, sets turning and starts the
 * turn, whose last step calls spinDone to update the button and the win display. While turning is
 * set, new spins and closing are refused. The spins left and the score live in the shared player
 * record; stars and unpaid credits live in visit, which init clears.
 */
#include "game/bonus/FortuneWheelScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/action/Actions.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/runtime/Director.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

namespace {

const engine::Color4B kBlack(0, 0, 0, 255);
// Lets pulseWin stop the running pulse by tag, without touching other actions of the label.
constexpr int kPulseTag = 0x57EE1;
// The turn slows to a stop, as a wheel left to itself does.
constexpr float kTurnEaseRate = 2.5f;

// Indexed by segment, so the names keep the order of bonus::kWheelTable; a change to one needs the
// same change in the other.
const char* const kPrizeNames[bonus::kWheelSegments] = {"SPIN AGAIN", "300",  "700",          "100", "900", "20",
                                                        "1200",       "400",  "JACKPOT STAR", "600", "200", "800",
                                                        "50",         "1000", "250",          "500"};

}  // namespace

engine::Ptr<FortuneWheelScene> FortuneWheelScene::create() { return engine::createNode<FortuneWheelScene>(); }

float FortuneWheelScene::textSize(float factor) const { return std::trunc(captionUnit(visibleSize.width) * factor); }

engine::Label* FortuneWheelScene::addBlackLabel(float x, float y, const std::string& text, float factor) {
  engine::Label* label = addLabel(x, y, text, textSize(factor));
  label->setTextColor(kBlack);
  return label;
}

bool FortuneWheelScene::init() {
  if (!initBase()) return false;
  imageFolder = kFolder;
  // Opening the wheel grants one spin: a stored 0 becomes 1, and a stored -5 is first raised to 0
  // and then becomes 1.
  gameData& record = *gameData::getData();
  // A damaged store may hold any count: below zero is none, and the top of
  // the range stays where it is.
  record.wheelspin = std::max(record.wheelspin, 0);
  // Saved with the next spin.
  if (record.wheelspin < std::numeric_limits<int32_t>::max()) record.wheelspin += 1;
  // Stars and waiting credits do not carry over from an earlier visit.
  visit = {};
  turning = false;
  spinAgainLook = false;

  const float cx = static_cast<float>(screenWidth / 2);
  const float cy = static_cast<float>(screenHeight / 2);
  // The wheel covers the machine: the machine's backdrop, dimmed, keeps the
  // panel from floating in black and draws beneath everything else.
  addGraphics(0, 0, kBackdrop)->setColor(kBackdropTint);
  addGraphics(cx - 343, cy - 261, image("%sbgwof.png"));
  addGraphics(cx - 286, cy - 309, image("%sbgwofstrip.png"));
  addBlackLabel(cx, cy - 269, "Wheel Of Fortune", 1);
  addButton(cx + 306, cy - 261, image("%sclosewof.png"), nullptr, nullptr, &FortuneWheelScene::closeCallback);
  spinButton = addButton(cx + 113, cy + 181, image("%snew-spin-nor.png"), image("%snew-spin-focus.png"),
                         image("%snew-spin-disable.png"), &FortuneWheelScene::spinCallback);
  spinButton->setMainAction(true);
  addGraphics(cx + 201, cy + 152, image("%snospins.png"));
  spinsLabel = addLabel(cx + 223, cy + 171, "", textSize(0.6f));
  // Writes into spinsLabel, so it can run only once that label exists.
  showSpinsLeft();
  addBlackLabel(cx + 195, cy - 175, "Jackpot", 1);
  for (int i = 0; i < 3; ++i) addGraphics(cx + 128 + 45.f * static_cast<float>(i), cy - 135, image("%sstarwof1.png"));
  addGraphics(cx + 100, cy - 75, image("%sboxwof.png"));
  winLabel = addLabel(cx + 195, cy - 46, "0", textSize(0.7f));
  // The jackpot table: three, two and one stars with what they come to.
  const char* const amounts[3] = {"6000", "3000", "1500"};
  // The amounts are running totals of what applyWheelSegment adds per star: 1500, then 1500 more
  // for 3000, then 3000 more for 6000.
  for (int row = 0; row < 3; ++row) {
    const float y = cy - 5 + 50.f * static_cast<float>(row);
    for (int star = 0; star < 3 - row; ++star)
      addGraphics(cx + 70 + 45.f * static_cast<float>(star), y, image("%sstarwof.png"));
    addBlackLabel(cx + 263, y + 21, amounts[row], 0.7f);
  }
  addGraphics(100, cy - 213, image("%swheel-back.png"));
  // Added after its backing and before the pointer, so that the pointer stays visible over the
  // turning wheel.
  wheel = addGraphics(51, cy - 153, image("%swheelfortune.png"));
  addGraphics(212, cy - 198, image("%spoint.png"));
  return true;
}

void FortuneWheelScene::showSpinsLeft() { spinsLabel->setString(std::to_string(gameData::getData()->wheelspin)); }

void FortuneWheelScene::spinCallback(engine::Ref* /*sender*/) {
  if (turning) return;
  segment = bonus::drawWheelSegment();
  gameData& record = *gameData::getData();
  // A spin granted by spin again or a star while none are left costs nothing.
  if (record.wheelspin >= 1) {
    record.wheelspin -= 1;
    showSpinsLeft();
  }
  // The prize is settled with the spin that wins it, in one save: the turn
  // only shows it, so leaving while the wheel turns loses neither.
  result_ = bonus::applyWheelSegment(visit, segment);
  // paid is 0 when nothing is due yet, as for a first star, whose 1500 credits wait in visit; the
  // save then records just the spin count.
  record.score += result_.paid;
  record.save();
  // Stays disabled until spinDone decides whether another spin is allowed.
  spinButton->setEnabled(false);
  turning = true;
  wheel->stopAllActions();
  // wheelTurnDegrees counts from the unturned wheel, so the last angle must be cleared first.
  // Otherwise it would add to the new turn and the wheel would stop at a different segment from
  // the one already paid. Segment 1, for example, turns 382 degrees from 0.
  wheel->setRotation(0);
  auto turn = engine::RotateBy::create(kTurnSeconds, static_cast<float>(bonus::wheelTurnDegrees(segment)));
  // The callback comes after the eased turn in the sequence, so spinDone runs once the wheel has
  // come to rest.
  wheel->runAction(engine::Sequence::create(engine::EaseOut::create(turn, kTurnEaseRate),
                                            engine::CallFunc::create([this] { spinDone(); })));
}

// Scales the win label by kPulseScale and then by its inverse, so each round ends at the size it
// began and can repeat without drift. A pulse stopped halfway leaves an in-between size, which is
// why the scale is reset to 1 before the new one starts.
void FortuneWheelScene::pulseWin() {
  winLabel->stopActionByTag(kPulseTag);
  winLabel->setScale(1.0f);
  auto shrink = engine::ScaleBy::create(kPulseSeconds, kPulseScale);
  auto back = engine::ScaleBy::create(kPulseSeconds, 1.0f / kPulseScale);
  auto pulse = engine::RepeatForever::create(engine::Sequence::create(shrink, back));
  pulse->setTag(kPulseTag);
  winLabel->runAction(pulse);
}

// Shows the result that spinCallback has already booked and saved; nothing here changes the score
// or the spins left.
void FortuneWheelScene::spinDone() {
  turning = false;
  const bonus::WheelResult& result = result_;
  // The flag keeps later spin-again results from setting the same three pictures again.
  if (result.spinAgainLook && !spinAgainLook) {
    spinAgainLook = true;
    spinButton->setNormalImage(image("%sspinagain-nor.png"));
    spinButton->setSelectedImage(image("%sspinagain-focus.png"));
    spinButton->setDisabledImage(image("%sspinagain-disable.png"));
  }
  // Must come before the return below: spin again grants a spin but has no win to show, and would
  // otherwise leave the button disabled.
  if (result.extraSpin) spinButton->setEnabled(true);
  if (!result.showWin) return;
  // Posted here and not with the save, so listeners are told of the new score only once the wheel
  // has shown the prize.
  if (result.paid > 0) engine::NotificationCenter::instance().post("scoreupdate");
  winLabel->setString(std::to_string(result.shown));
  // This spin was already taken off the count, so a count of 1 means one more is left.
  if (gameData::getData()->wheelspin >= 1) spinButton->setEnabled(true);
  pulseWin();
}

void FortuneWheelScene::closeCallback(engine::Ref* /*sender*/) {
  // Keeps the close button and the Back key from popping the screen between a spin and its
  // spinDone.
  if (turning) return;
  if (dialogOwner) dialogOwner->dialogOpen = false;
  engine::NotificationCenter::instance().post("scoreupdate");
  engine::Director::getInstance()->popScene();
}

// Back works as the close button does, so a turning wheel refuses it too; an open dialog also
// blocks it.
void FortuneWheelScene::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
  if (key == engine::KeyCode::Back && !dialogOpen) closeCallback(nullptr);
}

// Reads the segment from the wheel's real angle and not from the drawn segment, so the dump
// reports what the picture shows. A wheel at 0 degrees gives segment 0, so "SPIN AGAIN" is
// reported even if no spin has been made. The result is -1 while the wheel turns or when there is
// none.
int FortuneWheelScene::segmentAtRest() const {
  if (turning || !wheel) return -1;
  return bonus::segmentUnderPointer(wheel->getRotation());
}

void FortuneWheelScene::inspect(engine::JsonWriter& out) const {
  GraphicsBase::inspect(out);
  out.Key("wheelspin");
  out.Int(gameData::getData()->wheelspin);
  out.Key("angle");
  out.Double(wheel ? wheel->getRotation() : 0.0);
  out.Key("turning");
  out.Bool(turning);
  out.Key("prize");
  // While the wheel turns, -1 becomes null under "prize" but is written as -1 under "segment".
  const int atRest = segmentAtRest();
  if (atRest >= 0)
    out.String(kPrizeNames[atRest]);
  else
    out.Null();
  out.Key("segment");
  out.Int(atRest);
  out.Key("stars");
  out.Int(visit.stars);
  out.Key("win");
  // init returns before making its controls if initBase fails, so the label, like the wheel and
  // the button, is tested for null.
  out.String(winLabel ? winLabel->getString().c_str() : "");
  out.Key("spinEnabled");
  out.Bool(spinButton && spinButton->isEnabled());
}
