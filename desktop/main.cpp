#include <algorithm>
#include <string_view>

#include "DemoApp.h"
#include "desktop/DesktopHost.h"
#include "engine/backend/Launcher.h"
#include "game/app/AppDelegate.h"

// The game; "--demo" runs the engine's demo scene instead.
int main(int argc, char** argv) {
  const bool demoRun = std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--demo"; });
  if (demoRun) {
    demo::DemoApp demoApp;
    return engine::runMain(argc, argv, demoApp);
  }
  desktop::DesktopHost host(argc, argv);
  AppDelegate app;
  return engine::runMain(argc, argv, app);
}
