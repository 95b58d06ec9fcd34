#pragma once
// The real executable run headless on a script, over a data folder that
// outlives each run (so a second run is a restart), with its stdout lines and
// the dumps' "state" objects collected.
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
  const std::vector<std::string>& lines() const { return lines_; }
  std::string errors() const;
  // The folder the runs keep their store in, for reading it back after a run.
  std::string dataFolder() const { return (dir_ / "data").string(); }

 private:
  std::filesystem::path dir_;
  std::vector<rapidjson::Document> states_;
  std::vector<std::string> lines_;
};

}  // namespace gametest
