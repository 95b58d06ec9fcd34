// The rank index at scale: builds one board of N players (1,000,000 unless
// given), then prints set/rank/top/ahead rates on 1 and 8 threads, rank
// latency percentiles, bytes per player, and the same rank answered by a
// PostgreSQL COUNT(*) query over the same scores, measured in this run.
//
//   rank_index_bench [players] [seconds per figure]
#include "rank_bench_support.h"
#include "server/rank/MemoryRanks.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace ornaly;
using namespace ornaly::bench;

int main(int argc, char** argv) {
  const std::int64_t players = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("rank index, one board of %lld players, %.1f s per figure\n", static_cast<long long>(players), seconds);

  // Filled before heapBefore is read, so the memory of the rows themselves stays out of the
  // index's heap growth.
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
  // Must be read before the second index below is filled, or its memory would be counted as well.
  const std::size_t heapAfter = heapInUse();
  std::printf("memory: %.1f bytes/player by the index's own count, %.1f bytes/player of heap growth\n",
              static_cast<double>(ranks.memoryBytes(rank::Board::allTime)) / static_cast<double>(players),
              static_cast<double>(heapAfter - heapBefore) / static_cast<double>(players));

  // A second index, filled by single set calls in ascending player order, to compare time and
  // memory with the bulk load above.
  rank::MemoryRanks inserted;
  start = Clock::now();
  for (const rank::RankRow& row : rows) inserted.set(rank::Board::coins, row.player, row.score);
  const double insertSeconds = secondsSince(start);
  std::printf("%-34s  1 thr %12.0f ops/s   (%lld players one by one)\n", "set (insert)",
              static_cast<double>(players) / insertSeconds, static_cast<long long>(players));
  std::printf("memory after one-by-one inserts: %.1f bytes/player\n",
              static_cast<double>(inserted.memoryBytes(rank::Board::coins)) / static_cast<double>(players));

  // Draws from 1 to players, the same ids that rows holds, so a lookup asks for a player who is on
  // the board.
  auto randomPlayer = [players](std::mt19937_64& rng) { return static_cast<rank::PlayerId>(1 + rng() % players); };
  for (int threads : {1, 8}) {
    print("rank", threads, measure(threads, seconds, [&](std::mt19937_64& rng) {
            keep(ranks.rank(rank::Board::allTime, randomPlayer(rng)));
          }));
    print("top 10", threads, measure(threads, seconds, [&](std::mt19937_64&) { keep(ranks.top(rank::Board::allTime, 10)); }));
    print("ahead 10", threads, measure(threads, seconds, [&](std::mt19937_64& rng) {
            keep(ranks.ahead(rank::Board::allTime, randomPlayer(rng), 10));
          }));
    // Comes last in the pass because it changes the board. The 1-thread reads see the loaded
    // scores; the measurements after this one run on scores redrawn from 0 to 400008, the range
    // scoreOf also covers.
    print("set (update)", threads, measure(threads, seconds, [&](std::mt19937_64& rng) {
            ranks.set(rank::Board::allTime, randomPlayer(rng), static_cast<double>(rng() % 400009));
          }));
  }
  // The lambda is called on the spot and its Rate is printed. The writer updates without pause
  // while 8 threads read, and its own calls are not in the figure.
  print("rank, with 1 writer alongside", 8, [&] {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      std::mt19937_64 rng(5);
      while (!stop) ranks.set(rank::Board::allTime, randomPlayer(rng), static_cast<double>(rng() % 400009));
    });
    Rate r = measure(8, seconds,
                     [&](std::mt19937_64& rng) { keep(ranks.rank(rank::Board::allTime, randomPlayer(rng))); });
    stop = true;
    // The writer uses the local stop by reference, so it must end before the lambda returns.
    writer.join();
    return r;
  }());

  // The index figures are already printed when this runs. An exception caught here gives exit code
  // 1, whereas a baseline that postgresBaseline skips returns normally and gives 0.
  try {
    postgresBaseline(players, seconds);
  } catch (const std::exception& e) {
    std::printf("postgres baseline failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
