#pragma once
// The game's application object: sets up the design area, the asset search
// paths and the frame rate, starts the first screen, and reacts to the app
// leaving and regaining the foreground (which also covers closing the window
// and a headless run's quit: the player record is saved there).
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"

class AppDelegate : public engine::Application {
 public:
  // Shuts the audio player down.
  ~AppDelegate() override;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  // The asset search paths, the host's files folder first.
  static std::vector<std::string> searchPaths(const std::string& hostFileDir);
  // The first scene of the run (the splash, or the cross-promotion screen).
  static engine::Ptr<engine::Scene> firstScene();

  static constexpr float kDesignWidth = 800;
  static constexpr float kDesignHeight = 1280;
  static constexpr double kFrameInterval = 1.0 / 60;
};
