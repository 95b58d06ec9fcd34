#pragma once
// The desktop entry: parses the command line, prepares SDL (window or
// headless), the data folder, the asset folder, the random and clock seams,
// then runs the application until the window closes or the script ends.
//
//   ornaly [--headless] [--data-dir D] [--seed N] [--clock T] [--script FILE]
//          [--assets DIR] [game options…]
//
// --headless needs --script. The asset folder is --assets, else
// $ORNALY_ASSETS, else the first "assets" folder found next to or above the
// executable (the source tree when run from a build folder) or in
// ../share/ornaly/assets beside it, else the source tree's assets/ folder.
// Options the engine does not know stay in LaunchOptions for the game.
#include <string>
#include <vector>

#include "engine/platform/Application.h"

namespace engine {

// False with a reason when the command line is malformed.
bool parseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options, std::string& error);

// The asset folder for these options (may not exist).
std::string findAssetFolder(const LaunchOptions& options);

// Exit status: 0 normally, 1 when launching failed, 2 for a bad command
// line or a script error.
int runMain(int argc, char** argv, Application& app);

}  // namespace engine
