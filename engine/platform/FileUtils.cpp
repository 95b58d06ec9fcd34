/*
 * Turns relative file and font names into paths of existing files, and reads whole files through
 * the same lookup. File lookup probes the search paths in order and then the root; font lookup
 * builds on it, adding known family names, system font paths and a default sans. Both remember
 * their hits, and each change of root or search paths forgets them, because another folder may now
 * win. The const lookups write to these unguarded maps, so threads sharing the instance must take
 * turns.
 */
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"

namespace engine {

namespace {

std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// The error_code overload makes a missing or unreachable path answer false instead of throwing; a
// directory is false too.
bool isRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes outside ASCII have where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct FontFamily {
  const char* bundled;
  // Tried in order after the bundled file; the first that exists wins.
  std::vector<const char*> system;
};

const FontFamily kRegular{"fonts/LiberationSans-Regular.ttf",
                          {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}};
const FontFamily kBold{"fonts/LiberationSans-Bold.ttf",
                       {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}};
const FontFamily kDejaVu{"fonts/DejaVuSans.ttf", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}};
const FontFamily kDejaVuBold{"fonts/DejaVuSans-Bold.ttf", {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}};

// System font names as the game's screens write them.
const FontFamily* systemFamily(const std::string& name) {
  const std::string n = lower(name);
  const bool bold = n.find("bold") != std::string::npos;
  if (n.find("dejavu") != std::string::npos) return bold ? &kDejaVuBold : &kDejaVu;
  // rfind at position 0 is a prefix test: "Arial-BoldMT" becomes "arial-boldmt" and gives kBold,
  // while "Open Sans" matches nothing because "sans" is not at its start.
  for (const char* known : {"arial", "helvetica", "liberation sans", "sans", "marker felt", "verdana"})
    if (n.rfind(known, 0) == 0) return bold ? &kBold : &kRegular;
  return nullptr;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
  // Never deleted, so it stays usable while other static objects are destroyed at exit.
  static FileUtils* instance = new FileUtils;
  return instance;
}

void FileUtils::setDefaultResourceRootPath(const std::string& root) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(root, error);
  // The trailing slash lets root_ be joined to a relative path directly. With the working
  // directory /game, "assets/../data" is stored as "/game/data/".
  root_ = withSlash(error ? root : absolute.lexically_normal().string());
  found_.clear();
  fonts_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  searchPaths_ = paths;
  found_.clear();
  fonts_.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
  if (front) {
    searchPaths_.insert(searchPaths_.begin(), path);
  } else {
    searchPaths_.push_back(path);
  }
  found_.clear();
  fonts_.clear();
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return {};
  if (isAbsolutePath(name)) return isRegularFile(name) ? name : std::string();
  // Only hits are remembered: a file may appear later (downloaded artwork).
  if (auto it = found_.find(name); it != found_.end()) {
    // A remembered file may have been deleted since, so it is checked again; a stale entry is
    // dropped and the full search runs.
    if (isRegularFile(it->second)) return it->second;
    found_.erase(it);
  }
  auto tryFolder = [&](const std::string& folder) -> std::string {
    std::string candidate = withSlash(folder) + name;
    return isRegularFile(candidate) ? candidate : std::string();
  };
  for (const auto& path : searchPaths_) {
    // With root "/game/", the path "hd" gives "/game/hd" and an empty path gives the root itself.
    const std::string folder = isAbsolutePath(path) ? path : root_ + path;
    if (auto hit = tryFolder(folder); !hit.empty()) return found_[name] = hit;
  }
  if (auto hit = tryFolder(root_.empty() ? std::string(".") : root_); !hit.empty()) return found_[name] = hit;
  return {};
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
  const std::string path = fullPathForFilename(name);
  // An empty path simply fails to open, and the check below reports it along with unreadable
  // files.
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    logf(LogLevel::Warn, "engine", "file not found: %s", name.c_str());
    return {};
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
  auto data = getDataFromFile(name);
  return std::string(data.begin(), data.end());
}

std::string FileUtils::getWritablePath() const { return dataFolder() + "/"; }

std::string FileUtils::fallbackFontPath(bool bold) const {
  const FontFamily& family = bold ? kDejaVuBold : kDejaVu;
  if (auto bundled = fullPathForFilename(family.bundled); !bundled.empty()) return bundled;
  for (const char* path : family.system)
    if (isRegularFile(path)) return path;
  return {};
}

std::string FileUtils::fullPathForFont(const std::string& fontName) const {
  if (auto it = fonts_.find(fontName); it != fonts_.end()) return it->second;
  auto firstOf = [&](const FontFamily& family) -> std::string {
    if (auto bundled = fullPathForFilename(family.bundled); !bundled.empty()) return bundled;
    for (const char* path : family.system)
      if (isRegularFile(path)) return path;
    return {};
  };
  // A real file of that name comes first, so a bundled font wins over the family substituted for
  // its name.
  std::string path = fullPathForFilename(fontName);
  if (path.empty()) {
    if (const FontFamily* family = systemFamily(fontName)) path = firstOf(*family);
  }
  if (!path.empty()) return fonts_[fontName] = path;
  // Not remembered: the font may be bundled later; only the warning is once.
  const bool bold = lower(fontName).find("bold") != std::string::npos;
  path = firstOf(bold ? kBold : kRegular);
  // insert reports true only the first time a name is added, which limits the warning to one per
  // name.
  if (reportedFonts_.insert(fontName).second)
    logf(LogLevel::Warn, "engine", "font %s not found; using %s", fontName.c_str(),
         path.empty() ? "nothing (no font installed)" : path.c_str());
  return path;
}

}  // namespace engine
