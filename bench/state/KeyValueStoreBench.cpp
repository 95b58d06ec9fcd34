// Latency of a durable set in the key-value store: single sets of each kind,
// and a 25-value record written in one transaction (as the player record is
// saved). A bare SQLite upsert with synchronous=NORMAL, which survives a crash
// of the process but not a power loss, is measured in the same run as the
// baseline. Usage: keyvalue_bench [folder] (default: the current folder; a
// tmpfs folder would hide the cost of the sync).
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/Timing.h"
#include "engine/platform/KeyValueStore.h"

namespace {

constexpr int kRounds = 400;

double bareNormalUpsert(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE t(key TEXT PRIMARY KEY, value) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1,
                     &upsert, nullptr);
  double micros = bench::medianMicros(kRounds, [&](int i) {
    sqlite3_bind_text(upsert, 1, "score", -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, i);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
  });
  sqlite3_finalize(upsert);
  sqlite3_close(db);
  return micros;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(argc > 1 ? argv[1] : ".") / ("keyvalue-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    engine::KeyValueStore store((folder / "store.sqlite").string());
    if (!store.isOpen()) {
      std::fprintf(stderr, "cannot open a store in %s\n", folder.c_str());
      return 1;
    }
    double setInt = bench::medianMicros(kRounds, [&](int i) { store.setInt("bet", i); });
    double setDouble = bench::medianMicros(kRounds, [&](int i) { store.setDouble("score", 500.25 + i); });
    double setString = bench::medianMicros(kRounds,
                                           [&](int i) { store.setString("name", "player " + std::to_string(i)); });
    double record = bench::medianMicros(kRounds, [&](int i) {
      store.transaction([&] {
        bool ok = true;
        for (int k = 0; k < 25; ++k) ok = ok && store.setDouble("field" + std::to_string(k), i + k);
        return ok;
      });
    });
    double baseline = bareNormalUpsert((folder / "baseline.sqlite").string());
    std::printf("durable setInt      %8.1f us (median of %d)\n", setInt, kRounds);
    std::printf("durable setDouble   %8.1f us\n", setDouble);
    std::printf("durable setString   %8.1f us\n", setString);
    std::printf("25-value record     %8.1f us in one transaction (%.1f us per value)\n", record, record / 25);
    std::printf("bare upsert NORMAL  %8.1f us (baseline: survives a process crash, not a power loss)\n", baseline);
    std::printf("setInt / baseline   %8.2f\n", setInt / baseline);
  }
  fs::remove_all(folder);
  return 0;
}
