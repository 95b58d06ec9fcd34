#include "tests/server/support/RankBackends.h"

#include "server/rank/MemoryRanks.h"
#include "server/rank/SharedRanks.h"
#include "tests/server/support/RedisServer.h"

#include <atomic>

namespace ornaly::rank {
namespace {

// Two instances on one Redis, used the way a load balancer spreads requests:
// writes and reads alternate between them. After each write both instances
// are given time to hold it, so every read must agree with the writes on
// either instance.
class InstancePair final : public Ranks {
 public:
  InstancePair(std::unique_ptr<SharedRanks> a, std::unique_ptr<SharedRanks> b) : a_(std::move(a)), b_(std::move(b)) {}

  bool set(Board board, PlayerId player, double score) override { return settled(writer().set(board, player, score)); }
  bool erase(Board board, PlayerId player) override { return settled(writer().erase(board, player)); }
  bool setScore(PlayerId player, double score) override { return settled(writer().setScore(player, score)); }
  bool load(Board board, std::span<const RankRow> rows) override { return settled(writer().load(board, rows)); }
  std::optional<Standing> rank(Board board, PlayerId player) override { return reader().rank(board, player); }
  std::optional<std::vector<RankEntry>> top(Board board, std::size_t count) override {
    return reader().top(board, count);
  }
  std::optional<std::vector<RankEntry>> ahead(Board board, PlayerId player, std::size_t count) override {
    return reader().ahead(board, player, count);
  }
  std::optional<std::uint64_t> size(Board board) override { return reader().size(board); }
  std::size_t memoryBytes(Board board) const override { return a_->memoryBytes(board); }

 private:
  SharedRanks& writer() { return ++writes_ % 2 ? *a_ : *b_; }
  SharedRanks& reader() { return ++reads_ % 2 ? *a_ : *b_; }
  bool settled(bool written) {
    if (!written) return false;
    const std::uint64_t last = std::max(a_->lastWritten(), b_->lastWritten());
    return a_->waitApplied(last, std::chrono::seconds(10)) && b_->waitApplied(last, std::chrono::seconds(10));
  }

  std::unique_ptr<SharedRanks> a_, b_;
  unsigned writes_ = 0, reads_ = 0;
};

}  // namespace

RankSettings redisRankSettings() {
  // A fresh prefix per call keeps the boards of two test instances apart
  // unless a test shares settings on purpose.
  static std::atomic<int> next{0};
  RankSettings settings;
  settings.backend = "redis";
  settings.redisPort = testing::RedisServer::shared()->port();
  settings.redisKeyPrefix = "test" + std::to_string(next++) + ":rank";
  return settings;
}

std::vector<RankBackend> rankBackends() {
  auto redisMissing = [] { return testing::RedisServer::shared()->missing(); };
  return {
      {"memory", 4000, [] { return std::string(); },
       [](RankClock clock) -> std::unique_ptr<Ranks> { return std::make_unique<MemoryRanks>(std::move(clock)); }},
      {"redis", 600, redisMissing, [](RankClock clock) { return makeRanks(redisRankSettings(), std::move(clock)); }},
      {"two_instances", 400, redisMissing,
       [](RankClock clock) -> std::unique_ptr<Ranks> {
         const RankSettings shared = redisRankSettings();
         auto a = SharedRanks::connect(shared, clock);
         auto b = SharedRanks::connect(shared, clock);
         if (!a || !b) return nullptr;
         return std::make_unique<InstancePair>(std::move(a), std::move(b));
       }},
  };
}

}  // namespace ornaly::rank
