#pragma once
// The backend for deployments that outgrow one machine: PostgreSQL through
// libpqxx. The schema is brought up to date by numbered migrations when the
// store opens (under an advisory lock, so instances starting together do not
// race). A small pool of connections serves the server's threads; a
// connection that breaks is replaced on the next call.
#include "server/store/Store.h"

#include <memory>
#include <string>

namespace ornaly::store {

struct PostgresOptions {
  // A libpq connection string ("host=/run/postgresql dbname=ornaly user=…").
  // It may hold a password: it is never logged.
  std::string conninfo;
  int poolSize = 8;
};

// nullptr with a logged reason when the database cannot be reached or its
// schema is newer than this server knows.
std::unique_ptr<Store> openPostgresStore(const PostgresOptions& options);

}  // namespace ornaly::store
