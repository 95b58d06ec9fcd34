#include <algorithm>
#include <string_view>

#include "DemoApp.h"
#include "desktop/DesktopHost.h"
#include "engine/backend/Launcher.h"
#include "engine/platform/DataFolder.h"
#include "game/app/AppDelegate.h"

namespace {

// Everything the engine shows or stores under the product's name.
const engine::AppDescriptor kOrnaly{
    .name = "ornaly", .title = "Ornaly", .dataFolderName = "ornaly", .assetVariable = "ORNALY_ASSETS"};

}  // namespace

// The game; "--demo" runs the engine's demo scene instead.
int main(int argc, char** argv) {
  const bool demoRun = std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--demo"; });
  if (demoRun) {
    demo::DemoApp demoApp;
    return engine::runMain(argc, argv, demoApp, kOrnaly);
  }
  // The host reads its settings from the data folder before the launcher runs.
  engine::setDataFolderName(kOrnaly.dataFolderName);
  desktop::DesktopHost host(argc, argv);
  AppDelegate app;
  return engine::runMain(argc, argv, app, kOrnaly);
}
