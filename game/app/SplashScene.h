#pragma once
// The loading screen: its background, a four-frame loading animation, the
// start of the background score service (which registers the device when no
// device key is stored), and after 1.0 s the hand-over to the slot machine,
// whether or not the score service has had an answer. While it waits it
// loads the machine's pictures, one a frame, so that the machine opens
// without decoding them.
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/ui/GraphicsBase.h"

class ScoreService;

class SplashScene : public GraphicsBase {
 public:
  // The run's score service once the first splash has started it (its device
  // key registration); the slot machine asks it for the player's rank.
  static ScoreService* leaderboard;

  static engine::Ptr<engine::Scene> scene();
  bool init() override;
  void changeMainScene(float dt);
  void loadNextPicture(float dt);

  // Where the loading animation's top-left corner goes, from the screen's top-left.
  static constexpr int kLoadingOffsetX = 139;
  static constexpr int kLoadingTop = 865;
  static constexpr float kFrameSeconds = 0.325f;
  static constexpr float kHandOverSeconds = 1.0f;
  static constexpr float kFirstPictureSeconds = 0.1f;

 private:
  std::vector<std::string> picturesToLoad;
};
