#include "backups/backup_runs.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "backups/backup_checks_file.h"
#include "backups/backup_copies.h"
#include "backups/backup_data.h"
#include "backups/backup_files.h"
#include "files/folder_entries.h"
#include "files/json_file.h"
#include "files/private_folders.h"
#include "text/json_text.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSecondsPerHour = 3600;

std::int64_t saturate(bool overflowed, std::int64_t value, bool toward_max) {
  if (!overflowed) return value;
  return toward_max ? std::numeric_limits<std::int64_t>::max()
                    : std::numeric_limits<std::int64_t>::min();
}

std::int64_t interval_seconds(const BackupSettings& settings) {
  std::int64_t product = 0;
  const bool overflowed = __builtin_mul_overflow(settings.interval_hours, kSecondsPerHour, &product);
  return saturate(overflowed, product, settings.interval_hours > 0);
}

std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  const bool overflowed = __builtin_add_overflow(a, b, &sum);
  return saturate(overflowed, sum, b > 0);
}

std::int64_t saturating_difference(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  const bool overflowed = __builtin_sub_overflow(a, b, &difference);
  return saturate(overflowed, difference, b < 0);
}

fs::path history_path(const fs::path& business_folder) {
  return business_folder / kBackupHistoryFileName;
}

// The backup file's compact text with its keys in byte order; `data` is
// already such a text.
std::string backup_file_text(std::int64_t now, std::string_view data, const std::string& key) {
  std::string text;
  text.reserve(data.size() + key.size() + 128);
  text += "{\"createdAt\":";
  text += std::to_string(now);
  text += ",\"data\":";
  text += data;
  text += ",\"kind\":\"";
  text += kBackupKind;
  text += "\",\"version\":";
  text += std::to_string(kBackupVersion);
  text += ",\"workspaceKey\":";
  append_valid_json_string(text, key);
  text += '}';
  return text;
}

// The newest listed copy dated at or before `now` that is one of this
// workspace's backups. A copy dated later proves no recent backup: the clock
// may have been set back since it was made. Files are checked newest first
// until one is ours, so a folder of our own copies costs one check;
// `known_own` names a copy already known to be ours, which is not checked.
std::optional<BackupEntry> newest_own_backup(const fs::path& folder,
                                             const std::vector<BackupEntry>& entries,
                                             const std::string& key, std::int64_t now,
                                             std::string_view known_own = {}) {
  for (const BackupEntry& entry : entries) {
    if (entry.created_at > now) continue;
    if (entry.id == known_own || is_whole_copy_of(folder / entry.id, key)) return entry;
  }
  return std::nullopt;
}

// Keeps the new file and the `keep` - 1 newest other copies of ours; deletes
// our copies beyond them, in list order. Files that are not ours are neither
// counted nor deleted, so none of them takes a real copy's place.
Status rotate(const fs::path& folder, const std::string& new_name, std::uint64_t keep,
              const std::string& key) {
  if (keep == 0) return {};
  Result<std::vector<BackupEntry>> others = list_backup_files(folder);
  if (!others) return fail(others.error());
  std::erase_if(*others, [&](const BackupEntry& entry) { return entry.id == new_name; });
  // Too few files for any to be beyond the copies to keep: none is read.
  if (others->size() < keep) return {};
  std::uint64_t kept = 0;
  for (const BackupEntry& entry : *others) {
    const fs::path path = folder / entry.id;
    if (!is_whole_copy_of(path, key)) continue;
    if (kept < keep - 1) {
      ++kept;
      continue;
    }
    std::error_code error;
    fs::remove(path, error);
    if (error) return fail(kRotationFailedPrefix + error.message());
    forget_copy(path);
  }
  return {};
}

// Writes a new backup file of `data`, then rotates; answers the file's name.
Result<std::string> write_new_backup(const fs::path& folder, const std::string& key,
                                     std::int64_t now, std::string_view data,
                                     const BackupSettings& settings) {
  if (now < 0) return fail(kClockBefore1970Text);
  const std::string text = backup_file_text(now, data, key);
  if (text.size() > kMaxListedBackupBytes) return fail(kBackupTooLargeText);
  if (Status made = make_private_folders(folder); !made) return fail(made.error());
  Result<std::string> name = new_backup_name(now);
  if (!name) return fail(name.error());
  if (Status written = write_backup_file(folder / *name, text); !written) {
    return fail(written.error());
  }
  remember_written_copy(folder / *name, key);
  if (Status rotated = rotate(folder, *name, settings.keep, key); !rotated) {
    return fail(rotated.error());
  }
  return name;
}

// The status's settings, folder, error and files; its times are left to
// status_as_of. A folder that cannot be listed shows its text as the error.
BackupStatus listed_status(const BackupSettings& settings, const BackupHistory& history,
                           const fs::path& folder) {
  BackupStatus status;
  status.settings = settings;
  status.directory = utf8_lossy(folder.string());
  status.last_error = history.last_error;
  Result<std::vector<BackupEntry>> entries = list_business_backups(folder, settings);
  if (entries) {
    status.files = std::move(*entries);
  } else {
    status.last_error = entries.error().text();
  }
  return status;
}

