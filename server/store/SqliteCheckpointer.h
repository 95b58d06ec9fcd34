#pragma once
// Keeps the SQLite write-ahead log short. The log grows with every commit
// until a checkpoint copies it back into the database file; SQLite's own
// checkpoint would run inside whichever commit crosses its threshold, so it is
// off and this runs on a connection and thread of its own instead:
// - PASSIVE (never waits for anyone) once writes have come in and either the
//   interval has passed or the log has grown past its size;
// - TRUNCATE (waits for a moment without readers or writers, then gives the
//   disk back) once the store has been idle for a while.
// Under writes that never pause a passive checkpoint never catches up (the
// log starts over only once all of it is copied), so past four times the
// size the writer itself runs a RESTART checkpoint between two transactions:
// it pays a short wait so the log stays bounded.
// The write connection reports each commit through SQLite's WAL hook.
#include "server/store/SqliteConnection.h"
#include "server/store/SqliteStore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace ornaly::store::sqlite {

class Checkpointer {
 public:
  // Throws Unavailable when its connection cannot open.
  Checkpointer(const std::string& path, const CheckpointPolicy& policy);
  // Stops the thread and truncates the log a last time.
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // Installs the commit hook on the write connection.
  void watch(sqlite3* writer);
  // Called by the writer between transactions: restarts the log when it has
  // grown past its bound.
  void restartIfLong(sqlite3* writer);
  StoreStats stats() const;

 private:
  static int onCommit(void* self, sqlite3* db, const char* name, int pages);
  void run();
  bool checkpoint(int mode);
  bool count(sqlite3* db, int rc);
  std::int64_t walFileBytes() const;

  std::string walPath_;
  CheckpointPolicy policy_;
  Connection connection_;
  std::atomic<std::uint64_t> commits_{0};
  std::atomic<bool> tooLong_{false};
  std::atomic<std::uint64_t> checkpoints_{0};
  std::atomic<std::uint64_t> failures_{0};
  std::int64_t pageSize_ = 4096;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool urgent_ = false;
  std::thread thread_;
};

}  // namespace ornaly::store::sqlite
