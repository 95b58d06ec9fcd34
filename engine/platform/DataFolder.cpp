#include "engine/platform/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

std::string& folderName() {
  // Programs that never name themselves (tests, small samples) share this one.
  static std::string name = "engine-app";
  return name;
}

std::string& folder() {
  static std::string path;
  return path;
}

namespace fs = std::filesystem;

// The folder holds the player's login and device keys: only its owner may
// list or open it. A folder made here is made so; the default folder, ours
// alone, is tightened if an earlier version left it open. A folder named
// on the command line that already exists keeps its mode (it may be shared).
void ensureExists(const std::string& path, bool tightenExisting) {
  std::error_code error;
  const bool made = fs::create_directories(path, error);
  if (error) {
    logf(LogLevel::Error, "engine", "cannot create data folder %s: %s", path.c_str(), error.message().c_str());
    return;
  }
  if (!made && !tightenExisting) return;
  const fs::perms mode = fs::status(path, error).permissions();
  if (error || (mode & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none) return;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error)
    logf(LogLevel::Warn, "engine", "cannot make data folder %s private: %s", path.c_str(), error.message().c_str());
}

void useFolder(std::string path, bool tightenExisting) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code error;
  auto absolute = fs::absolute(path, error);
  folder() = error ? path : absolute.lexically_normal().string();
  while (folder().size() > 1 && folder().back() == '/') folder().pop_back();
  ensureExists(folder(), tightenExisting);
}

}  // namespace

std::string defaultDataFolder(const std::string& name) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/" + name;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/" + name;
  return std::filesystem::temp_directory_path().string() + "/" + name;
}

const std::string& dataFolder() {
  if (folder().empty()) useFolder(defaultDataFolder(folderName()), true);
  return folder();
}

void setDataFolderName(std::string name) {
  if (!name.empty()) folderName() = std::move(name);
}

void setDataFolder(std::string path) { useFolder(std::move(path), false); }

}  // namespace engine
