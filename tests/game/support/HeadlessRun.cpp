/*
 * Drives the desktop program as a child process through the shell, exchanging script, stdout and
 * stderr as files in one temporary folder. Each run() replaces the collected lines and states and
 * overwrites those files, so errors() speaks of the latest run, while the data folder below stays
 * until the destructor.
 */
#include "tests/game/support/HeadlessRun.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace gametest {

HeadlessRun::HeadlessRun() {
  std::string pattern = (fs::temp_directory_path() / "ornaly-run-XXXXXX").string();
  dir_ = mkdtemp(pattern.data());
}

HeadlessRun::~HeadlessRun() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

int HeadlessRun::run(const std::string& script, const std::string& options) {
  states_.clear();
  lines_.clear();
  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before the program starts.
  std::ofstream(dir_ / "run.script") << "frames 1\nkey back\n" << script;
  const std::string command = std::string(ORNALY_BINARY_DIR) + "/desktop/ornaly --headless --no-host --data-dir " +
                              dataFolder() + " " + options + " --script " + (dir_ / "run.script").string() + " >" +
                              (dir_ / "out.txt").string() + " 2>" + (dir_ / "err.txt").string();
  const int status = std::system(command.c_str());
  std::ifstream out(dir_ / "out.txt");
  for (std::string line; std::getline(out, line);) {
    lines_.push_back(line);
    rapidjson::Document dump;
    dump.Parse(line.c_str());
    if (!dump.HasParseError() && dump.IsObject() && dump.HasMember("state")) {
      rapidjson::Document state;
      // The copy uses the new document's own allocator because dump and its memory end with this
      // iteration.
      state.CopyFrom(dump["state"], state.GetAllocator());
      states_.push_back(std::move(state));
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string HeadlessRun::errors() const {
  std::ifstream in(dir_ / "err.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace gametest
