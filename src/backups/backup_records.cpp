/*
 * Converts the backup settings, history, entries and status between JSON and records, and reads
 * and writes their files. Reading takes a record either as an object by key or as an array by
 * position, then checks each field with a converter. A converter that fails answers with a text
 * naming the value found and the type expected. Writing builds ordered_json in field order, with
 * absent values as null, and hands it to an atomic write; the settings and history writes may
 * create folders, backup files may not.
 */
#include "backups/backup_records.h"

#include <array>
#include <limits>
#include <utility>

#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// The value found, as the conversion texts name it.
std::string describe(const json& value) {
  // Each kind gets the wording its messages show; for example, 3.5 gives "floating point `3.5`"
  // and true gives "boolean `true`".
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      // A string is shown quoted and escaped, with invalid UTF-8 replaced instead of throwing, so
      // any string read can be described.
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    // Binary and discarded values land here.
    default:
      return "an unsupported value";
  }
}

std::string invalid_type(const json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const json& found, std::string_view expected) {
  return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

Result<bool> boolean_of(const json& value) {
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<std::int64_t> int64_of(const json& value) {
  // is_number_integer is also true for unsigned values, so unsigned ones are excluded here and
  // range-checked below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Values above the i64 maximum are refused as a value, not a type; 9223372036854775808 gives
    // "invalid value: integer `9223372036854775808`, expected i64".
    if (number > static_cast<std::uint64_t>(kInt64Max)) return fail(invalid_value(value, "i64"));
    return static_cast<std::int64_t>(number);
  }
  // Floats, even 24.0, and every non-number are refused as a type.
  return fail(invalid_type(value, "i64"));
}

Result<std::uint64_t> uint64_of(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A signed integer is accepted when not negative; -1 gives "invalid value: integer `-1`,
  // expected u64".
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0) return fail(invalid_value(value, "u64"));
    return static_cast<std::uint64_t>(number);
  }
  return fail(invalid_type(value, "u64"));
}

Result<std::optional<std::string>> optional_text_of(const json& value) {
  // An explicit null and an absent key both read as no value.
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return std::optional<std::string>(value.get<std::string>());
}

Result<std::optional<std::int64_t>> optional_int64_of(const json& value) {
  if (value.is_null()) return std::optional<std::int64_t>();
  Result<std::int64_t> number = int64_of(value);
  if (!number) return fail(number.error());
  return std::optional<std::int64_t>(*number);
}

// The record's fields in order, from an object or an array of `names.size()`
// values; absent object keys read as null.
template <std::size_t N>
Result<std::array<json, N>> fields_of(const json& value, const std::array<const char*, N>& names,
                                      std::string_view record) {
  // Fields not given stay default-constructed JSON null, which the converters read as absent or
  // refuse by type.
  std::array<json, N> fields;
  if (value.is_object()) {
    for (std::size_t i = 0; i < N; ++i) {
      const auto found = value.find(names[i]);
      // Keys match exactly and extra keys are ignored, so "Keep" does not fill keep.
      if (found != value.end()) fields[i] = *found;
    }
    return fields;
  }
  if (value.is_array()) {
    // An array must hold exactly N values; five settings values give "invalid length 5, expected
    // fewer elements in array".
    if (value.size() > N) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected fewer elements in array");
    }
    if (value.size() < N) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected struct " +
                  std::string(record) + " with " + std::to_string(N) + " elements");
    }
    for (std::size_t i = 0; i < N; ++i) fields[i] = value[i];
    return fields;
  }
  // Strings, numbers, booleans and null are refused as a type, e.g. "invalid type: null, expected
  // struct Settings".
  return fail(invalid_type(value, "struct " + std::string(record)));
}

// The order sets the array positions and the key order on disk; the first three are required, and
// folder may be left out.
constexpr std::array<const char*, 4> kSettingsFields = {"enabled", "intervalHours", "keep",
                                                        "folder"};
// Both history fields may be absent: {} reads as no last backup and no error.
constexpr std::array<const char*, 2> kHistoryFields = {"lastBackup", "lastError"};

// A required field present in an object; an array always holds every field.
Status require_field(const json& value, const char* name) {
  // Arrays pass because fields_of already demanded every element; a key present with null counts
  // as present and then fails its type check, except folder.
  if (value.is_object() && !value.contains(name)) {
    return fail(std::string("missing field `") + name + "`");
  }
  return {};
}

// Pretty, through a temporary file; the folder is made when missing.
Status write_record(const fs::path& path, const ordered_json& record) {
  Result<std::string> text = to_stored_json(record);
  if (!text) return fail(text.error());
  // Records may create missing folders, unlike backup files below; a failed text conversion writes
  // nothing.
  return write_text_atomic(path, *text,
                           AtomicWriteRules{.no_folder_text = kInvalidDataDirectoryText,
                                            .make_folders = true,
                                            .rename_failed_prefix = kSaveFailedPrefix});
}

