#pragma once
// The default backend: one SQLite file in WAL mode, created with its schema on
// first open. One connection serves every thread behind a mutex; statements
// are prepared once and reused.
#include "server/store/Store.h"

#include <memory>
#include <string>

namespace ornaly::store {

struct SqliteOptions {
  // "normal" survives a crash of the server process; "full" also a power loss.
  bool fullSync = false;
};

// Opens (creating when absent) the database at path; nullptr with a logged
// reason when the file cannot be opened or is not a database of ours.
std::unique_ptr<Store> openSqliteStore(const std::string& path, const SqliteOptions& options = {});

}  // namespace ornaly::store
