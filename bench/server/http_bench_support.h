#pragma once
// Shared by the HTTP benches: a store of ranked players written straight into
// the server's SQLite file, their device keys, the game's myrank request and
// the port a started ornaly-server reports.
#include "support/ChildProcess.h"

#include <cstdint>
#include <string>

namespace ornaly::bench {

inline constexpr const char* kBenchCredential = "YmVuY2gtY3JlZC0x";

// The device key of player 1..N (the store holds their hashes).
std::string deviceKey(std::int64_t player);

// Writes `players` devices and scores into a fresh store at path, in one
// transaction (the store's own calls commit one by one, far too slow here).
bool fillStore(const std::string& path, std::int64_t players);

// The myrank request the game sends for a device key.
std::string myrankBody(const std::string& key);
std::string myrankRequest(const std::string& key);

// The port from the server's first line "listening on HOST:PORT"; 0 when it
// did not come within `seconds` or the server exited.
int waitForListening(const std::string& logFile, testing::ChildProcess& server, int seconds);

}  // namespace ornaly::bench
