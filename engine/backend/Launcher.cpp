#include "engine/backend/Launcher.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/backend/RenderTarget.h"
#include "engine/backend/ScriptDriver.h"
#include "engine/core/Log.h"
#include "engine/core/Seams.h"
#include "engine/platform/Audio.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/FontCache.h"

namespace engine {

namespace {

constexpr int kWindowWidth = 500;
constexpr int kWindowHeight = 800;
constexpr const char* kUsage =
    "usage: ornaly [--headless] [--data-dir D] [--seed N] [--clock T] [--script FILE] [--assets DIR] [options]\n";

bool isOption(const std::string& arg) { return arg.size() > 2 && arg.rfind("--", 0) == 0; }

std::string executableFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Keeps the application told about background and foreground exactly once each way.
class Lifecycle {
 public:
  explicit Lifecycle(Application& app) : app_(app) {}
  void background() {
    if (inBackground_) return;
    inBackground_ = true;
    app_.applicationDidEnterBackground();
  }
  void foreground() {
    if (!inBackground_) return;
    inBackground_ = false;
    app_.applicationWillEnterForeground();
  }

 private:
  Application& app_;
  bool inBackground_ = false;
};

KeyCode keyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    default: return KeyCode::Other;
  }
}

// Returns false when the window asked to close.
bool pumpWindowEvents(WindowTarget& window, Lifecycle& lifecycle) {
  auto* director = Director::getInstance();
  auto* input = director->getEventDispatcher();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: return false;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          lifecycle.background();
        } else if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN) {
          lifecycle.foreground();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) input->touchBegan(window.toDesign(event.button.x, event.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.state & SDL_BUTTON_LMASK) input->touchMoved(window.toDesign(event.motion.x, event.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) input->touchEnded(window.toDesign(event.button.x, event.button.y));
        break;
      case SDL_KEYDOWN:
        if (!event.key.repeat) input->keyPressed(keyOf(event.key.keysym.sym));
        break;
      case SDL_KEYUP: input->keyReleased(keyOf(event.key.keysym.sym)); break;
      case SDL_TEXTINPUT: input->textEntered(event.text.text); break;
      default: break;
    }
  }
  // Text input (and the on-screen keyboard where there is one) only while an entry box has the focus.
  const bool wantText = input->getTextInputTarget() != nullptr;
  if (wantText != static_cast<bool>(SDL_IsTextInputActive())) wantText ? SDL_StartTextInput() : SDL_StopTextInput();
  return true;
}

void runWindowLoop(WindowTarget& window, Lifecycle& lifecycle) {
  auto* director = Director::getInstance();
  director->setRenderContext(&window.context());
  Uint64 last = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  while (!director->isEnding()) {
    if (!pumpWindowEvents(window, lifecycle)) break;
    if (!director->isAnimating()) {
      SDL_WaitEventTimeout(nullptr, 100);
      last = SDL_GetPerformanceCounter();
      continue;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    // Real time, but never a jump larger than a few frames (after a stall).
    const double dt = std::min(static_cast<double>(now - last) / frequency, 4 * director->getAnimationInterval());
    last = now;
    director->step(static_cast<float>(dt));
    window.present();
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
    const double spare = director->getAnimationInterval() - spent;
    if (spare > 0.001) SDL_Delay(static_cast<Uint32>(spare * 1000));
  }
  director->setRenderContext(nullptr);
}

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
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    } else if (name != "headless" && i + 1 < args.size() && !isOption(args[i + 1])) {
      value = args[++i];
      hasValue = true;
    }
    auto needValue = [&]() {
      if (!hasValue) error = "--" + name + " needs a value";
      return hasValue;
    };
    if (name == "headless") {
      options.headless = true;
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
      options.values[name] = value;
    } else {
      options.flags.push_back(name);
    }
  }
  if (options.headless && options.script.empty()) {
    error = "--headless needs --script FILE";
    return false;
  }
  return true;
}

std::string findAssetFolder(const LaunchOptions& options) {
  if (!options.assetDir.empty()) return options.assetDir;
  if (const char* env = std::getenv("ORNALY_ASSETS"); env && *env) return env;
  const std::string exe = executableFolder();
  if (!exe.empty()) {
    for (std::filesystem::path dir = exe; !dir.empty(); dir = dir.parent_path()) {
      if (isFolder(dir / "assets")) return (dir / "assets").string();
      if (isFolder(dir / "share/ornaly/assets")) return (dir / "share/ornaly/assets").string();
      if (dir == dir.root_path()) break;
    }
  }
  return ORNALY_SOURCE_ASSETS;
}

int runMain(int argc, char** argv, Application& app) {
  LaunchOptions options;
  std::string error;
  if (!parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "ornaly: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (!options.dataDir.empty()) setDataFolder(options.dataDir);
  if (options.seed) seedRandom(*options.seed);
  if (options.clock) setScriptedClock(*options.clock);

  if (options.headless) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "ornaly: SDL: %s\n", SDL_GetError());
    return 1;
  }
  const std::string assets = findAssetFolder(options);
  if (!isFolder(assets)) logf(LogLevel::Warn, "engine", "asset folder %s not found", assets.c_str());
  FileUtils::getInstance()->setDefaultResourceRootPath(assets);

  auto* director = Director::getInstance();
  const Size design = director->getVisibleSize();
  std::unique_ptr<RenderTarget> target;
  WindowTarget* window = nullptr;
  if (options.headless) {
    target = HeadlessTarget::create(design);
  } else {
    auto created = WindowTarget::create(design, kWindowWidth, kWindowHeight, "Ornaly");
    window = created.get();
    target = std::move(created);
  }
  if (!target) {
    SDL_Quit();
    return 1;
  }

  const std::string script = options.script;
  app.setOptions(std::move(options));
  int status = 0;
  Lifecycle lifecycle(app);
  if (!app.applicationDidFinishLaunching()) {
    logMessage(LogLevel::Error, "engine", "the application failed to launch");
    status = 1;
  } else if (!script.empty()) {
    if (window) director->setRenderContext(&target->context());
    ScriptDriver driver(*director, *target, window != nullptr, [&] { lifecycle.background(); });
    status = driver.runFile(script);
  } else if (window) {
    runWindowLoop(*window, lifecycle);
    lifecycle.background();
  }
  shutdownEngine();
  target.reset();
  SDL_Quit();
  return status;
}

}  // namespace engine
