#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "DemoApp.h"
#include "desktop/DesktopHost.h"
#include "engine/backend/Launcher.h"
#include "engine/backend/RendererProbe.h"
#include "engine/platform/DataFolder.h"
#include "game/app/AppDelegate.h"

namespace {

// Everything the engine shows or stores under the product's name.
const engine::AppDescriptor kOrnaly{.name = "ornaly",
                                    .title = "Ornaly",
                                    .dataFolderName = "ornaly",
                                    .assetVariable = "ORNALY_ASSETS",
                                    .logVariable = "ORNALY_LOG"};

}  // namespace

// The game; "--demo" runs the engine's demo scene instead, "--version" prints
// the version and starts nothing.
int main(int argc, char** argv) {
  auto given = [&](std::string_view option) {
    return std::any_of(argv + 1, argv + argc, [&](const char* arg) { return option == arg; });
  };
  if (given("--version")) {
    std::printf("ornaly %s\n", ORNALY_VERSION);
    return 0;
  }
  const bool demoRun = given("--demo");
  if (demoRun) {
    demo::DemoApp demoApp;
    return engine::runMain(argc, argv, demoApp, kOrnaly);
  }
  // The host reads its settings from the data folder, and logs, before the
  // launcher runs.
  engine::LaunchOptions options;
  std::string error;
  if (engine::parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    engine::setLogLevel(engine::logLevelFor(options, kOrnaly));
    // While this process has a single thread: the probe forks.
    if (!options.headless) engine::probeWindowRenderer();
  }
  engine::setDataFolderName(kOrnaly.dataFolderName);
  desktop::DesktopHost host(argc, argv);
  AppDelegate app;
  return engine::runMain(argc, argv, app, kOrnaly);
}