// Absent values are written as null so every key is always present, and the readers turn null back
// into no value.
ordered_json optional_json(const std::optional<std::int64_t>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json optional_json(const std::optional<std::string>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

Result<BackupSettings> backup_settings_from_json(const json& value) {
  Result<std::array<json, 4>> fields = fields_of(value, kSettingsFields, "Settings");
  if (!fields) return fail(fields.error());
  // Checked after fields_of, so a wrong shape fails before a missing field; indexes 0 to 2 are
  // enabled, intervalHours and keep.
  for (std::size_t i = 0; i < 3; ++i) {
    if (Status present = require_field(value, kSettingsFields[i]); !present) {
      return fail(present.error());
    }
  }
  // Fields are converted in order and the first failure is answered, so a bad enabled hides a bad
  // keep.
  Result<bool> enabled = boolean_of((*fields)[0]);
  if (!enabled) return fail(enabled.error());
  // intervalHours is kept as read, zero and negative included.
  Result<std::int64_t> interval = int64_of((*fields)[1]);
  if (!interval) return fail(interval.error());
  // keep refuses negative values; 0 is accepted.
  Result<std::uint64_t> keep = uint64_of((*fields)[2]);
  if (!keep) return fail(keep.error());
  Result<std::optional<std::string>> folder = optional_text_of((*fields)[3]);
  if (!folder) return fail(folder.error());
  return BackupSettings{
      .enabled = *enabled, .interval_hours = *interval, .keep = *keep, .folder = *folder};
}

Result<BackupHistory> backup_history_from_json(const json& value) {
  Result<std::array<json, 2>> fields = fields_of(value, kHistoryFields, "History");
  if (!fields) return fail(fields.error());
  Result<std::optional<std::int64_t>> last_backup = optional_int64_of((*fields)[0]);
  if (!last_backup) return fail(last_backup.error());
  Result<std::optional<std::string>> last_error = optional_text_of((*fields)[1]);
  if (!last_error) return fail(last_error.error());
  return BackupHistory{.last_backup = *last_backup, .last_error = *last_error};
}

ordered_json to_json(const BackupSettings& settings) {
  ordered_json record = ordered_json::object();
  // ordered_json keeps insertion order, so the file reads enabled, intervalHours, keep, folder.
  record["enabled"] = settings.enabled;
  record["intervalHours"] = settings.interval_hours;
  record["keep"] = settings.keep;
  record["folder"] = optional_json(settings.folder);
  return record;
}

ordered_json to_json(const BackupHistory& history) {
  ordered_json record = ordered_json::object();
  record["lastBackup"] = optional_json(history.last_backup);
  record["lastError"] = optional_json(history.last_error);
  return record;
}

ordered_json to_json(const BackupEntry& entry) {
  ordered_json record = ordered_json::object();
  record["id"] = entry.id;
  record["createdAt"] = entry.created_at;
  record["bytes"] = entry.bytes;
  return record;
}

ordered_json to_json(const BackupStatus& status) {
  ordered_json files = ordered_json::array();
  // Entries keep the order given, newest first as listed.
  for (const BackupEntry& entry : status.files) files.push_back(to_json(entry));
  ordered_json record = ordered_json::object();
  record["settings"] = to_json(status.settings);
  record["directory"] = status.directory;
  record["lastBackup"] = optional_json(status.last_backup);
  record["lastError"] = optional_json(status.last_error);
  record["nextBackup"] = optional_json(status.next_backup);
  record["files"] = std::move(files);
  return record;
}

Result<BackupSettings> read_backup_settings(const fs::path& business_folder) {
  Result<std::optional<json>> stored = read_json_file(business_folder / kBackupSettingsFileName);
  if (!stored) return fail(stored.error());
  // A missing file gives the defaults: enabled, every 24 hours, keep 30, default folder.
  if (!*stored) return BackupSettings{};
  return backup_settings_from_json(**stored);
}

Result<BackupHistory> read_backup_history(const fs::path& business_folder) {
  Result<std::optional<json>> stored = read_json_file(business_folder / kBackupHistoryFileName);
  if (!stored) return fail(stored.error());
  // A missing history reads as never backed up, with no error.
  if (!*stored) return BackupHistory{};
  return backup_history_from_json(**stored);
}

// Takes the record file's full path, unlike the readers, which take the business folder.
Status write_backup_settings(const fs::path& path, const BackupSettings& settings) {
  return write_record(path, to_json(settings));
}

Status write_backup_history(const fs::path& path, const BackupHistory& history) {
  return write_record(path, to_json(history));
}

// Backup files may not create folders: write_new_backup makes the backup folder first, and a
// missing one fails with kInvalidBackupFolderText.
Status write_backup_file(const fs::path& path, std::string_view text) {
  return write_text_atomic(path, text,
                           AtomicWriteRules{.no_folder_text = kInvalidBackupFolderText,
                                            .make_folders = false,
                                            .rename_failed_prefix = kPersistFailedPrefix});
}

}  // namespace orvane
