#include "engine/platform/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

std::string defaultFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/ornaly";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/ornaly";
  return std::filesystem::temp_directory_path().string() + "/ornaly";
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

const std::string& dataFolder() {
  if (folder().empty()) setDataFolder(defaultFolder());
  return folder();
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
