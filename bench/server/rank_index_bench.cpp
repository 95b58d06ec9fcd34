// The rank index at scale: builds one board of N players (1,000,000 unless
// given), then prints set/rank/top/ahead rates on 1 and 8 threads, rank
// latency percentiles, bytes per player, and the same rank answered by a
// PostgreSQL COUNT(*) query over the same scores, measured in this run.
//
//   rank_index_bench [players] [seconds per figure]
#include "server/rank/MemoryRanks.h"
#include "server/store/PostgresStore.h"
#include "support/PostgresServer.h"

#include <malloc.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace ornaly;
using Clock = std::chrono::steady_clock;

namespace {

// The same scores on both sides: a spread of values with many ties.
double scoreOf(std::int64_t player) { return static_cast<double>((player * 7919) % 400009); }

struct Rate {
  double perSecond = 0;
  double p50us = 0, p99us = 0, p999us = 0;
};

// Runs op on `threads` threads for `seconds`, timing each call.
Rate measure(int threads, double seconds, const std::function<void(std::mt19937_64&)>& op) {
  std::atomic<bool> stop{false};
  std::vector<std::vector<float>> latencies(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      std::mt19937_64 rng(1000 + t);
      auto& mine = latencies[t];
      mine.reserve(1 << 22);
      while (!stop.load(std::memory_order_relaxed)) {
        const auto start = Clock::now();
        op(rng);
        mine.push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& w : workers) w.join();
  std::vector<float> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Rate rate;
  if (all.empty()) return rate;
  rate.perSecond = static_cast<double>(all.size()) / seconds;
  rate.p50us = all[all.size() / 2];
  rate.p99us = all[all.size() * 99 / 100];
  rate.p999us = all[all.size() * 999 / 1000];
  return rate;
}

void print(const char* what, int threads, const Rate& r) {
  std::printf("%-34s %2d thr %12.0f ops/s   p50 %8.2f us   p99 %8.2f us   p99.9 %8.2f us\n", what, threads,
              r.perSecond, r.p50us, r.p99us, r.p999us);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A PostgreSQL COUNT(*) rank over the same N scores, on a private server.
void postgresBaseline(std::int64_t players, double seconds) {
  testing::PostgresServer server;
  if (!server.running()) {
    std::printf("postgres baseline skipped: %s\n", server.failure().c_str());
    return;
  }
  const std::string database = server.freshDatabase();
  if (database.empty() || !store::openPostgresStore({server.conninfo(database), 1})) {
    std::printf("postgres baseline skipped: no database\n");
    return;
  }
  auto start = Clock::now();
  {
    pqxx::connection connection(server.conninfo(database));
    pqxx::work t(connection);
    t.exec_params(
        "INSERT INTO devices(id, game, key_hash, alias, created) "
        "SELECT g, 'orvane', 'k' || g, 'a' || g, 0 FROM generate_series(1::BIGINT, $1) g",
        players);
    t.exec_params(
        "INSERT INTO scores(device, name, city, country, score, posted) "
        "SELECT g, 'n', 'c', 'k', (g * 7919) % 400009, 0 FROM generate_series(1::BIGINT, $1) g",
        players);
    t.commit();
    pqxx::nontransaction n(connection);
    n.exec("VACUUM ANALYZE scores");
  }
  std::printf("postgres: %lld rows loaded in %.1f s\n", static_cast<long long>(players), secondsSince(start));
  // The best plain-SQL form: two index range counts (higher scores, then the
  // ties with a smaller id) over the scores(score DESC, device) index.
  const char* rankSql =
      "SELECT 1 + (SELECT COUNT(*) FROM scores WHERE score > $1) "
      "+ (SELECT COUNT(*) FROM scores WHERE score = $1 AND device < $2)";
  {
    pqxx::connection connection(server.conninfo(database));
    pqxx::nontransaction t(connection);
    std::printf("postgres plan:\n");
    for (const auto& line : t.exec_params(std::string("EXPLAIN ") + rankSql, scoreOf(players / 2), players / 2))
      std::printf("  %s\n", line[0].c_str());
  }
  for (int threads : {1, 8}) {
    std::vector<std::unique_ptr<pqxx::connection>> connections;
    for (int i = 0; i < threads; ++i) connections.push_back(std::make_unique<pqxx::connection>(server.conninfo(database)));
    std::atomic<int> next{0};
    thread_local pqxx::connection* mine = nullptr;
    Rate r = measure(threads, seconds, [&](std::mt19937_64& rng) {
      if (!mine) mine = connections[next++].get();
      const auto player = static_cast<std::int64_t>(1 + rng() % players);
      pqxx::nontransaction t(*mine);
      t.exec_params(rankSql, scoreOf(player), player);
    });
    print("postgres COUNT(*) rank", threads, r);
    mine = nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t players = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("rank index, one board of %lld players, %.1f s per figure\n", static_cast<long long>(players), seconds);

  std::vector<rank::RankRow> rows;
  rows.reserve(players);
  for (std::int64_t p = 1; p <= players; ++p) rows.push_back({p, scoreOf(p), 0});

  // Large blocks come from mmap and are counted apart from the heap arena.
  auto heapInUse = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t heapBefore = heapInUse();
  rank::MemoryRanks ranks;
  auto start = Clock::now();
  ranks.load(rank::Board::allTime, rows);
  std::printf("rebuild from %lld rows: %.3f s\n", static_cast<long long>(players), secondsSince(start));
  const std::size_t heapAfter = heapInUse();
  std::printf("memory: %.1f bytes/player by the index's own count, %.1f bytes/player of heap growth\n",
              static_cast<double>(ranks.memoryBytes(rank::Board::allTime)) / static_cast<double>(players),
              static_cast<double>(heapAfter - heapBefore) / static_cast<double>(players));

  rank::MemoryRanks inserted;
  start = Clock::now();
  for (const rank::RankRow& row : rows) inserted.set(rank::Board::coins, row.player, row.score);
  const double insertSeconds = secondsSince(start);
  std::printf("%-34s  1 thr %12.0f ops/s   (%lld players one by one)\n", "set (insert)",
              static_cast<double>(players) / insertSeconds, static_cast<long long>(players));
  std::printf("memory after one-by-one inserts: %.1f bytes/player\n",
              static_cast<double>(inserted.memoryBytes(rank::Board::coins)) / static_cast<double>(players));

  auto randomPlayer = [players](std::mt19937_64& rng) { return static_cast<rank::PlayerId>(1 + rng() % players); };
  for (int threads : {1, 8}) {
    print("rank", threads, measure(threads, seconds, [&](std::mt19937_64& rng) {
            ranks.rank(rank::Board::allTime, randomPlayer(rng));
          }));
    print("top 10", threads, measure(threads, seconds, [&](std::mt19937_64&) { ranks.top(rank::Board::allTime, 10); }));
    print("ahead 10", threads, measure(threads, seconds, [&](std::mt19937_64& rng) {
            ranks.ahead(rank::Board::allTime, randomPlayer(rng), 10);
          }));
    print("set (update)", threads, measure(threads, seconds, [&](std::mt19937_64& rng) {
            ranks.set(rank::Board::allTime, randomPlayer(rng), static_cast<double>(rng() % 400009));
          }));
  }
  print("rank, with 1 writer alongside", 8, [&] {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      std::mt19937_64 rng(5);
      while (!stop) ranks.set(rank::Board::allTime, randomPlayer(rng), static_cast<double>(rng() % 400009));
    });
    Rate r = measure(8, seconds, [&](std::mt19937_64& rng) { ranks.rank(rank::Board::allTime, randomPlayer(rng)); });
    stop = true;
    writer.join();
    return r;
  }());

  try {
    postgresBaseline(players, seconds);
  } catch (const std::exception& e) {
    std::printf("postgres baseline failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
