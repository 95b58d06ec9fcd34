// The game as a browser page: the web host answers the host operations, and
// the engine's page loop runs the game. The host settings (server, request
// credential, cipher key texts) come from the "ornaly.conf" the page loads
// beside itself into /conf; "--server URL" (the page's "server" parameter, by
// default the page's own origin) overrides the server. "--no-host" runs with
// every host operation answering its default, as on the desktop.
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/BrowserLoop.h"
#include "engine/backend/Launcher.h"
#include "engine/backend/ScriptDriver.h"
#include "engine/core/Log.h"
#include "game/app/AppDelegate.h"
#include "game/host/GameThread.h"
#include "game/host/Host.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostRecord.h"
#include "game/host/HostSettings.h"
#include "game/host/web/WebHost.h"
#include "web/TextEntry.h"

namespace {

constexpr const char* kSettingsFolder = "/conf";

const engine::AppDescriptor kOrnaly{
    .name = "ornaly", .title = "Ornaly", .dataFolderName = "ornaly", .assetVariable = "ORNALY_ASSETS"};

}  // namespace

int main(int argc, char** argv) {
  engine::LaunchOptions options;
  std::string error;
  engine::parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error);

  hostbridge::markGameThread();
  useGameDataForHost();
  if (options.has("no-host")) {
    engine::logMessage(engine::LogLevel::Info, "WebHost", "--no-host: running without the web host");
  } else {
    setHost(std::make_unique<WebHost>());
  }
  engine::ScriptDriver::setHostCommandHandler(
      [](const std::string& name, const std::vector<std::string>& args, std::string& reason) {
        return hostcallbacks::deliverByName(name, args, &reason);
      });
  hostbridge::installFramePump();
  setHostSettings(loadHostSettings(kSettingsFolder, options.value("server")));

  // On a phone the player types through the page's own text field.
  pagetext::install();

  // Lives as long as the page: the browser keeps calling its frames after main returns.
  static AppDelegate app;
  engine::startBrowserMain(argc, argv, app, kOrnaly);
  return 0;
}
