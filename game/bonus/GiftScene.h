#pragma once
// The gift box: at most once every 10800 seconds the slot machine lets a box
// slide onto the screen; a tap opens it on a random prize of credits (paid at
// once), and the next touch sends it away. An overlay of the machine shown as
// a zoomed dialog, not a scene of its own. "giftshown" in the key-value store
// holds the time a gift was last allowed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/MenuItem.h"
#include "game/ui/GraphicsBase.h"

// One prize the box can hold.
class GiftItem : public engine::Ref {
 public:
  GiftItem(int32_t amountValue, std::string imageName) : amount(amountValue), image(std::move(imageName)) {}
  int32_t amount;
  std::string image;
};

class GiftScene : public GraphicsBase {
 public:
  static constexpr const char* kShownKey = "giftshown";
  static constexpr double kEverySeconds = 10800;
  // 1 January 3000 UTC: a stored gift time beyond it (and beyond the clock) is damage.
  static constexpr double kLatestPlausibleTime = 32503680000;

  // True when a gift may be shown now; then the time (whole seconds) is
  // stored as "giftshown", whether or not the gift is opened.
  static bool isTimeToShow();
  // The prize position (0..3) a draw f = random32() mod 20 gives: 15 : 2 : 2 : 1
  // for 500, 2000, 3500 and 2500 credits.
  static int prizeForDraw(uint32_t f);

  // States of the box.
  static constexpr int32_t kSliding = -1;
  static constexpr int32_t kWaiting = 0;
  static constexpr int32_t kOpened = 1;
  static constexpr int32_t kLeaving = 2;

  bool init() override;
  // Builds the box, draws its prize and slides it in.
  GiftScene* getBackGroundLayer();
  void addItem(int32_t amount, const std::string& image);

  void menuCloseCallback(engine::Ref* sender);
  void disapearBox();
  void spriteMoveFinished();

  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

  static constexpr float kSlideSeconds = 0.6f;
  static constexpr float kBobSeconds = 1.5f;

  std::vector<engine::Ptr<GiftItem>> items;
  engine::MenuItemImage* giftBox = nullptr;
  engine::Ptr<GiftItem> chosen;
  engine::Sprite* hand = nullptr;
  engine::Sprite* openBox = nullptr;
  int32_t state = kSliding;
  int32_t boxWidth = 200;
  int32_t boxHeight = 200;
  std::string boxImage = "gift.png";
  std::string openImage = "giftopen.png";
  std::string handImage = "hand.png";

 private:
  void slideBox(float x);
};
