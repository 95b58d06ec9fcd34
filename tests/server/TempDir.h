#pragma once
// A private folder under the system temp directory, removed with its contents
// when the test ends; tests run in parallel, so each gets its own.
#include <filesystem>
#include <string>

namespace ornaly::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace ornaly::testing
