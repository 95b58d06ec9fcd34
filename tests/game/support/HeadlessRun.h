#pragma once
// The real executable run headless on a script, over a data folder that
// outlives each run (so a second run is a restart), with the dumps' "state"
// objects collected.
#include <filesystem>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace gametest {

class HeadlessRun {
 public:
  HeadlessRun();
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // Runs the script (after the cross promotion's Back, which goes on to the
  // splash) with the given launcher options; returns the exit status.
  int run(const std::string& script, const std::string& options = "--seed 5 --clock 1767225600");
  const std::vector<rapidjson::Document>& states() const { return states_; }
  std::string errors() const;

 private:
  std::filesystem::path dir_;
  std::vector<rapidjson::Document> states_;
};

}  // namespace gametest
