#pragma once
// Video poker: bet 20 to 100 credits, deal five cards, hold any of them,
// draw replacements for the rest and be paid by the hand's pay multiplier.
// While it runs it is the toolkit's credits listener; leaving gives that role
// back to the screen that had it before.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/Scene.h"
#include "engine/ui/MenuItem.h"
#include "game/bonus/Card.h"
#include "game/bonus/PokerHand.h"
#include "game/bonus/cardDetails.h"
#include "game/ui/GraphicsBase.h"

class VideoPokerScene : public GraphicsBase {
 public:
  static engine::Ptr<engine::Scene> scene();
  ~VideoPokerScene() override;
  bool init() override;

  // The pair variant of the hand classification: the record's "gametype" + 1.
  static int32_t gameType;
  // The display name of a status, "" outside 1..10.
  static std::string getHandString(int status);

  // --- buttons ----------------------------------------------------------------
  void dealCallback(engine::Ref* sender);
  void betCallback(engine::Ref* sender);
  void betMaxCallback(engine::Ref* sender);
  void cashOutCallback(engine::Ref* sender);
  void leaderCallback(engine::Ref* sender);
  void settingsCallback(engine::Ref* sender);
  void helpCallback(engine::Ref* sender);
  void supportCallback(engine::Ref* sender);
  void lockCallback(engine::Ref* sender);     // hold buttons, tags 1..5
  void cardTapCallback(engine::Ref* sender);  // cards, tags 1..5

  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
  void backClicked();
  void rankUpdate(engine::Ref* object);
  // Kind 1 or 2 with a text: the rank; kind 3: the credits text.
  void notificationScore(int kind, const std::string& value) override;
  void inspect(engine::JsonWriter& out) const override;
  // Keeps every digit display's number inside its plate, also mid-roll.
  void update(float dt) override;

  static constexpr const char* kFolder = "videopoker/";
  static constexpr float kFlipSeconds = 0.25f;
  static constexpr float kShiftSeconds = 0.1f;
  static constexpr float kShift = 50;

  // Phases: between hands, or a hand dealt and holds being chosen.
  static constexpr int32_t kBetweenHands = 0;
  static constexpr int32_t kChoosingHolds = 1;
  int32_t phase = kBetweenHands;
  int32_t bet = 20;
  int32_t payMultiplier = 0;
  bonus::Status handStatus = bonus::HighCard;
  int32_t lastWin = 0;
  bool resultShown = false;

 private:
  void initDeck();
  void initGame1();
  void setBackCard();
  void dealCards();
  void selectCards(bool deal);
  void flipCard(float dt);
  void finishReveal();
  void selectCard(int position);
  void setLocked(int position, bool locked);
  void shiftCardUp(int position, bool up);
  // The hand is settled when it is drawn: classified, paid and saved with
  // its count; the reveal that follows is only a show, and displayWin at its
  // end presents what was paid.
  void payDrawnHand();
  void displayWin();
  void determineWin();
  // Over this screen without a zoom; its buttons wait until it closes.
  void showDialog(const engine::Ptr<GraphicsBase>& dialog);
  void setBottomButtonsEnabled(bool enabled);
  void setHoldButtonsShown(bool shown);
  void showCredits();
  // Leaves the listener role to the screen that had it before this one.
  void restoreScoreListener();
  std::string image(const char* pattern) const;
  float textSize(float factor) const;

  bonus::Deck deck_ = bonus::makeDeck();
  std::array<engine::Ptr<cardDetails>, 5> holders_;
  std::array<engine::MenuItemImage*, 5> holdButtons_{};
  std::array<engine::Vec2, 5> loweredPosition_{};
  std::string cardBack_;

  engine::MenuItemImage* cashOutButton_ = nullptr;
  engine::MenuItemImage* betButton_ = nullptr;
  engine::MenuItemImage* betMaxButton_ = nullptr;
  engine::MenuItemImage* dealButton_ = nullptr;

  engine::Label* rankLabel_ = nullptr;
  engine::Label* handLabel_ = nullptr;
  engine::Label* resultLabel_ = nullptr;
  engine::LabelBMFont* gamesLabel_ = nullptr;
  engine::LabelBMFont* creditsLabel_ = nullptr;
  engine::LabelBMFont* betLabel_ = nullptr;
  engine::LabelBMFont* paidLabel_ = nullptr;
  struct DigitDisplay {
    engine::LabelBMFont* label;
    float scale;     // the display's own size
    float maxWidth;  // inside its plate
  };
  std::vector<DigitDisplay> digitDisplays_;

  // The credits listener before this screen took the role; retained so it
  // can be handed back safely.
  engine::Ptr<GraphicsBase> previousScoreListener_;
  bool leaving_ = false;
  // What the drawn hand paid, shown when its reveal ends.
  int32_t drawnWin_ = 0;
};
