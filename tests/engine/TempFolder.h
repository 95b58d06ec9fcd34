/*
 * Gives a test a directory of its own for the lifetime of one object: the constructor makes it,
 * write() fills it, and the destructor deletes the tree.
 */
#pragma once
// A private folder under the system temp folder, removed with its contents.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace enginetest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ornaly-engine-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern then holds the real name. If it fails, path_
    // stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  void write(const std::string& name, const std::string& contents) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << contents;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace enginetest
