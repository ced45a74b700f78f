// The one way to reach a workspace's database file: open_database makes sure
// the file's folder exists, opens or creates the file, sets the connection's
// modes and creates every table and index that is missing.
//
// Promises:
// - The whole schema script runs on every open. It only creates what is
//   missing: no table is ever altered or dropped, and existing rows are left
//   as they are. There is no schema version.
// - Every open leaves the file in write-ahead-log mode, with foreign keys on
//   and normal synchronisation, and the connection waits up to
//   kBusyTimeoutMs for a lock held by another connection.
// - Folders it creates get mode 0700; a database file it creates gets 0600,
//   and SQLite gives its log and shared-memory files the same mode.
// - Each operation opens its own connection and closes it when it returns;
//   a connection is used by one thread only.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "db/sqlite_handles.h"

namespace orvane {

// A workspace folder's store: the database, and the JSON copy of its
// document that every save writes beside it (an older installation's only
// store, which the database imports once).
inline constexpr const char* kDatabaseFileName = "bookings.db";
inline constexpr const char* kBookingsCopyFileName = "bookings.json";

inline constexpr const char* kInvalidDatabasePathText = "Invalid database path";
inline constexpr const char* kCannotOpenDatabasePrefix = "Cannot open database: ";
inline constexpr const char* kSchemaFailedPrefix = "Database schema initialization failed: ";

inline constexpr int kBusyTimeoutMs = 5000;

// Fails with kInvalidDatabasePathText when `path` has no parent folder (an
// empty path, a bare root, a bare file name); with the system's text alone
// when the folder cannot be created; with kCannotOpenDatabasePrefix and the
// database's text when the file cannot be opened; with kSchemaFailedPrefix
// and the database's text when a statement of the schema fails (statements
// before it stay in effect).
Result<Connection> open_database(const std::filesystem::path& path);

}  // namespace orvane
