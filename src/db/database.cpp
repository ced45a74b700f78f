// Opening a workspace's database: folders, file, modes and schema.
#include "db/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <string>

#include "files/private_folders.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Read-write, create, URI file names, no per-connection mutex.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// The build fails if the combined flags stop equalling this value, so an edit to kOpenFlags must
// update it too.
static_assert(kOpenFlags == 0x8046);

// Runs in full on every open. Because each CREATE has IF NOT EXISTS, reopening an existing file
// adds only what is missing and keeps every row.
constexpr const char* kSchemaScript = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  password_salt TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  business_name TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS appointments (
  id TEXT PRIMARY KEY,
  client_id TEXT NOT NULL DEFAULT '',
  client TEXT NOT NULL,
  contact TEXT NOT NULL DEFAULT '',
  service TEXT NOT NULL,
  staff TEXT NOT NULL,
  date TEXT NOT NULL,
  time TEXT NOT NULL,
  duration INTEGER NOT NULL DEFAULT 60,
  price REAL NOT NULL DEFAULT 0,
  deposit REAL NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'Confirmed',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS clients (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  contact TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  card_code TEXT NOT NULL DEFAULT '',
  regular INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS staff (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT '',
  color TEXT NOT NULL DEFAULT '#6366f1',
  active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS services (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '',
  duration INTEGER NOT NULL DEFAULT 60,
  price REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_appointments_date ON appointments(date);
CREATE INDEX IF NOT EXISTS idx_appointments_staff ON appointments(staff, date);
CREATE INDEX IF NOT EXISTS idx_clients_name ON clients(name);
CREATE INDEX IF NOT EXISTS idx_clients_card ON clients(card_code);
)sql";

bool has_parent_folder(const fs::path& path) {
  // True only for a path with a non-root part and a non-empty parent. "bookings.db" and "/" give
  // false; "dir/bookings.db" and "/data/bookings.db" give true.
  return path.has_relative_path() && !path.parent_path().empty();
}

// SQLite would create the file readable by everyone; the bookings hold
// customers' details. An existing file keeps its mode, and any failure is
// left for SQLite to report in its own words.
void create_private_file(const fs::path& path) {
  // O_CREAT with 0600 makes a new file owner-only, and without O_EXCL an existing file is opened
  // and left as it is. O_NONBLOCK keeps open from waiting on a FIFO, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
  // The descriptor is only needed to create the file, so it is closed at once; a failed open is
  // ignored here.
  if (fd >= 0) ::close(fd);
}

}  // namespace

Result<Connection> open_database(const fs::path& path) {
  if (!has_parent_folder(path)) return fail(kInvalidDatabasePathText);
  const std::string& name = path.native();
  // The system calls below would quietly cut the path at its first NUL.
  if (name.find('\0') != std::string::npos) {
    return fail(std::string(kCannotOpenDatabasePrefix) + "the path holds a NUL character");
  }
  // The folders must exist before create_private_file can make the file inside them.
  if (Status made = make_private_folders(path.parent_path()); !made) return fail(made.error());
  // This must come before Connection::open, so that SQLite finds the file already made with 0600
  // rather than creating it itself.
  create_private_file(path);

  Result<Connection> connection = Connection::open(name.c_str(), kOpenFlags, kBusyTimeoutMs);
  if (!connection) return fail(kCannotOpenDatabasePrefix + connection.error().text());
  // On a schema failure the caller gets only the error text, but statements that already ran stay
  // in effect in the file.
  if (Status schema = connection->execute(kSchemaScript); !schema) {
    return fail(kSchemaFailedPrefix + schema.error().text());
  }
  return connection;
}

}  // namespace orvane
