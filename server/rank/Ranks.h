#pragma once
// The rank engine owns every leaderboard's order and answers rank, top-N and
// "players just ahead"; the store owns the scores themselves and the API asks
// this engine only for positions. Ranks start at 1 (the highest score); equal
// scores are ordered by the smaller player id first, so every backend and every
// server instance gives the same answer for the same data.
//
// Daily and weekly boards belong to a period (the UTC day; the ISO week, which
// starts on Monday 00:00 UTC): the first operation after a period ends finds
// the board empty. A clock stepped back never empties a board (Redis answers
// from the earlier period's key until the clock is forward again). Time comes
// from an injected clock so tests can cross the boundaries.
//
// One Ranks holds the boards of one game. Every implementation is safe to call
// from many server threads at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

namespace ornaly::rank {

enum class Board : std::uint8_t { daily, weekly, allTime, coins };
inline constexpr Board allBoards[] = {Board::daily, Board::weekly, Board::allTime, Board::coins};
const char* boardName(Board board);  // "daily", "weekly", "all", "coins"

// The store's numeric id of whoever is ranked (the device for the score
// boards, the account for the coin board).
using PlayerId = std::int64_t;

// Seconds since the Unix epoch, UTC.
using RankClock = std::function<std::int64_t()>;
RankClock systemRankClock();

// The period a timed board's entries belong to: days or ISO weeks since the
// epoch; 0 for the untimed boards.
std::int64_t periodOf(Board board, std::int64_t unixSeconds);

struct RankEntry {
  PlayerId player = 0;
  double score = 0;
  std::uint64_t rank = 0;  // 1-based
  bool operator==(const RankEntry&) const = default;
};

// A player's place on one board; rank 0 means the player is not on it.
struct Standing {
  std::uint64_t rank = 0;
  double score = 0;
  bool operator==(const Standing&) const = default;
};

// One stored score used to rebuild a board at start; `at` is when it was
// written (seconds since the epoch), which decides whether a daily or weekly
// row still belongs to the current period.
struct RankRow {
  PlayerId player = 0;
  double score = 0;
  std::int64_t at = 0;
};

// What the server hands a rank backend so it can mend itself and tell others
// what changed. Both are called from the backend's own threads.
struct RankHooks {
  // Refills every board from the store (Redis lost its data); true when done.
  std::function<bool()> refill;
  // A player's entry on a board changed, here or on another instance.
  std::function<void(Board, PlayerId)> changed;
};

// How current this instance's ranks are. A stale instance still answers from
// what it holds; the operator sees why in /health and /metrics.
struct RankHealth {
  bool shared = false;  // ranks shared with other instances
  bool stale = false;
  const char* state = "current";  // "current", "unreachable", "rebuilding", "lagging"
  double lagSeconds = 0;          // age of the last change applied when it arrived
  std::uint64_t rebuilds = 0;
  std::uint64_t pendingWrites = 0;  // writes kept here until Redis takes them
};

// Every operation returns false / nullopt only when the backend could not
// answer (a Redis connection lost, a non-finite score); the reason is logged.
class Ranks {
 public:
  virtual ~Ranks() = default;

  // Insert or update the player's score.
  virtual bool set(Board board, PlayerId player, double score) = 0;
  // Removing a player who is not on the board succeeds.
  virtual bool erase(Board board, PlayerId player) = 0;

  virtual std::optional<Standing> rank(Board board, PlayerId player) = 0;
  // The first `count` players, rank 1 first.
  virtual std::optional<std::vector<RankEntry>> top(Board board, std::size_t count) = 0;
  // Up to `count` players ranked immediately above `player`, best first and
  // ending with the one just ahead; empty when the player leads or is absent.
  virtual std::optional<std::vector<RankEntry>> ahead(Board board, PlayerId player, std::size_t count) = 0;
  virtual std::optional<std::uint64_t> size(Board board) = 0;

  // Fills the board from `rows` (the store's rows at start). Timed boards
  // keep only the rows of the current period; when a player has several rows
  // the last one wins. An in-process board is replaced by the rows. A shared
  // board (Redis) that already has entries belongs to instances that are
  // running and writing: it only gains the players it lacks, since what it
  // holds is as new as the store or newer, and a load never undoes a write.
  virtual bool load(Board board, std::span<const RankRow> rows) = 0;

  // Bytes the backend holds in this process for the board's index.
  virtual std::size_t memoryBytes(Board board) const = 0;

  // A posted score goes to the daily, weekly and all-time boards at once.
  virtual bool setScore(PlayerId player, double score);

  // Hooks replace the earlier ones; an empty set detaches the caller, and
  // returns only once no hook of it is running.
  virtual void setHooks(RankHooks hooks);
  virtual RankHealth health() const { return {}; }

 protected:
  void changed(Board board, PlayerId player);
  // Runs the refill hook: whether it succeeded, nullopt when there is none.
  std::optional<bool> refill();

 private:
  mutable std::shared_mutex hooksLock_;
  RankHooks hooks_;
};

struct RankSettings {
  std::string backend = "memory";  // "memory" or "redis"
  std::string redisHost = "127.0.0.1";
  int redisPort = 6379;
  std::string redisKeyPrefix = "ornaly:rank";  // instances sharing ranks use one prefix
  int redisTimeoutMs = 1000;
  // Changes kept in the change stream for instances that fall behind; one
  // that falls further rebuilds from the sorted sets.
  std::size_t streamLength = 100000;
  // A shared instance whose last change arrived older than this, or that has
  // not heard from Redis for this long, reports itself stale.
  int staleAfterMs = 1000;
};

// nullptr (reason logged) for an unknown backend or an unreachable Redis.
std::unique_ptr<Ranks> makeRanks(const RankSettings& settings, RankClock clock = systemRankClock());

}  // namespace ornaly::rank
