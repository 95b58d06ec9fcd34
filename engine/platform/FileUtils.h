#pragma once
// Finds the game's files. A relative name is looked up in each search path in
// order and finally in the resource root (the asset folder the launcher
// found); a search path is absolute or relative to the root, and "" means the
// root itself. Font names resolve the same way, and the system names the
// game uses ("Arial Bold", "Arial", "Helvetica", …) map to Liberation Sans or
// DejaVu Sans (bundled under fonts/ or installed by the system), so a label
// always has a font. The writable path is the player's data folder.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class FileUtils {
 public:
  static FileUtils* getInstance();

  void setDefaultResourceRootPath(const std::string& root);
  // Absolute, ending in '/' (empty until set).
  const std::string& getDefaultResourceRootPath() const { return root_; }

  void setSearchPaths(const std::vector<std::string>& paths);
  void addSearchPath(const std::string& path, bool front = false);
  const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

  // Absolute path of an existing file, or "" when it is nowhere.
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
  static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

  // Whole file contents; empty (and a log line) when missing or unreadable.
  std::string getStringFromFile(const std::string& name) const;
  std::vector<uint8_t> getDataFromFile(const std::string& name) const;

  // The player's data folder, ending in '/'.
  std::string getWritablePath() const;

  // A TrueType file for a font file name or a system font name; falls back
  // to a default sans (bold when the name says so), logging once per name.
  // "" only when no font is installed at all.
  std::string fullPathForFont(const std::string& fontName) const;
  // The font for characters the chosen one lacks (DejaVu Sans, which has
  // far more symbols than Liberation Sans); "" when not installed.
  std::string fallbackFontPath(bool bold) const;

 private:
  std::string root_;
  std::vector<std::string> searchPaths_;
  mutable std::unordered_map<std::string, std::string> found_;
  mutable std::unordered_map<std::string, std::string> fonts_;
  mutable std::unordered_set<std::string> reportedFonts_;
};

}  // namespace engine
