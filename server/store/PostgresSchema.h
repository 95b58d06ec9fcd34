#pragma once
// The PostgreSQL schema as numbered migrations, applied in order at start.
#include <pqxx/pqxx>

namespace ornaly::store {

// Brings the schema up to date inside the caller's transaction. False when
// the database holds a newer schema than this server knows.
bool migratePostgres(pqxx::work& transaction);

// The newest schema version this server knows.
int postgresSchemaVersion();

}  // namespace ornaly::store
