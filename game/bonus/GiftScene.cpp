#include "game/bonus/GiftScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/NotificationCenter.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"
#include "game/ui/gameSound.h"

namespace {

constexpr float kPrizeGrowSeconds = 0.4f;
constexpr float kBubbleGrowSeconds = 0.3f;
constexpr float kSmallScale = 0.2f;
constexpr float kHandRise = 70;
constexpr float kHandDrop = 50;
constexpr float kBubbleRise = 100;

}  // namespace

bool GiftScene::isTimeToShow() {
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  const double now = std::trunc(engine::nowSeconds());
  double last = store.getDouble(kShownKey, 0);
  // A damaged value counts as never shown rather than blocking gifts for good.
  // So does a time past any date a clock shows (1e300 would block them for
  // ever); a clock merely set back keeps the stored time.
  if (!std::isfinite(last) || last > std::max(now, kLatestPlausibleTime)) last = 0;
  if (last != 0 && last + kEverySeconds > now) return false;
  // Unrecorded, the next evaluation would offer another: no gift without its time.
  if (!store.setDouble(kShownKey, now)) {
    engine::logf(engine::LogLevel::Error, "gift", "could not record the gift's time; no gift shown");
    return false;
  }
  return true;
}

int GiftScene::prizeForDraw(uint32_t f) {
  switch (f % 20) {
    case 19: return 3;
    case 13:
    case 14: return 2;
    case 10:
    case 11: return 1;
    default: return 0;
  }
}

bool GiftScene::init() { return initBase(); }

void GiftScene::addItem(int32_t amount, const std::string& image) {
  items.push_back(engine::make<GiftItem>(amount, image));
}

GiftScene* GiftScene::getBackGroundLayer() {
  initBase();
  setTouchEnabled(true);
  setSwallowsTouches(true);
  state = kSliding;
  boxWidth = boxHeight = 200;
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);

  items.clear();
  addItem(500, "coin11.png");
  addItem(2000, "gold.png");
  addItem(3500, "gems.png");
  addItem(2500, "doller.png");
  chosen = items[static_cast<size_t>(prizeForDraw(engine::random32() % 20))];

  openBox = addGraphics(w / 2 - 100, h / 2 - 100, openImage);
  openBox->setVisible(false);
  giftBox = addButton(-200, h / 2 - 100, boxImage, boxImage, boxImage, &GiftScene::menuCloseCallback);
  giftBox->setMainAction(true);
  slideBox(w / 2);
  engine::NotificationCenter::instance().addObserver(
      this, [this](engine::Ref* object) { menuCloseCallback(object); }, "giftopen");
  return this;
}

void GiftScene::slideBox(float x) {
  const engine::Vec2 to(x, giftBox->getPosition().y);
  giftBox->runAction(engine::Sequence::create(engine::MoveTo::create(kSlideSeconds, to),
                                              engine::CallFunc::create([this] { spriteMoveFinished(); })));
}

void GiftScene::spriteMoveFinished() {
  if (state != kSliding) {
    // Gone on the next step, after the box's own move has finished.
    runAction(engine::RemoveSelf::create());
    return;
  }
  state = kWaiting;
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);
  hand = addGraphics(w / 2, h / 2 - 100 - 138 - 93, handImage);
  const engine::Vec2 start = hand->getPosition();
  hand->runAction(engine::RepeatForever::create(
      engine::Sequence::create(engine::MoveTo::create(kBobSeconds, start + engine::Vec2(0, kHandRise)),
                               engine::MoveTo::create(kBobSeconds, start - engine::Vec2(0, kHandDrop)))));
}

void GiftScene::menuCloseCallback(engine::Ref* /*sender*/) {
  if (state == kOpened) {
    disapearBox();
    return;
  }
  if (state != kWaiting) return;
  gameSound::playEffect("menu");
  if (hand) {
    hand->stopAllActions();
    hand->setVisible(false);
  }
  state = kOpened;
  openBox->setPosition(giftBox->getPosition());
  openBox->setVisible(true);
  giftBox->setNormalImage(chosen->image);
  giftBox->setSelectedImage(chosen->image);
  giftBox->setScale(kSmallScale);
  giftBox->runAction(engine::ScaleTo::create(kPrizeGrowSeconds, 1.0f));
  const float unit = captionUnit(visibleSize.width);
  engine::Label* bubble = showMessageBubble(static_cast<float>(screenWidth / 2), static_cast<float>(screenHeight / 2),
                                            "+" + std::to_string(chosen->amount), 3 * unit, kBubbleRise);
  bubble->setScale(kSmallScale);
  bubble->runAction(engine::ScaleTo::create(kBubbleGrowSeconds, 1.0f));

  gameData& record = *gameData::getData();
  record.score += chosen->amount;
  // The gift's time is already stored: its prize is stored as surely.
  record.save();
  if (GraphicsBase::scoreCallBack) GraphicsBase::scoreCallBack->notificationScore(3, wholeText(record.score));
}

void GiftScene::disapearBox() {
  if (state != kOpened) return;
  engine::NotificationCenter::instance().removeAllObservers(this);
  if (dialogOwner) dialogOwner->dialogOpen = false;
  openBox->setVisible(false);
  state = kLeaving;
  slideBox(static_cast<float>(screenWidth) + 200);
}

bool GiftScene::onTouchBegan(engine::Touch* /*touch*/, engine::Event* /*event*/) {
  // Nothing beneath reacts to a touch while the box is on show, nor to the
  // touch that sends it away.
  const bool onShow = state != kLeaving;
  disapearBox();
  return onShow;
}
