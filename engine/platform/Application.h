#pragma once
// The game's application object, driven by the launcher (engine::runMain).
// The launcher calls applicationDidFinishLaunching once the window (or the
// headless target), the asset folder and the data folder are ready; the game
// builds its first scene there. applicationDidEnterBackground is called when
// the window is minimised, when it is closed and when a headless script quits:
// the game saves there. applicationWillEnterForeground follows a return from
// the background.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The command line as the launcher parsed it. The engine's own options are
// fields; every other "--name value" or "--name" is kept for the game
// (values: "--server URL" → value("server") == "URL"; flags: has("no-host")).
struct LaunchOptions {
  bool headless = false;
  std::string dataDir;
  std::optional<uint64_t> seed;
  std::optional<double> clock;
  std::string script;
  bool scriptHelp = false;  // --script-help: print the script commands and stop
  std::string assetDir;
  std::map<std::string, std::string> values;
  std::vector<std::string> flags;

  bool has(const std::string& name) const;
  // "" when absent.
  std::string value(const std::string& name) const;
};

// What the launcher needs to know of the program it runs, so that the engine
// names nothing itself: the command name in messages, the window title, the
// data folder's name under $XDG_DATA_HOME (or ~/.local/share), the
// environment variable that may name the asset folder and the one that may
// set the log's level.
struct AppDescriptor {
  std::string name;
  std::string title;
  std::string dataFolderName;
  std::string assetVariable;
  std::string logVariable = {};
};

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The one application object (the latest constructed), or null.
  static Application* getInstance();

  // Return false to stop the launch (the launcher exits with status 1).
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}

  const LaunchOptions& options() const { return options_; }
  void setOptions(LaunchOptions options) { options_ = std::move(options); }

 private:
  LaunchOptions options_;
};

}  // namespace engine
