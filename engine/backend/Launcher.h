#pragma once
// The desktop entry: parses the command line, prepares SDL (window or
// headless), the data folder, the asset folder, the random and clock seams,
// then runs the application until the window closes or the script ends.
//
//   NAME [--headless] [--data-dir D] [--seed N] [--clock T] [--script FILE]
//        [--script-help] [--assets DIR] [--verbose] [game options…]
//
// --headless needs --script. --script-help prints the script commands. The asset folder is --assets, else the
// descriptor's asset variable, else the first "assets" folder found next to or
// above the executable (the source tree when run from a build folder) or in
// ../share/NAME/assets beside it, else the source tree's assets/ folder.
// Options the engine does not know stay in LaunchOptions for the game. NAME,
// the window title and the data folder's name come from the AppDescriptor.
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace engine {

// False with a reason when the command line is malformed.
bool parseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options, std::string& error);

// The log's threshold for a run: debug lines with --verbose or the
// descriptor's log variable set to "debug", else the level that variable
// names (info, warn, error), else info. Warnings and errors always show.
LogLevel logLevelFor(const LaunchOptions& options, const AppDescriptor& descriptor);

// The asset folder for these options (may not exist).
std::string findAssetFolder(const LaunchOptions& options, const AppDescriptor& descriptor);

// Exit status: 0 normally, 1 when launching failed, 2 for a bad command
// line or a script error.
int runMain(int argc, char** argv, Application& app, const AppDescriptor& descriptor);

}  // namespace engine
