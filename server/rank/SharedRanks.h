#pragma once
// Ranks shared by every instance on one Redis, answered from memory. Writes go
// to Redis (the sorted sets and the change stream, in one script) and to this
// instance's own index at once; a follower thread reads the stream with a
// blocking XREAD and applies the other instances' changes to the index, so
// rank, top and ahead never leave the process.
//
// The follower rebuilds the index from the sorted sets at start, after it
// lost Redis, and when it finds changes missing (the stream was trimmed past
// its position), then follows the stream from the position it rebuilt at.
// When Redis has lost the boards (restarted empty or flushed: the change
// counter went back), the boards are first refilled from the store through
// the refill hook, or, without one, from this instance's index.
//
// While Redis is out of reach reads go on from the index, health() says the
// ranks are stale, and writes are kept (the latest per player and board) to
// be sent once Redis answers again.
#include "server/rank/MemoryRanks.h"
#include "server/rank/RedisBoards.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

namespace ornaly::rank {

class SharedRanks final : public Ranks {
 public:
  // nullptr (reason logged) when Redis does not answer or the first rebuild
  // fails.
  static std::unique_ptr<SharedRanks> connect(const RankSettings& settings, RankClock clock);
  ~SharedRanks() override;

  bool set(Board board, PlayerId player, double score) override;
  bool erase(Board board, PlayerId player) override;
  bool setScore(PlayerId player, double score) override;
  std::optional<Standing> rank(Board board, PlayerId player) override;
  std::optional<std::vector<RankEntry>> top(Board board, std::size_t count) override;
  std::optional<std::vector<RankEntry>> ahead(Board board, PlayerId player, std::size_t count) override;
  std::optional<std::uint64_t> size(Board board) override;
  // Fills Redis (see Ranks::load), then waits until the follower has read
  // the board back into this instance's index.
  bool load(Board board, std::span<const RankRow> rows) override;
  std::size_t memoryBytes(Board board) const override;
  RankHealth health() const override;

  // The sequence number of the last change this instance wrote, and waiting
  // until its index holds every change up to a number (tests and benches
  // measure agreement between instances with these).
  std::uint64_t lastWritten() const { return lastWritten_.load(); }
  bool waitApplied(std::uint64_t sequence, std::chrono::milliseconds timeout);

 private:
  SharedRanks(const RankSettings& settings, RankClock clock);

  bool write(Change::Kind kind, PlayerId player, double score, std::span<const Board> boards);
  void follow();
  // Brings the index back in line with Redis; false when Redis failed.
  bool recover(bool lost);
  bool refillBoards();
  bool sendPending();
  bool apply(const Change& change);
  void markApplied(std::uint64_t sequence, const std::string& id);
  void noteWritten(std::uint64_t sequence);
  std::int64_t wallMs() const;

  RankSettings settings_;
  RankClock clock_;
  MemoryRanks local_;
  RedisBoards redis_;
  RedisPool reader_;  // the follower's own connection for blocking reads

  // Held while a change is applied to the index, so a write from a request
  // thread never overwrites a later change the follower applied first.
  std::mutex applyLock_;
  std::atomic<std::uint64_t> applied_{0};
  std::string position_ = "0-0";  // the stream entry id applied last (follower only)
  std::string generation_;        // of the boards the index was read from (follower only)
  std::mutex appliedWait_;
  std::condition_variable appliedChanged_;
  std::atomic<std::uint64_t> lastWritten_{0};

  struct PendingKey {
    Board board;
    PlayerId player;
    auto operator<=>(const PendingKey&) const = default;
  };
  struct PendingWrite {
    Change::Kind kind;
    double score;
    std::int64_t at;
    std::uint64_t order;  // of pendingOrder_, when it was kept back
  };
  // Entries this instance wrote that the follower has not read back yet,
  // with the write's sequence number: an older change read meanwhile must
  // not undo them (guarded by applyLock_).
  std::map<PendingKey, std::uint64_t> writtenAhead_;
  void forgetWrittenUpTo(std::uint64_t sequence);
  mutable std::mutex pendingLock_;
  std::map<PendingKey, PendingWrite> pending_;
  std::atomic<bool> hasPending_{false};  // pending_ is not empty (read without the lock)
  std::uint64_t pendingOrder_ = 0;       // counts writes kept back (guarded by pendingLock_)

  std::atomic<bool> reachable_{true};
  std::atomic<bool> rebuilding_{true};
  std::atomic<bool> ready_{false};
  std::atomic<std::int64_t> lastContactMs_{0};
  std::atomic<std::int64_t> lagMs_{0};
  std::atomic<std::uint64_t> rebuilds_{0};
  std::atomic<bool> stop_{false};
  std::thread follower_;
};

}  // namespace ornaly::rank
