/*
 * Takes a desktop run from the command line to its exit status. Arguments are parsed first, then
 * the process-wide settings (log level, data folder, seed, clock) are put in place before SDL
 * starts and the application launches. The run draws into either a headless target or a window,
 * and is driven by a script or by the window loop. Teardown goes the other way: engine caches
 * first, then the render target, then SDL. The argument parser uses no SDL and can serve another
 * entry point.
 */
#include "engine/backend/Launcher.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/backend/RenderTarget.h"
#include "engine/backend/RendererProbe.h"
#include "engine/backend/ScriptDriver.h"
#include "engine/backend/StopSignals.h"
#include "engine/backend/WindowLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Seams.h"
#include "engine/platform/Audio.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Director.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/TextureCache.h"

namespace engine {

namespace {

constexpr int kWindowWidth = 500;
constexpr int kWindowHeight = 800;
constexpr const char* kUsageOptions =
    "[--headless] [--data-dir D] [--seed N] [--clock T] [--script FILE] [--script-help] [--assets DIR] [--verbose]"
    " [options]";

// A bare "--" is too short to be an option, and a word with a single dash such as -5 is not one
// either, so it can still be taken as the value of the option before it.
bool isOption(const std::string& arg) { return arg.size() > 2 && arg.rfind("--", 0) == 0; }

// Reads the link Linux keeps to the running binary, so the result does not depend on the working
// directory. Empty when the link cannot be read.
std::string executableFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

// The error_code overload reports failure without throwing, so a path that is missing or cannot be
// examined is simply not a folder.
bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Runs while the render target and SDL are still alive, because SDL textures must not be used once
// their renderer is destroyed. Fonts are closed before TTF_Quit, as SDL_ttf requires.
void shutdownEngine() {
  Director::getInstance()->reset();
  Director::getInstance()->setRenderContext(nullptr);
  TextureCache::getInstance()->removeAllTextures();
  Audio::getInstance()->end();
  closeAllFonts();
  if (TTF_WasInit()) TTF_Quit();
}

}  // namespace

bool parseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!isOption(arg)) {
      error = "unexpected argument: " + arg;
      return false;
    }
    std::string name = arg.substr(2), value;
    bool hasValue = false;
    // Only the first '=' splits, so --title=a=b gives the name title and the value a=b.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    } else if (name != "headless" && name != "script-help" && i + 1 < args.size() && !isOption(args[i + 1])) {
      // Without '=', the next word becomes the value unless it looks like an option. This holds
      // for unknown names too: --level 3 stores "3" under level, while --level --fast records two
      // flags. The two names excluded above never swallow the following word.
      value = args[++i];
      hasValue = true;
    }
    // Checks only that a value was given, not that it has content: --assets= passes with an empty
    // string, which later reads as if the option were absent.
    auto needValue = [&]() {
      if (!hasValue) error = "--" + name + " needs a value";
      return hasValue;
    };
    if (name == "headless") {
      options.headless = true;
    } else if (name == "script-help") {
      options.scriptHelp = true;
    } else if (name == "data-dir") {
      if (!needValue()) return false;
      options.dataDir = value;
    } else if (name == "script") {
      if (!needValue()) return false;
      options.script = value;
    } else if (name == "assets") {
      if (!needValue()) return false;
      options.assetDir = value;
    } else if (name == "seed") {
      if (!needValue()) return false;
      char* end = nullptr;
      const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
      // strtoull accepts a minus sign and wraps the result into a huge number, hence the separate
      // test for '-'. The end pointer rejects trailing text such as 12x.
      if (value.empty() || *end != '\0' || value[0] == '-') {
        error = "--seed needs a whole number: " + value;
        return false;
      }
      options.seed = seed;
    } else if (name == "clock") {
      if (!needValue()) return false;
      char* end = nullptr;
      const double clock = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0') {
        error = "--clock needs seconds since the epoch: " + value;
        return false;
      }
      options.clock = clock;
    } else if (hasValue) {
      // Names the engine does not know are no error; they are kept here or among the flags, and
      // runMain hands them to the application with the other options.
      options.values[name] = value;
    } else {
      options.flags.push_back(name);
    }
  }
  // Checked after the loop so that --headless and --script may come in either order.
  if (options.headless && options.script.empty() && !options.scriptHelp) {
    error = "--headless needs --script FILE";
    return false;
  }
  return true;
}

// The verbose option wins over the environment variable. An unset variable and an empty one both
// give Info silently; any other unknown word gives Info with a warning.
LogLevel logLevelFor(const LaunchOptions& options, const AppDescriptor& descriptor) {
  if (options.has("verbose")) return LogLevel::Debug;
  const char* env = descriptor.logVariable.empty() ? nullptr : std::getenv(descriptor.logVariable.c_str());
  const std::string_view wanted = env ? env : "";
  if (wanted == "debug") return LogLevel::Debug;
  if (wanted == "warn" || wanted == "warning") return LogLevel::Warn;
  if (wanted == "error") return LogLevel::Error;
  if (!wanted.empty() && wanted != "info")
    logf(LogLevel::Warn, "engine", "%s=%s is not a level (debug, info, warn, error); using info",
         descriptor.logVariable.c_str(), env);
  return LogLevel::Info;
}

