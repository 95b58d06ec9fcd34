// Headless start to first frame: runs `ornaly --headless --no-host` (the
// game without the JVM, then the engine demo) on a script that draws one
// frame into a screenshot and quits, and prints the median wall time of the
// whole process (start, first frame, PNG, exit) over 15 runs; goal <= 150 ms.
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "ornaly-startup-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  std::ofstream(dir / "first.script") << "frames 1\nshot " << (dir / "first.png").string() << "\nquit\n";
  for (const char* what : {"game", "demo"}) {
    const std::string command = std::string(ORNALY_BINARY_DIR) + "/desktop/ornaly --headless --no-host" +
                                (std::string(what) == "demo" ? " --demo" : "") + " --data-dir " +
                                (dir / "data").string() + " --seed 1 --clock 1767225600 --script " +
                                (dir / "first.script").string() + " >/dev/null 2>&1";
    std::vector<double> ms;
    for (int i = 0; i < 16; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      const int status = std::system(command.c_str());
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("headless start (%s): ornaly failed (status %d)\n", what, status);
        return 1;
      }
      if (i > 0) ms.push_back(took);  // the first run warms the disk cache
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "headless start to first frame, %s (whole process, first frame written as PNG): median %.1f ms, min %.1f ms"
        "  (goal <= 150 ms)\n",
        what, ms[ms.size() / 2], ms.front());
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