// The status record as of `now`: its last backup is the newest own copy
// dated at or before `now` (as newest_own_backup finds it, with `known_own`),
// and the next one interval after that.
Result<BackupStatus> status_as_of(const fs::path& data_folder, const fs::path& business_folder,
                                  std::int64_t now, std::string_view known_own) {
  Result<BackupSettings> settings = read_backup_settings(business_folder);
  if (!settings) return fail(settings.error());
  Result<BackupHistory> history = read_backup_history(business_folder);
  if (!history) return fail(history.error());
  Result<fs::path> folder = backup_folder(data_folder, business_folder, *settings);
  if (!folder) return fail(folder.error());
  Result<std::string> key = workspace_key(business_folder);
  if (!key) return fail(key.error());
  recall_copy_checks(business_folder, *folder);

  BackupStatus status = listed_status(*settings, *history, *folder);
  const std::optional<BackupEntry> last =
      newest_own_backup(*folder, status.files, *key, now, known_own);
  if (last) status.last_backup = last->created_at;
  if (settings->enabled) {
    status.next_backup =
        saturating_sum(status.last_backup.value_or(0), interval_seconds(*settings));
  }
  return status;
}

// The run's steps in the business's backup folder; every failure goes back
// to create_backup to be recorded.
Result<BackupStatus> run_in_folder(const fs::path& data_folder, const fs::path& business_folder,
                                   const fs::path& folder, const BackupSettings& settings,
                                   bool force, std::int64_t now) {
  Result<std::vector<BackupEntry>> entries = list_business_backups(folder, settings);
  if (!entries) return fail(entries.error());
  Result<std::string> key = workspace_key(business_folder);
  if (!key) return fail(key.error());
  // Every run, due or not (the pages ask after each sign-in), clears what a
  // copy killed before its rename left; no other copy is under way, as runs
  // hold the session lock.
  remove_temp_leftovers(folder);
  if (!force) {
    const std::optional<BackupEntry> last = newest_own_backup(folder, *entries, *key, now);
    if (last && saturating_difference(now, last->created_at) < interval_seconds(settings)) {
      return status_as_of(data_folder, business_folder, now, last->id);
    }
  }

  Result<std::optional<std::string>> data = read_backup_data(business_folder);
  if (!data) return fail(data.error());
  if (!*data) return backup_status_of(data_folder, business_folder, now);

  Result<std::string> name = write_new_backup(folder, *key, now, **data, settings);
  if (!name) return fail(name.error());
  if (Status recorded = write_backup_history(history_path(business_folder),
                                             BackupHistory{.last_backup = now, .last_error = std::nullopt});
      !recorded) {
    return fail(recorded.error());
  }
  return status_as_of(data_folder, business_folder, now, *name);
}

// The run: what earlier runs of the program found in the folder is recalled
// first, and what this one found is kept after it, also when it failed.
Result<BackupStatus> run_backup(const fs::path& data_folder, const fs::path& business_folder,
                                bool force, std::int64_t now) {
  Result<BackupSettings> settings = read_backup_settings(business_folder);
  if (!settings) return fail(settings.error());
  if (!force && !settings->enabled) return backup_status_of(data_folder, business_folder, now);

  Result<fs::path> folder = backup_folder(data_folder, business_folder, *settings);
  if (!folder) return fail(folder.error());
  recall_copy_checks(business_folder, *folder);
  Result<BackupStatus> status =
      run_in_folder(data_folder, business_folder, *folder, *settings, force, now);
  // A chosen folder that is away (a drive not plugged in) would list as
  // empty: what was kept of its files stays for when it is back.
  if (check_chosen_folder(*settings)) keep_copy_checks(business_folder, *folder);
  return status;
}

// The failure's text becomes the history's lastError; whether that write
// succeeds does not change the answer. A history that cannot be read is left
// as it is: its own failure may be the answer, which says nothing was
// overwritten.
void record_failure(const fs::path& business_folder, const std::string& text) {
  Result<BackupHistory> history = read_backup_history(business_folder);
  if (!history) return;
  BackupHistory recorded = *history;
  recorded.last_error = text;
  [[maybe_unused]] Status written = write_backup_history(history_path(business_folder), recorded);
}

}  // namespace

Result<std::vector<BackupEntry>> list_business_backups(const fs::path& folder,
                                                       const BackupSettings& settings) {
  if (Status available = check_chosen_folder(settings); !available) {
    return fail(available.error());
  }
  return list_backup_files(folder);
}

Result<BackupStatus> create_backup(const fs::path& data_folder, const fs::path& business_folder,
                                   bool force, std::int64_t now) {
  Result<BackupStatus> status = run_backup(data_folder, business_folder, force, now);
  if (!status) record_failure(business_folder, status.error().text());
  return status;
}

Result<BackupStatus> backup_status_of(const fs::path& data_folder,
                                      const fs::path& business_folder, std::int64_t now) {
  return status_as_of(data_folder, business_folder, now, {});
}

}  // namespace orvane
