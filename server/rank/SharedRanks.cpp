#include "server/rank/SharedRanks.h"

#include "server/rank/RankRows.h"

#include <cmath>
#include <limits>

namespace ornaly::rank {
namespace {

// How long one blocking read of the stream waits for a change before the
// follower checks that Redis still holds what it follows.
constexpr int kBlockMs = 200;
constexpr std::size_t kPendingCap = 100000;
constexpr auto kLoadWait = std::chrono::seconds(60);

// Set on the follower thread: a refill it runs must not wait for itself.
thread_local bool onFollower = false;

}  // namespace

std::unique_ptr<SharedRanks> SharedRanks::connect(const RankSettings& settings, RankClock clock) {
  std::unique_ptr<SharedRanks> ranks(new SharedRanks(settings, std::move(clock)));
  if (!ranks->redis_.reachable()) return nullptr;
  ranks->follower_ = std::thread([raw = ranks.get()] { raw->follow(); });
  std::unique_lock guard(ranks->appliedWait_);
  if (!ranks->appliedChanged_.wait_for(guard, kLoadWait, [&] { return ranks->ready_.load(); })) {
    rankLog("the ranks could not be read from Redis at start");
    guard.unlock();
    return nullptr;
  }
  return ranks;
}

SharedRanks::SharedRanks(const RankSettings& settings, RankClock clock)
    : settings_(settings),
      clock_(std::move(clock)),
      local_(clock_),
      redis_(settings),
      reader_(settings.redisHost, settings.redisPort, settings.redisTimeoutMs + kBlockMs) {}

SharedRanks::~SharedRanks() {
  stop_ = true;
  // Ends the follower's blocking read now instead of at its time limit.
  reader_.close();
  if (follower_.joinable()) follower_.join();
}

std::int64_t SharedRanks::wallMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool SharedRanks::write(Change::Kind kind, PlayerId player, double score, std::span<const Board> boards) {
  if (kind == Change::Kind::set && !std::isfinite(score)) {
    rankLog("refusing a non-finite score for player %lld", static_cast<long long>(player));
    return false;
  }
  const std::int64_t now = clock_();
  // While writes wait for Redis, a write goes out under their lock and
  // replaces a waiting one of the same entry: an older waiting write can
  // then never land in Redis after this newer one.
  std::unique_lock waiting(pendingLock_, std::defer_lock);
  if (hasPending_.load()) waiting.lock();
  const std::optional<std::uint64_t> sequence = redis_.write(kind, player, score, boards, now);
  if (sequence && waiting.owns_lock()) {
    for (Board board : boards) pending_.erase({board, player});
    hasPending_ = !pending_.empty();
  }
  if (waiting.owns_lock()) waiting.unlock();
  {
    // The follower may already hold this change, or a later one for the
    // same player: then it has the last word.
    std::lock_guard guard(applyLock_);
    if (!sequence || applied_.load() < *sequence)
      for (Board board : boards) {
        if (kind == Change::Kind::set)
          local_.setIn(board, periodOf(board, now), player, score);
        else
          local_.eraseIn(board, periodOf(board, now), player);
        if (sequence) {
          std::uint64_t& ahead = writtenAhead_[{board, player}];
          ahead = std::max(ahead, *sequence);
        }
      }
  }
  for (Board board : boards) changed(board, player);
  if (!sequence) {
    reachable_ = false;
    std::lock_guard guard(pendingLock_);
    hasPending_ = true;
    for (Board board : boards) {
      if (pending_.size() >= kPendingCap && !pending_.contains({board, player})) {
        rankLog("more than %zu rank writes wait for Redis: this one is left to the store's refill", kPendingCap);
        continue;
      }
      pending_[{board, player}] = {kind, score, now, ++pendingOrder_};
    }
    return false;
  }
  noteWritten(*sequence);
  return true;
}

void SharedRanks::noteWritten(std::uint64_t sequence) {
  std::uint64_t seen = lastWritten_.load();
  while (seen < sequence && !lastWritten_.compare_exchange_weak(seen, sequence)) {
  }
}

bool SharedRanks::set(Board board, PlayerId player, double score) {
  const Board boards[] = {board};
  return write(Change::Kind::set, player, score, boards);
}

bool SharedRanks::erase(Board board, PlayerId player) {
  const Board boards[] = {board};
  return write(Change::Kind::erase, player, 0, boards);
}

bool SharedRanks::setScore(PlayerId player, double score) {
  const Board boards[] = {Board::daily, Board::weekly, Board::allTime};
  return write(Change::Kind::set, player, score, boards);
}

std::optional<Standing> SharedRanks::rank(Board board, PlayerId player) { return local_.rank(board, player); }

std::optional<std::vector<RankEntry>> SharedRanks::top(Board board, std::size_t count) {
  return local_.top(board, count);
}

std::optional<std::vector<RankEntry>> SharedRanks::ahead(Board board, PlayerId player, std::size_t count) {
  return local_.ahead(board, player, count);
}

std::optional<std::uint64_t> SharedRanks::size(Board board) { return local_.size(board); }

std::size_t SharedRanks::memoryBytes(Board board) const { return local_.memoryBytes(board); }

bool SharedRanks::load(Board board, std::span<const RankRow> rows) {
  const std::int64_t now = clock_();
  if (!redis_.load(board, rows, now)) return false;
  const Board boards[] = {board};
  const std::optional<std::uint64_t> sequence = redis_.write(Change::Kind::reload, 0, 0, boards, now);
  if (!sequence) return false;
  noteWritten(*sequence);
  if (onFollower) return true;  // the follower rebuilds everything after a refill
  return waitApplied(*sequence, kLoadWait);
}

bool SharedRanks::waitApplied(std::uint64_t sequence, std::chrono::milliseconds timeout) {
  std::unique_lock guard(appliedWait_);
  return appliedChanged_.wait_for(guard, timeout, [&] { return applied_.load() >= sequence; });
}

void SharedRanks::markApplied(std::uint64_t sequence, const std::string& id) {
  applied_ = sequence;
  position_ = id;
  std::lock_guard guard(appliedWait_);
  appliedChanged_.notify_all();
}

RankHealth SharedRanks::health() const {
  RankHealth h;
  h.shared = true;
  h.rebuilds = rebuilds_.load();
  h.lagSeconds = static_cast<double>(lagMs_.load()) / 1000.0;
  {
    std::lock_guard guard(pendingLock_);
    h.pendingWrites = pending_.size();
  }
  const std::int64_t silentMs = wallMs() - lastContactMs_.load();
  if (!reachable_ || silentMs > settings_.staleAfterMs + kBlockMs)
    h.state = "unreachable";
  else if (rebuilding_)
    h.state = "rebuilding";
  else if (lagMs_.load() > settings_.staleAfterMs)
    h.state = "lagging";
  h.stale = std::string_view(h.state) != "current";
  return h;
}

void SharedRanks::follow() {
  onFollower = true;
  bool rebuild = true;
  bool lost = false;
  auto pause = [this] {
    for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  while (!stop_) {
    if (rebuild) {
      rebuilding_ = true;
      if (!recover(lost)) {
        reachable_ = false;
        pause();
        continue;
      }
      rebuild = lost = false;
      reachable_ = true;
      lastContactMs_ = wallMs();
      rebuilding_ = false;
      ready_ = true;
      markApplied(applied_.load(), position_);
    }
    const std::optional<std::vector<Change>> changes = redis_.changesAfter(reader_, position_, kBlockMs);
    if (!changes) {
      reachable_ = false;
      rebuild = true;
      pause();
      continue;
    }
    lastContactMs_ = wallMs();
    if (changes->empty()) {
      // Quiet: check that Redis still holds the history this index follows,
      // and send writes that failed earlier.
      lagMs_ = 0;
      const std::optional<StreamHead> head = redis_.head();
      bool pending;
      {
        std::lock_guard guard(pendingLock_);
        pending = !pending_.empty();
      }
      if (!head || (pending && !sendPending())) {
        reachable_ = false;
        rebuild = true;
      } else if (head->generation != generation_) {
        rankLog("Redis lost the rank boards this instance follows");
        rebuild = lost = true;
      } else {
        reachable_ = true;
      }
      continue;
    }
    reachable_ = true;
    for (const Change& change : *changes) {
      const std::uint64_t expected = applied_.load() + 1;
      if (change.sequence < expected) {
        rankLog("change %llu follows %llu: Redis lost the boards", static_cast<unsigned long long>(change.sequence),
                static_cast<unsigned long long>(expected - 1));
        rebuild = lost = true;
        break;
      }
      if (change.sequence > expected) {
        rankLog("changes %llu to %llu are gone from the stream: rebuilding the ranks",
                static_cast<unsigned long long>(expected), static_cast<unsigned long long>(change.sequence - 1));
        rebuild = true;
        break;
      }
      if (!apply(change)) {
        rebuild = true;
        break;
      }
      lagMs_ = std::max<std::int64_t>(0, wallMs() - change.writtenMs);
    }
  }
}

bool SharedRanks::apply(const Change& change) {
  if (change.kind == Change::Kind::reload) {
    // Read outside the lock: a write that lands meanwhile is either in what
    // is read or comes later in the stream.
    std::vector<std::pair<Change::Place, std::vector<RankRow>>> boards;
    for (const Change::Place& place : change.places) {
      std::optional<std::vector<RankRow>> rows = redis_.snapshot(place.board, place.period);
      if (!rows) return false;
      boards.emplace_back(place, std::move(*rows));
    }
    std::lock_guard guard(applyLock_);
    for (const auto& [place, rows] : boards) local_.replace(place.board, place.period, rows);
    forgetWrittenUpTo(change.sequence);
    markApplied(change.sequence, change.id);
    return true;
  }
  {
    std::lock_guard guard(applyLock_);
    for (const Change::Place& place : change.places) {
      if (auto ahead = writtenAhead_.find({place.board, change.player}); ahead != writtenAhead_.end()) {
        if (ahead->second > change.sequence) continue;  // a later write of this instance stands
        writtenAhead_.erase(ahead);
      }
      if (change.kind == Change::Kind::set)
        local_.setIn(place.board, place.period, change.player, change.score);
      else
        local_.eraseIn(place.board, place.period, change.player);
    }
    markApplied(change.sequence, change.id);
  }
  for (const Change::Place& place : change.places) changed(place.board, change.player);
  return true;
}

void SharedRanks::forgetWrittenUpTo(std::uint64_t sequence) {
  std::erase_if(writtenAhead_, [&](const auto& entry) { return entry.second <= sequence; });
}

bool SharedRanks::recover(bool lost) {
  if (!redis_.reachable()) return false;
  std::optional<StreamHead> head = redis_.head();
  if (!head) return false;
  // A first start finds the boards as the running instances keep them (the
  // server then loads the store into them); later, other boards than the
  // ones this index was read from mean Redis lost them.
  const bool emptied = lost || (!generation_.empty() && head->generation != generation_);
  if (emptied) {
    if (!lost) rankLog("Redis lost the rank boards this instance follows");
    if (!refillBoards()) return false;
  }
  if (!sendPending()) return false;
  const std::optional<std::string> generation = redis_.claimGeneration();
  head = redis_.head();
  if (!generation || !head) return false;
  generation_ = *generation;
  const std::int64_t now = clock_();
  std::vector<std::vector<RankRow>> boards;
  for (Board board : allBoards) {
    std::optional<std::vector<RankRow>> rows = redis_.snapshot(board, periodOf(board, now));
    if (!rows) return false;
    boards.push_back(std::move(*rows));
  }
  std::lock_guard guard(applyLock_);
  for (std::size_t i = 0; i < boards.size(); ++i) local_.replace(allBoards[i], periodOf(allBoards[i], now), boards[i]);
  // After a loss the numbers start again: what this instance wrote before
  // is part of what was just read.
  if (lastWritten_.load() > head->sequence) lastWritten_ = head->sequence;
  forgetWrittenUpTo(emptied ? std::numeric_limits<std::uint64_t>::max() : head->sequence);
  // Counted before the waiters are woken: one that sees the changes applied
  // sees the rebuild that applied them.
  ++rebuilds_;
  markApplied(head->sequence, head->id);
  return true;
}

bool SharedRanks::refillBoards() {
  // Writes kept back so far are in the store already (it is written before
  // the ranks): once the boards are refilled from it they are there, and
  // sent again they could undo a newer write another instance made since.
  std::uint64_t inStore;
  {
    std::lock_guard guard(pendingLock_);
    inStore = pendingOrder_;
  }
  if (std::optional<bool> done = refill()) {
    if (*done) {
      rankLog("the rank boards were refilled from the store");
      std::lock_guard guard(pendingLock_);
      std::erase_if(pending_, [&](const auto& entry) { return entry.second.order <= inStore; });
      hasPending_ = !pending_.empty();
    }
    return *done;
  }
  // No store to ask: this index is the latest copy there is.
  const std::int64_t now = clock_();
  for (Board board : allBoards) {
    std::vector<RankRow> rows;
    for (const RankEntry& entry : local_.entries(board)) rows.push_back({entry.player, entry.score, now});
    if (!redis_.load(board, rows, now)) return false;
  }
  rankLog("the rank boards were refilled from this instance's index");
  return true;
}

bool SharedRanks::sendPending() {
  // Sent under the lock, so that a request's write of the same entry waits
  // and lands after the older one sent here.
  std::lock_guard guard(pendingLock_);
  const std::int64_t now = clock_();
  for (auto it = pending_.begin(); it != pending_.end(); it = pending_.erase(it)) {
    const auto& [key, write] = *it;
    // A write to a daily or weekly board that has ended since is dropped.
    if (periodOf(key.board, write.at) != periodOf(key.board, now)) continue;
    const Board boards[] = {key.board};
    if (!redis_.write(write.kind, key.player, write.score, boards, write.at)) return false;
  }
  hasPending_ = false;
  return true;
}

}  // namespace ornaly::rank
