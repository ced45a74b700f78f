// The booking document in a workspace's database: load_document rebuilds it
// from the tables, save_document replaces what is stored with a new one, and
// read_setting reads one row of the settings table.
//
// The document's `settings` value is kept whole in the settings row
// kShopSettingsKey. The four collections `appointments`, `clients`, `staff`
// and `services` each have a table of their own, with one column per field
// the store knows; the record fields no column holds, and the document's
// `roles`, `roleColors` and `waitlist`, go into the extension record, one
// JSON object in the settings row kExtensionsKey.
//
// Promises:
// - Each call opens its own connection with open_database, and passes that
//   function's error texts on unchanged.
// - A save happens in one transaction: the new document is stored whole, or
//   the database is left exactly as it was. Database failures answer the
//   database's own text.
// - A load reads all its rows from one snapshot of the database, so it never
//   sees part of a save that commits while it runs, and it never writes. It
//   answers a whole document or an error, never part of a document.
// - A settings or extension record whose text is not JSON fails the load with
//   kDamagedFileText, of kind ErrorKind::kDamagedStore, and is left as it is:
//   read as empty, its contents would be lost at the next save.
// - No value of a document ever becomes part of an SQL text.
// - Nothing here throws, short of running out of memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "db/sqlite_handles.h"
#include "files/json_file.h"

namespace orvane {

inline constexpr const char* kShopSettingsKey = "shop_settings";
inline constexpr const char* kExtensionsKey = "booking_extensions";

// A column value the writer never stores (a null, a blob, invalid UTF-8, a
// text where a number belongs, ...), followed by "table.column".
inline constexpr const char* kWrongValueTypePrefix =
    "The database holds a value of the wrong type in ";

// The stored document, or no value when the database holds none: no shop
// settings row and four empty tables (an extension record alone is no
// document). The document is an object with exactly the keys `settings`,
// `appointments` (by date, then time), `clients`, `staff`, `services` (each
// by name, in byte order), `roles`, `roleColors` and `waitlist`. Every record
// carries all its columns' keys and every extra key its extension entry
// holds.
Result<std::optional<nlohmann::json>> load_document(const std::filesystem::path& database);

// The same, on a connection the caller opened with open_database and that is
// in no transaction.
Result<std::optional<nlohmann::json>> load_document(Connection& connection);

// What a save's appointment rules compare a new document against, read
// without building the stored document: no value when load_document would
// answer none; otherwise an object with `appointments`, each with the keys
// `id`, `date`, `time`, `duration`, `staff` and `status` as load_document
// gives them (in no particular order), and `staff`, each with its `id` and,
// when its extension entry holds one, its `availability`. Fails as
// load_document does for a settings or extension record that is not JSON and
// for a wrong value in the columns it reads; the columns it does not read
// are not looked at.
Result<std::optional<nlohmann::json>> load_stored_schedule(const std::filesystem::path& database);
Result<std::optional<nlohmann::json>> load_stored_schedule(Connection& connection);

// The text of the settings row `key`, or no value when there is none.
Result<std::optional<std::string>> read_setting(const std::filesystem::path& database,
                                                std::string_view key);

// Replaces the stored document with `document`, which may be any JSON value:
// keys that are missing or of another type get the store's defaults, and a
// document without `settings` keeps the stored shop settings. Nothing is
// checked beyond what storing needs: a text that is not valid UTF-8 or
// nesting deeper than kMaxStoredDepth fails with the stored-files' texts
// before the database is opened. Two records of one collection with the same
// id (or both without a text id) fail with the database's unique-constraint
// text.
Status save_document(const std::filesystem::path& database, const nlohmann::json& document);

}  // namespace orvane
