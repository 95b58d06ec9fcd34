/*
 * Times an operation called back to back from several threads and turns the samples into a rate
 * and percentiles. measure lets each worker fill its own vector, merges the vectors after the join
 * and hands them to summarise, whose Rate goes to print. postgresBaseline takes the same path with
 * a SQL rank query, after loading rows whose scores come from the formula in scoreOf.
 */
#include "rank_bench_support.h"

#include "server/store/PostgresStore.h"
#include "support/PostgresServer.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace ornaly::bench {

// Player 1 gets 7919 and player 51 gets 403869 % 400009 = 3860. Scores repeat every 400009
// players, so among 1,000,000 players each score is held by two or three.
double scoreOf(std::int64_t player) { return static_cast<double>((player * 7919) % 400009); }

// Sorts the caller's vector in place. With 1000 samples the percentiles are the elements at 500,
// 990 and 999; the index stays below the size for any count. No samples gives a Rate of zeros.
Rate summarise(std::vector<float>& all, double seconds) {
  Rate rate;
  if (all.empty()) return rate;
  std::sort(all.begin(), all.end());
  rate.perSecond = static_cast<double>(all.size()) / seconds;
  rate.p50us = all[all.size() / 2];
  rate.p99us = all[all.size() * 99 / 100];
  rate.p999us = all[all.size() * 999 / 1000];
  return rate;
}

Rate measure(int threads, double seconds, const std::function<void(std::mt19937_64&)>& op) {
  std::atomic<bool> stop{false};
  std::vector<std::vector<float>> latencies(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      std::mt19937_64 rng(1000 + t);
      auto& mine = latencies[t];
      // Room for 4,194,304 samples, so the vector does not reallocate between timed calls before
      // that.
      mine.reserve(1 << 22);
      while (!stop.load(std::memory_order_relaxed)) {
        const auto start = Clock::now();
        op(rng);
        mine.push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  // The join must come before the merge: until then the workers still append to their vectors.
  for (auto& w : workers) w.join();
  std::vector<float> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  return summarise(all, seconds);
}

void print(const char* what, int threads, const Rate& r) {
  std::printf("%-34s %3d thr %12.0f ops/s   p50 %8.2f us   p99 %8.2f us   p99.9 %8.2f us\n", what, threads, r.perSecond,
              r.p50us, r.p99us, r.p999us);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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
    // The score expression must stay equal to scoreOf, because the timed query passes
    // scoreOf(player) as the score of that device.
    t.exec_params(
        "INSERT INTO scores(device, name, city, country, score, posted) "
        "SELECT g, 'n', 'c', 'k', (g * 7919) % 400009, 0 FROM generate_series(1::BIGINT, $1) g",
        players);
    t.commit();
    // VACUUM cannot run inside a transaction block, hence the commit first and a nontransaction
    // here.
    pqxx::nontransaction n(connection);
    n.exec("VACUUM ANALYZE scores");
  }
  std::printf("postgres: %lld rows loaded in %.1f s\n", static_cast<long long>(players), secondsSince(start));
  // The best plain-SQL form: two range counts (higher scores, then the ties
  // with a smaller id) over the scores(score DESC, device) index.
  const char* rankSql =
      "SELECT 1 + (SELECT COUNT(*) FROM scores WHERE score > $1) "
      "+ (SELECT COUNT(*) FROM scores WHERE score = $1 AND device < $2)";
  for (int threads : {1, 8}) {
    std::vector<std::unique_ptr<pqxx::connection>> connections;
    for (int i = 0; i < threads; ++i)
      connections.push_back(std::make_unique<pqxx::connection>(server.conninfo(database)));
    std::atomic<int> next{0};
    thread_local pqxx::connection* mine = nullptr;
    Rate r = measure(threads, seconds, [&](std::mt19937_64& rng) {
      // Each worker has its own copy of mine, null at first, and takes the next unused connection
      // on its first call, so no two threads share one.
      if (!mine) mine = connections[next++].get();
      const auto player = static_cast<std::int64_t>(1 + rng() % players);
      pqxx::nontransaction t(*mine);
      t.exec_params(rankSql, scoreOf(player), player);
    });
    print("postgres COUNT(*) rank", threads, r);
    mine = nullptr;
  }
}

}  // namespace ornaly::bench
