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

void ensureExists(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) logf(LogLevel::Error, "engine", "cannot create data folder %s: %s", path.c_str(), error.message().c_str());
}

}  // namespace

std::string defaultDataFolder(const std::string& name) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/" + name;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/" + name;
  return std::filesystem::temp_directory_path().string() + "/" + name;
}

const std::string& dataFolder() {
  if (folder().empty()) setDataFolder(defaultDataFolder(folderName()));
  return folder();
}

void setDataFolderName(std::string name) {
  if (!name.empty()) folderName() = std::move(name);
}

void setDataFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  folder() = error ? path : absolute.lexically_normal().string();
  while (folder().size() > 1 && folder().back() == '/') folder().pop_back();
  ensureExists(folder());
}

}  // namespace engine
