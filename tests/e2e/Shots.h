#pragma once
// Screenshots of end-to-end runs: with ORNALY_SHOTS_DIR set (scripts/shots/online
// sets it), a script line that writes the frame there; otherwise nothing.
#include <cstdlib>
#include <string>

namespace e2e {

inline std::string shot(const char* name) {
  const char* folder = std::getenv("ORNALY_SHOTS_DIR");
  if (!folder || !*folder) return "";
  return std::string("shot ") + folder + "/" + name + ".png\n";
}

}  // namespace e2e
