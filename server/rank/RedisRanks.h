#pragma once
// Ranks kept in Redis sorted sets, so every server instance that shares one
// Redis (and one key prefix) answers the same ranks. Each board is one key;
// a daily or weekly board's key names its period and expires a day after the
// period ends, so a new period simply starts on a new, empty key.
//
// Redis orders equal scores by member bytes, ascending. Scores are stored
// negated and members are fixed-width decimal ids, so ZRANK's ascending order
// is exactly the rank order: higher score first, then the smaller id.
#include "server/rank/RedisPool.h"
#include "server/rank/Ranks.h"

namespace ornaly::rank {

class RedisRanks final : public Ranks {
 public:
  // nullptr (reason logged) when Redis does not answer PING.
  static std::unique_ptr<RedisRanks> connect(const RankSettings& settings, RankClock clock);

  bool set(Board board, PlayerId player, double score) override;
  bool erase(Board board, PlayerId player) override;
  std::optional<Standing> rank(Board board, PlayerId player) override;
  std::optional<std::vector<RankEntry>> top(Board board, std::size_t count) override;
  std::optional<std::vector<RankEntry>> ahead(Board board, PlayerId player, std::size_t count) override;
  std::optional<std::uint64_t> size(Board board) override;
  bool load(Board board, std::span<const RankRow> rows) override;
  // Redis holds the boards in its own process: nothing here.
  std::size_t memoryBytes(Board board) const override;

 private:
  RedisRanks(const RankSettings& settings, RankClock clock);

  struct Key {
    std::string name;
    std::int64_t ttl = 0;  // seconds from now; 0: never expires
  };
  Key keyOf(Board board, std::int64_t now) const;
  Key keyOf(Board board) const { return keyOf(board, clock_()); }
  // Adds the expiry of a timed key to a batch that writes it. The time to live
  // is relative, so Redis's own clock does not matter.
  void expire(std::vector<Command>& batch, const Key& key) const;
  // ZADDs the rows in batches; onlyMissing keeps the entries already there.
  bool addRows(const std::string& key, const std::vector<RankRow>& rows, bool onlyMissing);
  std::optional<std::vector<RankEntry>> entries(const redisReply& pairs, std::uint64_t firstRank) const;

  std::string prefix_;
  RankClock clock_;
  RedisPool pool_;
};

}  // namespace ornaly::rank
