#include "server/store/SqliteCheckpointer.h"

#include "server/log/ServerLog.h"

#include <sys/stat.h>

#include <chrono>

namespace ornaly::store::sqlite {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

}  // namespace

// A checkpoint waits at most 50 ms for a reader or writer to finish, then
// gives up until its next turn.
Checkpointer::Checkpointer(const std::string& path, const CheckpointPolicy& policy)
    : walPath_(path + "-wal"), policy_(policy), connection_(path, "PRAGMA busy_timeout = 50;") {
  // A connection checkpoints only a log it has opened, which its first read
  // of the database does; until then every checkpoint "succeeds" doing nothing.
  connection_.exec("SELECT COUNT(*) FROM sqlite_schema", "checkpointer");
  Bound q = connection_.prepare("PRAGMA page_size", "checkpointer");
  if (q.row()) pageSize_ = q.columnInt(0);
  thread_ = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
}

void Checkpointer::watch(sqlite3* writer) { sqlite3_wal_hook(writer, &Checkpointer::onCommit, this); }

int Checkpointer::onCommit(void* self, sqlite3*, const char*, int pages) {
  auto* me = static_cast<Checkpointer*>(self);
  me->commits_.fetch_add(1, std::memory_order_relaxed);
  std::int64_t bytes = static_cast<std::int64_t>(pages) * me->pageSize_;
  if (bytes >= 4 * me->policy_.walBytes) me->tooLong_.store(true, std::memory_order_relaxed);
  if (bytes >= me->policy_.walBytes) {
    {
      std::lock_guard lock(me->mutex_);
      me->urgent_ = true;
    }
    me->wake_.notify_one();
  }
  return SQLITE_OK;
}

StoreStats Checkpointer::stats() const {
  StoreStats s;
  s.walBytes = walFileBytes();
  s.checkpoints = checkpoints_.load();
  s.checkpointFailures = failures_.load();
  return s;
}

std::int64_t Checkpointer::walFileBytes() const {
  struct stat info {};
  return ::stat(walPath_.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

void Checkpointer::restartIfLong(sqlite3* writer) {
  if (!tooLong_.load(std::memory_order_relaxed)) return;
  if (count(writer, sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr))) {
    tooLong_.store(false, std::memory_order_relaxed);
  }
}

bool Checkpointer::checkpoint(int mode) {
  return count(connection_.handle(), sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, mode, nullptr, nullptr));
}

bool Checkpointer::count(sqlite3* db, int rc) {
  if (rc == SQLITE_OK) {
    checkpoints_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  // Busy means a reader or writer held on: the next turn tries again.
  if (rc != SQLITE_BUSY) {
    failures_.fetch_add(1, std::memory_order_relaxed);
    log::write(log::Level::warn, "store_checkpoint_failed", {{"reason", sqlite3_errmsg(db)}});
  }
  return false;
}

void Checkpointer::run() {
  auto tick = std::chrono::duration<double>(policy_.tickSeconds);
  auto lastPassive = Clock::now();
  auto lastCommit = Clock::now();
  std::uint64_t seenCommits = commits_.load();
  std::uint64_t passedCommits = seenCommits;
  bool truncated = false;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, tick, [this] { return stopping_ || urgent_; });
    if (stopping_) break;
    bool urgent = urgent_;
    urgent_ = false;
    lock.unlock();
    std::uint64_t commits = commits_.load();
    if (commits != seenCommits) {
      seenCommits = commits;
      lastCommit = Clock::now();
      truncated = false;
    }
    if (!truncated && secondsSince(lastCommit) >= policy_.idleSeconds) {
      truncated = checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
      passedCommits = commits;
    } else if (!tooLong_.load() && commits != passedCommits &&
               (urgent || secondsSince(lastPassive) >= policy_.intervalSeconds || walFileBytes() >= policy_.walBytes)) {
      // (A log past its bound is the writer's to restart: a checkpoint
      // running here would only make the writer's attempt busy.)
      checkpoint(SQLITE_CHECKPOINT_PASSIVE);
      passedCommits = commits;
      lastPassive = Clock::now();
    }
    lock.lock();
  }
}

}  // namespace ornaly::store::sqlite
