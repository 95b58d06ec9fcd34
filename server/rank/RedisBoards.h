#pragma once
// The shared side of the ranks: one Redis sorted set per board, and a change
// stream that every write appends to in the same script, so each instance can
// keep its own index current by following the stream.
//
// Each board is one key; a daily or weekly board's key names its period and
// expires a day after the period ends, so a new period simply starts on a new,
// empty key. Redis orders equal scores by member bytes, ascending. Scores are
// stored negated and members are fixed-width decimal ids, so ZRANK's
// ascending order is exactly the rank order: higher score first, then the
// smaller id.
//
// Every change carries a sequence number one past the previous change's (a
// counter kept beside the stream). A follower that sees a number it did not
// expect has missed changes (the stream was trimmed past it) or Redis lost
// its data (the counter went back).
#include "server/rank/Ranks.h"
#include "server/rank/RedisPool.h"

#include <span>

namespace ornaly::rank {

struct Change {
  enum class Kind { set, erase, reload };
  std::uint64_t sequence = 0;
  std::string id;              // the stream entry's id
  std::int64_t writtenMs = 0;  // Redis's clock when it was written
  Kind kind = Kind::set;
  PlayerId player = 0;
  double score = 0;
  struct Place {
    Board board;
    std::int64_t period;
  };
  std::vector<Place> places;  // the boards (and their periods) it touches
};

// Where the stream stands: the last change's sequence number and entry id,
// and the generation of the boards: a random text set once the boards are
// filled, so a Redis that lost them (restarted empty, flushed) shows a
// different one or none.
struct StreamHead {
  std::uint64_t sequence = 0;  // 0: Redis holds no change history at all
  std::string id = "0-0";
  std::string generation;
};

// Where a read of a board in slices stands: the last entry read, as Redis
// holds it (its stored score and member), empty before the first slice.
struct BoardCursor {
  std::string score;
  std::string member;
  bool done = false;  // the last slice has been read
};

class RedisBoards {
 public:
  explicit RedisBoards(const RankSettings& settings);

  bool reachable();
  // Applies a change to the boards and appends it to the stream in one
  // script; answers its sequence number, nullopt when Redis did not take it.
  // A reload change touches no board: it tells followers to read the board
  // again.
  std::optional<std::uint64_t> write(Change::Kind kind, PlayerId player, double score, std::span<const Board> boards,
                                     std::int64_t now);
  // Adds the rows to the board in Redis (see Ranks::load); the caller then
  // announces a reload.
  bool load(Board board, std::span<const RankRow> rows, std::int64_t now);
  std::optional<StreamHead> head();
  // The boards' generation, made now if there is none.
  std::optional<std::string> claimGeneration();
  // The board of `period` as Redis holds it, read in slices (see slice).
  std::optional<std::vector<RankRow>> snapshot(Board board, std::int64_t period);
  // Up to `count` entries of the board in rank order, the first ones after
  // the cursor's entry, read in one script; advances the cursor. Slices
  // start where the last entry read would stand now, not at a rank counted
  // before, so an entry that no write touches while the board is read is in
  // exactly one slice however the others move meanwhile.
  std::optional<std::vector<RankRow>> slice(Board board, std::int64_t period, BoardCursor& cursor, std::size_t count);
  // The changes after entry `after`, waiting up to blockMs for the first;
  // empty when none came, nullopt when Redis could not be read. `reader` is a
  // connection of the caller's own, since the call blocks it.
  std::optional<std::vector<Change>> changesAfter(RedisPool& reader, const std::string& after, int blockMs);

 private:
  struct Key {
    std::string name;
    std::int64_t ttl = 0;  // seconds from now; 0: never expires
  };
  Key keyOf(Board board, std::int64_t now) const;
  std::string periodKey(Board board, std::int64_t period) const;
  void expire(std::vector<Command>& batch, const Key& key) const;
  // ZADDs the rows in batches; onlyMissing keeps the entries already there.
  bool addRows(const std::string& key, const std::vector<RankRow>& rows, bool onlyMissing);

  std::string prefix_;
  std::string sequenceKey_;
  std::string streamKey_;
  std::string generationKey_;
  std::size_t streamLength_;
  RedisPool pool_;
};

}  // namespace ornaly::rank
