#pragma once
// The writable folder that holds the player's files (key-value store,
// credentials, host settings). $XDG_DATA_HOME/NAME by default (or
// ~/.local/share/NAME), NAME being the application's data-folder name; the
// launcher's --data-dir replaces it. The folder is created on first use,
// readable by its owner only (mode 0700); the default folder is also
// tightened to 0700 if it exists with a wider mode.
#include <string>

namespace engine {

// Absolute path without a trailing slash.
const std::string& dataFolder();
void setDataFolder(std::string path);
// The name the default folder is built from, until a folder is chosen.
void setDataFolderName(std::string name);
// $XDG_DATA_HOME/name, else ~/.local/share/name, else a temp folder/name.
std::string defaultDataFolder(const std::string& name);

}  // namespace engine
