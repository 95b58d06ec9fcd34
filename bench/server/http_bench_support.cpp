/*
 * Derives everything about a bench player from its number alone: deviceKey computes the key,
 * fillStore saves that key's hash beside a score, and the myrank functions put the key itself into
 * a request. A caller can therefore address a stored player without reading the database back.
 * waitForListening stands apart: it polls a started server's log until the port appears.
 */
#include "http_bench_support.h"

#include "rank_bench_support.h"
#include "server/auth/Secrets.h"
#include "server/store/SqliteStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace ornaly::bench {

// The first 16 hex digits are the mixed number, the last 16 the plain number, so two players never
// share a key. Player 1 gives 9e3779b843248f67 followed by 0000000000000001.
std::string deviceKey(std::int64_t player) {
  std::uint64_t x = static_cast<std::uint64_t>(player) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 31;
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(x),
                static_cast<unsigned long long>(static_cast<std::uint64_t>(player)));
  return text;
}

bool fillStore(const std::string& path, std::int64_t players) {
  // Nothing below creates the devices and scores tables, so the inserts rely on this call coming
  // first.
  if (!store::openSqliteStore(path)) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* device = nullptr;
  sqlite3_stmt* score = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db, "INSERT INTO devices(id, game, key_hash, alias, created) VALUES(?, 'orvane', ?, ?, 0)",
                          -1, &device, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_prepare_v2(db,
                                "INSERT INTO scores(device, name, city, country, score, posted, data) "
                                "VALUES(?, 'n', 'c', 'k', ?, 0, '')",
                                -1, &score, nullptr) == SQLITE_OK;
  for (std::int64_t p = 1; ok && p <= players; ++p) {
    const std::string hash = auth::tokenHash(deviceKey(p));
    const std::string alias = "p" + std::to_string(p);
    sqlite3_bind_int64(device, 1, p);
    sqlite3_bind_text(device, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(device, 3, alias.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(device) == SQLITE_DONE;
    sqlite3_reset(device);
    sqlite3_bind_int64(score, 1, p);
    sqlite3_bind_double(score, 2, scoreOf(p));
    ok = ok && sqlite3_step(score) == SQLITE_DONE;
    sqlite3_reset(score);
  }
  // Both statements must be finalized before sqlite3_close, which otherwise refuses with
  // SQLITE_BUSY; finalizing a null one does nothing. After a failed insert COMMIT is skipped, and
  // closing rolls the open transaction back.
  sqlite3_finalize(device);
  sqlite3_finalize(score);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

int waitForListening(const std::string& logFile, testing::ChildProcess& server, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline && server.running()) {
    std::ifstream log(logFile);
    std::string line;
    while (std::getline(log, line))
      if (line.rfind("listening on ", 0) == 0) return std::atoi(line.substr(line.rfind(':') + 1).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

std::string myrankBody(const std::string& key) {
  return "{\"game\":\"orvane\",\"devID\":\"" + key + "\",\"asc\":0,\"ahead\":2,\"report\":\"all\"}";
}

std::string myrankRequest(const std::string& key) {
  const std::string body = myrankBody(key);
  return "POST /Score.svc/Rest/myrank HTTP/1.1\r\nKelvoraAuth: Basic " + std::string(kBenchCredential) +
         "\r\nContent-Type: application/json\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

}  // namespace ornaly::bench
