#include "desktop/DesktopHost.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/JvmLauncher.h"
#include "engine/backend/Launcher.h"
#include "engine/backend/ScriptDriver.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "game/host/GameThread.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostRecord.h"
#include "game/host/HostSettings.h"
#include "game/host/jni/JniHost.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the JVM handles SIGSEGV itself (null checks, safepoints),
// and the leak checker's thread scan crashes on its protected pages. Leaks of
// the game are checked by the test programs, or here with
// ASAN_OPTIONS=detect_leaks=1 and --no-host.
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"; }
#endif

namespace desktop {
namespace {

std::string hostJar() {
  if (const char* jar = std::getenv("ORNALY_HOST_JAR"); jar && *jar) return jar;
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "ornaly-host.jar";
  auto beside = exe.parent_path() / "ornaly-host.jar";
  if (std::filesystem::exists(beside, error)) return beside.string();
  return (exe.parent_path() / "../share/ornaly/ornaly-host.jar").lexically_normal().string();
}

}  // namespace

DesktopHost::DesktopHost(int argc, char** argv) {
  engine::LaunchOptions options;
  std::string error;
  if (!engine::parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) return;
  if (!options.dataDir.empty()) engine::setDataFolder(options.dataDir);

  HostSettings settings = loadHostSettings(engine::dataFolder(), options.value("server"));
  useGameDataForHost();
  // The Java host answers every host operation (with its defaults while no VM runs).
  setHost(std::make_unique<JniHost>());
  engine::ScriptDriver::setHostCommandHandler(
      [](const std::string& name, const std::vector<std::string>& args, std::string& reason) {
        return hostcallbacks::deliverByName(name, args, &reason);
      });
  hostbridge::installFramePump();

  if (options.has("no-host")) {
    engine::logMessage(engine::LogLevel::Info, "JvmLauncher", "--no-host: running without the Java host");
  } else {
    JvmOptions jvm;
    jvm.classPath = hostJar();
    jvm.dataFolder = engine::dataFolder();
    jvm.server = settings.server;
    jvm.credential = settings.credential;
    jvm.heapMb = settings.jvmHeapMb;
    started_ = startJvm(jvm);
  }
  setHostSettings(std::move(settings));
}

DesktopHost::~DesktopHost() {
  engine::ScriptDriver::setHostCommandHandler(nullptr);
  if (started_) stopJvm();
}

}  // namespace desktop
