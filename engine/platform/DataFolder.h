#pragma once
// The writable folder that holds the player's files (key-value store,
// credentials, host settings). $XDG_DATA_HOME/ornaly by default (or
// ~/.local/share/ornaly); the launcher's --data-dir replaces it. The folder is
// created on first use.
#include <string>

namespace engine {

// Absolute path without a trailing slash.
const std::string& dataFolder();
void setDataFolder(std::string path);

}  // namespace engine
