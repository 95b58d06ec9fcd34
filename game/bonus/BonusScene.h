#pragma once
// The bonus hub: a dialog over the slot machine with a message and three game
// icons. Tapping an icon pushes that game's scene over the machine and closes
// the hub; the two close controls close it without playing. The hub never
// changes the credits or the player record.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "game/ui/GraphicsBase.h"

// One icon of the hub: its picture, its caption and the game it starts.
class bonusItem : public engine::Ref {
 public:
  static engine::Ptr<bonusItem> create(const std::string& image, const std::string& title, int32_t kind);
  std::string image;
  std::string title;
  int32_t kind = 0;
};

class BonusScene : public GraphicsBase {
 public:
  // Which game each kind (icon tag) starts.
  static constexpr int32_t kVideoPoker = 0;
  static constexpr int32_t kWheelOfFortune = 1;
  static constexpr int32_t kBigBet = 2;
  static constexpr int kGameCount = 3;

  using GameFactory = std::function<engine::Ptr<engine::Scene>()>;
  // The scene of each game, by kind: video poker, the wheel (its layer in a
  // new scene), the between-cards game. A factory that is empty or returns no
  // scene (or an empty one) starts nothing.
  static std::array<GameFactory, kGameCount> defaultGames();

  bool init() override;
  // Builds the panel; the credits ("%.0f") are not shown.
  BonusScene* getBackGroundLayer(const std::string& credits);

  void plaBonusCallback(engine::Ref* sender);
  void close1Callback(engine::Ref* sender);
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

  static constexpr const char* kFolder = "bonus/";
  static constexpr int kColumns = 3;
  static constexpr int kRows = 4;

  std::vector<engine::Ptr<bonusItem>> items;
  std::string imageFolder;
  std::array<GameFactory, kGameCount> games;

 private:
  std::string image(const char* format) const;
  void close();
};
