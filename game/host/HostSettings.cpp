/*
 * Builds the deployment settings in layers, each overwriting the one before: built-in defaults,
 * the file, the environment, then the server override. File lines and environment variables both
 * pass through apply, so they share key names and checks. Loading only returns a value;
 * hostSettings shows it after setHostSettings has stored it.
 */
#include "game/host/HostSettings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/core/Log.h"

namespace {

constexpr int kMinHeapMb = 16;
constexpr int kMaxHeapMb = 4096;

// Returns a view into the caller's text, so that text must outlive it. The trailing "\r" goes too,
// which lets files with CRLF line ends work.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

void setHeap(HostSettings& settings, std::string_view value, const char* origin) {
  int heap = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), heap);
  // The number must fill the whole text, so "64m" is refused as well as 8 or 5000. A refused value
  // leaves the earlier layer standing: with 128 in the file and "8" in the environment, the heap
  // stays 128.
  if (error != std::errc() || end != value.data() + value.size() || heap < kMinHeapMb || heap > kMaxHeapMb) {
    engine::logf(engine::LogLevel::Warn, "HostSettings", "ignoring JVM heap size from %s (not %d..%d MB)", origin,
                 kMinHeapMb, kMaxHeapMb);
    return;
  }
  settings.jvmHeapMb = heap;
}

void apply(HostSettings& settings, std::string_view key, std::string_view value, const char* origin) {
  if (key == "server")
    settings.server = value;
  else if (key == "credential")
    settings.credential = value;
  else if (key == "modulus")
    settings.modulus = value;
  else if (key == "delement")
    settings.delement = value;
  else if (key == "jvm_heap_mb")
    setHeap(settings, value, origin);
  else
    engine::logf(engine::LogLevel::Warn, "HostSettings", "unknown setting \"%.*s\" in %s", static_cast<int>(key.size()),
                 key.data(), origin);
}

void readFile(HostSettings& settings, const std::string& path) {
  std::ifstream in(path);
  if (!in) return;
  std::error_code error;
  auto permissions = std::filesystem::status(path, error).permissions();
  using std::filesystem::perms;
  // The error test comes first because a failed status reports perms::unknown, whose bits would
  // match this mask.
  if (!error && (permissions & (perms::group_all | perms::others_all)) != perms::none)
    engine::logf(engine::LogLevel::Warn, "HostSettings",
                 "%s is readable by other users but holds the credential and the cipher key (chmod 600)", path.c_str());
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = trim(line);
    // "#" marks a comment only at the start of a line; later in a line it is part of the value.
    if (text.empty() || text.front() == '#') continue;
    auto equals = text.find('=');
    if (equals == std::string_view::npos) {
      engine::logf(engine::LogLevel::Warn, "HostSettings", "ignoring a line without \"=\" in %s", path.c_str());
      continue;
    }
    // Splitting at the first "=" lets a value contain more of them: "modulus = ab==" yields
    // "ab==". An empty value is applied too, so "server =" clears the default.
    apply(settings, trim(text.substr(0, equals)), trim(text.substr(equals + 1)), path.c_str());
  }
}

void readEnvironment(HostSettings& settings) {
  static const struct {
    const char* variable;
    const char* key;
  } kVariables[] = {{"ORNALY_SERVER", "server"},
                    {"ORNALY_CREDENTIAL", "credential"},
                    {"ORNALY_MODULUS", "modulus"},
                    {"ORNALY_DELEMENT", "delement"},
                    {"ORNALY_JVM_HEAP_MB", "jvm_heap_mb"}};
  // Unlike an empty value in the file, an empty variable counts as unset and overrides nothing.
  for (const auto& v : kVariables)
    if (const char* value = std::getenv(v.variable); value && *value) apply(settings, v.key, trim(value), v.variable);
}

HostSettings& current() {
  static HostSettings settings;
  return settings;
}

}  // namespace

std::string HostSettings::serverHostName() const {
  std::string_view url = server;
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

HostSettings loadHostSettings(const std::string& dataFolder, const std::string& serverOverride) {
  HostSettings settings;
  readFile(settings, dataFolder + "/ornaly.conf");
  readEnvironment(settings);
  if (!serverOverride.empty()) settings.server = serverOverride;
  return settings;
}

const HostSettings& hostSettings() { return current(); }

void setHostSettings(HostSettings settings) { current() = std::move(settings); }
