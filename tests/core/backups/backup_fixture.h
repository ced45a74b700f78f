// What the backup suites share: a data folder with one business ("ada") in
// a fresh temporary folder, a stored booking document, backup files placed
// by hand with a chosen time, kind and owner, and the copies a run made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backups/backup_files.h"
#include "backups/backup_records.h"
#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"
#include "db/document_store.h"

namespace orvane::testing_support {

// 2023-11-14 22:13:20 UTC, a whole day's worth of seconds from any copy the
// suites place before it.
inline constexpr std::int64_t kNow = 1'700'000'000;
inline constexpr std::int64_t kDay = 86'400;

// A backup file as create_backup writes it, of `document` for `key`.
inline std::string backup_text(std::int64_t created_at, const nlohmann::json& document,
                               const std::string& key = "ada",
                               const std::string& kind = kBackupKind) {
  return nlohmann::json{{"createdAt", created_at},
                        {"data", document},
                        {"kind", kind},
                        {"version", 1},
                        {"workspaceKey", key}}
      .dump();
}

// The default settings with one field changed.
inline BackupSettings keeping(std::uint64_t keep) {
  BackupSettings settings;
  settings.keep = keep;
  return settings;
}
inline BackupSettings every(std::int64_t interval_hours) {
  BackupSettings settings;
  settings.interval_hours = interval_hours;
  return settings;
}
inline BackupSettings in_folder(std::string folder) {
  BackupSettings settings;
  settings.folder = std::move(folder);
  return settings;
}
inline BackupSettings disabled() {
  BackupSettings settings;
  settings.enabled = false;
  return settings;
}

class BackupFolders : public testing::Test {
 protected:
  BackupFolders() { std::filesystem::create_directories(business()); }

  std::filesystem::path data() const { return root_.path() / "workspace"; }
  std::filesystem::path business() const { return data() / "businesses" / "ada"; }
  std::filesystem::path backups() const { return data() / "backups" / "ada"; }

  void store(const nlohmann::json& document) {
    const Status stored = save_document(business() / "bookings.db", document);
    ASSERT_TRUE(stored) << stored.error().text();
  }

  // A backup-named file in `folder` holding `text`; answers its name. The
  // UUID's last digits are `serial`, so that names of one time differ.
  std::string place(std::int64_t created_at, const std::string& text, int serial = 0,
                    std::filesystem::path folder = {}) {
    if (folder.empty()) folder = backups();
    std::filesystem::create_directories(folder);
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", serial);
    const std::string name = "orvane-auto-" + std::to_string(created_at) + "-" + uuid + ".json";
    std::ofstream(folder / name, std::ios::binary) << text;
    return name;
  }

  std::set<std::string> names_in(const std::filesystem::path& folder) const {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempFolder root_;
};

// A business with a stored document, whose runs the suites make and count.
class BackupRuns : public BackupFolders {
 protected:
  BackupRuns() { store(valid_document()); }

  void configure(const BackupSettings& settings) {
    ASSERT_TRUE(write_backup_settings(business() / kBackupSettingsFileName, settings));
  }
  // Names in the backup folder that carry `now`: the copies a run at `now` made.
  int made_at(std::int64_t now) const {
    const std::string prefix = "orvane-auto-" + std::to_string(now) + "-";
    int count = 0;
    for (const std::string& name : names_in(backups())) count += name.starts_with(prefix);
    return count;
  }
  BackupHistory history() const { return read_backup_history(business()).value(); }
};

}  // namespace orvane::testing_support
