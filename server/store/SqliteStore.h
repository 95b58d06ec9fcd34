#pragma once
// The default backend: one SQLite file in WAL mode, created with its schema on
// first open. Writes run on one connection behind a mutex (score writes share
// transactions); reads run on a small pool of connections of their own, which
// WAL lets read while the writer writes. Statements are prepared once per
// connection and reused.
#include "server/store/Store.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ornaly::store {

// When the write-ahead log is copied back into the database (see
// SqliteCheckpointer.h).
struct CheckpointPolicy {
  double intervalSeconds = 1.0;       // a passive checkpoint at least this often while writes come in
  std::int64_t walBytes = 8ll << 20;  // and at once when the log grows past this
  double idleSeconds = 2.0;           // a truncating one after this long without writes
  double tickSeconds = 0.05;
};

struct SqliteOptions {
  // "normal" survives a crash of the server process; "full" also a power loss.
  bool fullSync = false;
  int readers = 4;  // read connections
  CheckpointPolicy checkpoints;
};

// Opens (creating when absent) the database at path; nullptr with a logged
// reason when the file cannot be opened, is not a database of ours or is
// damaged.
std::unique_ptr<Store> openSqliteStore(const std::string& path, const SqliteOptions& options = {});

}  // namespace ornaly::store
