// The records of the automatic backups of one business: its preferences
// (automatic-backup-settings.json), the outcome of its last run
// (automatic-backup-history.json), one entry per backup file as the pages see
// it, and the status record the backup commands answer.
//
// Promises:
// - A missing settings or history file reads as the defaults; a file that
//   exists is used as read (out-of-range values included) or refused with
//   the reader's text, and never changed by a read.
// - Both files are written pretty in field order through a temporary file
//   (mode 0600) moved over the target; a backup file compact, by the caller's
//   text, the same way, in a folder that must already exist.
// - Every answer to the pages is compact, in field order, with absent values
//   as null.
// Nothing here holds a lock: callers hold the workspace's session lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr const char* kBackupSettingsFileName = "automatic-backup-settings.json";
inline constexpr const char* kBackupHistoryFileName = "automatic-backup-history.json";
inline constexpr const char* kBackupKind = "orvane-bookings-backup";
inline constexpr int kBackupVersion = 1;
inline constexpr const char* kInvalidBackupFolderText = "Invalid backup folder";
inline constexpr const char* kPersistFailedPrefix = "failed to persist temporary file: ";

struct BackupSettings {
  bool enabled = true;
  std::int64_t interval_hours = 24;
  std::uint64_t keep = 30;
  std::optional<std::string> folder;  // none: the default folder

  bool operator==(const BackupSettings&) const = default;
};

struct BackupHistory {
  std::optional<std::int64_t> last_backup;
  std::optional<std::string> last_error;

  bool operator==(const BackupHistory&) const = default;
};

struct BackupEntry {
  std::string id;  // the file's name
  std::int64_t created_at = 0;
  std::uint64_t bytes = 0;

  bool operator==(const BackupEntry&) const = default;
};

struct BackupStatus {
  BackupSettings settings;
  std::string directory;
  std::optional<std::int64_t> last_backup;  // the newest own copy the runs count
  std::optional<std::string> last_error;
  std::optional<std::int64_t> next_backup;
  std::vector<BackupEntry> files;  // every listed file, newest first
};

// The record from a JSON object (keys matched exactly, others ignored) or an
// array of its fields in order. Texts: "missing field `keep`", "invalid
// type: ..., expected ...", "invalid value: ..., expected ...", "invalid
// length ..., expected ...".
Result<BackupSettings> backup_settings_from_json(const nlohmann::json& value);
Result<BackupHistory> backup_history_from_json(const nlohmann::json& value);

nlohmann::ordered_json to_json(const BackupSettings& settings);
nlohmann::ordered_json to_json(const BackupHistory& history);
nlohmann::ordered_json to_json(const BackupEntry& entry);
nlohmann::ordered_json to_json(const BackupStatus& status);

// The files in `business_folder`; the defaults when they do not exist.
Result<BackupSettings> read_backup_settings(const std::filesystem::path& business_folder);
Result<BackupHistory> read_backup_history(const std::filesystem::path& business_folder);

// Pretty, in field order; the folder is made when missing.
Status write_backup_settings(const std::filesystem::path& path, const BackupSettings& settings);
Status write_backup_history(const std::filesystem::path& path, const BackupHistory& history);

// `text` (the backup file's compact JSON) into a new file at `path`, whose
// folder must exist.
Status write_backup_file(const std::filesystem::path& path, std::string_view text);

}  // namespace orvane
