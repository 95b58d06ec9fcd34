#pragma once
// Deployment settings shared by the game and its desktop host: the game server,
// the request credential and the two cipher key texts. They come from
// "ornaly.conf" in the data folder ("key = value" lines, "#" comments),
// overridden by the environment (ORNALY_SERVER, ORNALY_CREDENTIAL,
// ORNALY_MODULUS, ORNALY_DELEMENT, ORNALY_JVM_HEAP_MB), and --server overrides
// the server. Nothing here is compiled in except the local default server.
#include <string>

struct HostSettings {
  std::string server = "http://127.0.0.1:8080";
  std::string credential;
  std::string modulus;
  std::string delement;
  int jvmHeapMb = 64;

  // The "Host" header value of the server URL: host name, plus ":port" when the
  // URL names one.
  std::string serverHostName() const;
};

// Reads the settings; serverOverride (from --server) wins when not empty.
HostSettings loadHostSettings(const std::string& dataFolder, const std::string& serverOverride = {});

// The settings in force for this run (defaults until setHostSettings).
const HostSettings& hostSettings();
void setHostSettings(HostSettings settings);