// The first match wins: the option, the environment variable, folders found near the executable,
// then the built-in fallback. The first two are returned without checking that they exist, so a
// mistyped path is not replaced by a folder found elsewhere.
std::string findAssetFolder(const LaunchOptions& options, const AppDescriptor& descriptor) {
  if (!options.assetDir.empty()) return options.assetDir;
  if (!descriptor.assetVariable.empty()) {
    if (const char* env = std::getenv(descriptor.assetVariable.c_str()); env && *env) return env;
  }
  const std::string exe = executableFolder();
  const std::filesystem::path installed = std::filesystem::path("share") / descriptor.name / "assets";
  if (!exe.empty()) {
    // Climbs from the executable's folder to the root. For /opt/game/bin it tries assets and then
    // the installed share folder in /opt/game/bin, then both in /opt/game, and so on up.
    for (std::filesystem::path dir = exe; !dir.empty(); dir = dir.parent_path()) {
      if (isFolder(dir / "assets")) return (dir / "assets").string();
      if (isFolder(dir / installed)) return (dir / installed).string();
      // The root's parent path is the root itself, so without this break the loop would not end.
      if (dir == dir.root_path()) break;
    }
  }
  return ENGINE_FALLBACK_ASSETS;
}

// Returns 2 for a bad command line, 1 when SDL, the render target or the application fails to
// start, and otherwise the script's status or 0, unless a stop signal changes it. argv must hold
// at least the program name.
int runMain(int argc, char** argv, Application& app, const AppDescriptor& descriptor) {
  const char* name = descriptor.name.c_str();
  LaunchOptions options;
  std::string error;
  if (!parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", name, error.c_str(), name, kUsageOptions);
    return 2;
  }
  if (options.scriptHelp) {
    std::fputs(ScriptDriver::help().c_str(), stdout);
    return 0;
  }
  setDataFolderName(descriptor.dataFolderName);
  setLogLevel(logLevelFor(options, descriptor));
  if (!options.dataDir.empty()) setDataFolder(options.dataDir);
  if (options.seed) seedRandom(*options.seed);
  if (options.clock) setScriptedClock(*options.clock);

  catchStopSignals();
  // Before SDL_Init: the probe's child must not share this process's display connection.
  if (!options.headless) probeWindowRenderer();
  // SDL reads the video driver hint during SDL_Init, so it has to be set before that call.
  if (options.headless) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "%s: SDL: %s\n", name, SDL_GetError());
    return 1;
  }
  const std::string assets = findAssetFolder(options, descriptor);
  if (!isFolder(assets)) logf(LogLevel::Warn, "engine", "asset folder %s not found", assets.c_str());
  logf(LogLevel::Debug, "engine", "assets from %s", assets.c_str());
  FileUtils::getInstance()->setDefaultResourceRootPath(assets);

  auto* director = Director::getInstance();
  const Size design = director->getVisibleSize();
  std::unique_ptr<RenderTarget> target;
  WindowTarget* window = nullptr;
  if (options.headless) {
    target = HeadlessTarget::create(design);
  } else {
    WindowOptions windowOptions;
    windowOptions.software = windowWantsSoftwareRenderer();
    // SDL's software renderer then shows its frames through the display's own
    // shared images, not through an OpenGL texture.
    if (windowOptions.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    auto created = WindowTarget::create(design, kWindowWidth, kWindowHeight, descriptor.title, windowOptions);
    // A plain pointer into the object that target owns after the move. It stays null in a headless
    // run, which is how the code below tells the two apart.
    window = created.get();
    target = std::move(created);
  }
  if (!target) {
    SDL_Quit();
    return 1;
  }

  // A stop signal ends the run at the next frame, as closing the window does.
  director->addFrameHook([director] {
    if (stopSignal()) director->end();
  });
  // Copied out because options is moved into the application on the next line.
  const std::string script = options.script;
  app.setOptions(std::move(options));
  int status = 0;
  AppLifecycle lifecycle(app);
  if (!app.applicationDidFinishLaunching()) {
    logMessage(LogLevel::Error, "engine", "the application failed to launch");
    status = 1;
  } else if (!script.empty()) {
    if (window) director->setRenderContext(&target->context());
    // The driver keeps a callback that refers to lifecycle, which is declared earlier and so
    // outlives it.
    ScriptDriver driver(*director, *target, window != nullptr, [&] { lifecycle.background(); });
    status = driver.runFile(script);
  } else if (window) {
    runWindowLoop(*window, lifecycle);
  }
  shutdownEngine();
  target.reset();
  SDL_Quit();
  // Interrupted runs tell their caller so, the way a shell does.
  if (stopSignal() && status == 0) status = 128 + stopSignal();
  // A stop signal replaces only a status of 0: SIGINT (2) gives 130 and SIGTERM (15) gives 143,
  // while a failure already recorded keeps its own number.
  return status;
}

}  // namespace engine
