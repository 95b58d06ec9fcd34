#pragma once
// The between-cards game: two cards are dealt face up, the bet rides on a
// third, and it is paid three times over when the third card's value lies
// strictly between the first two. A visit allows eight hands; the bet is
// taken and saved when a hand starts, and a win is paid and saved at once.
#include <cstdint>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/MenuItem.h"
#include "game/bonus/Card.h"
#include "game/bonus/CardDraws.h"
#include "game/ui/GraphicsBase.h"

class MatakaScene : public GraphicsBase {
 public:
  static engine::Ptr<engine::Scene> scene();
  bool init() override;

  void betCallback(engine::Ref* sender);
  void dealCallback(engine::Ref* sender);
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
  // Leaves unless a dialog is open.
  void backClicked();
  // The credits, bet and win into their labels.
  void updateControl();
  void inspect(engine::JsonWriter& out) const override;

  static constexpr const char* kFolder = "videopoker/";
  static constexpr float kDealSeconds = 0.3f;

  // States: ready for a hand, two cards dealt, hand decided.
  static constexpr int32_t kReady = 0;
  static constexpr int32_t kTwoCards = 1;
  static constexpr int32_t kDecided = 2;
  int32_t state = kReady;
  int32_t bet = 0;
  int32_t win = 0;
  int32_t handsLeft = 0;
  bonus::BetweenCardsDeal drawn;
  bool jackpot = false;

 private:
  void startHand();
  void decideHand();
  void clearTable();
  void leave();
  // False, with the bubble shown, when the credits cannot cover the bet.
  bool creditsCoverBet();
  // The card's face on the image, sliding from the pile to its place.
  void dealCard(engine::Sprite* image, const engine::Vec2& place, int deckIndex);
  // Deal takes no tap until the cards just dealt are in their places, so a
  // double tap neither decides a hand nor clears a table the player has not seen.
  void holdDealWhileCardsMove();
  engine::Label* addBlackLabel(float x, float y, const std::string& text, float size);
  float textSize(float factor) const;

  bonus::Deck deck_ = bonus::makeDeck();
  std::string cardBack_;
  engine::Sprite* cards_[3] = {};
  engine::Vec2 places_[3];
  engine::Sprite* pile_ = nullptr;
  engine::Label* messageLabel_ = nullptr;
  engine::Label* resultLabel_ = nullptr;
  engine::Label* creditsLabel_ = nullptr;
  engine::Label* betLabel_ = nullptr;
  engine::Label* winLabel_ = nullptr;
  engine::MenuItemImage* dealButton_ = nullptr;
  bool leaving_ = false;
};
