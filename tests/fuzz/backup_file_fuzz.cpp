// A backup file as the program meets it in a business's backup folder: its
// name and its bytes, raw or inside a backup's own envelope, beside the
// copies an earlier week of backups left there, under the preferences and
// history the input may choose. The listing, the status and
// the restore of a chosen file must answer a value or their error text. A
// refused restore must leave the stored document and its copy as they were;
// an accepted one must leave a store that loads.
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "backups/backup_files.h"
#include "backups/backup_runs.h"
#include "backups/backup_settings.h"
#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "fuzz/scratch_folder.h"
#include "storage/booking_store.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::fuzzing::broken;
using orvane::fuzzing::read_bytes;

// The fixed clock: noon on 10 March 2026, in seconds since 1970.
constexpr std::int64_t kNow = 1'773'144'000;
constexpr std::int64_t kDay = 86'400;
constexpr const char* kBusinessKey = "studio";
// A week of earlier backups: one more copy makes the restore's recovery
// backup rotate the folder, the input's files included.
constexpr int kEarlierBackups = 7;

constexpr const char* kStoredDocument = R"({
  "settings": {"business": "Studio A", "currency": "LKR", "hours": []},
  "staff": [{"id": "s1", "name": "Owner", "role": "Owner"}],
  "services": [{"id": "v1", "name": "Cut", "duration": 60, "price": 1500}],
  "clients": [{"id": "c1", "name": "Nimali", "phone": "077"}],
  "appointments": [
    {"id": "a1", "client": "Nimali", "clientId": "c1", "service": "Cut", "staff": "s1",
     "date": "2026-03-01", "time": "10:00", "duration": 60, "price": 1500, "deposit": 0,
     "status": "Completed"}],
  "roles": ["Owner"], "roleColors": {}, "waitlist": []
})";

struct Business {
  orvane::fuzzing::ScratchFolder scratch{"backup-file"};
  fs::path pristine = scratch.path() / "pristine";
  fs::path data = scratch.path() / "workspace";
  fs::path folder = data / "businesses" / kBusinessKey;
  fs::path backups = data / orvane::kDefaultBackupsFolderName / kBusinessKey;

  Business() {
    ::setenv("TZ", "UTC", 1);
    fs::create_directories(folder);
    if (!orvane::save_document(folder / orvane::kDatabaseFileName, json::parse(kStoredDocument))) {
      broken("the starting document was refused");
    }
    orvane::BackupSettings keep_a_week;
    keep_a_week.keep = kEarlierBackups;
    if (!orvane::configure_backups(data, folder, keep_a_week, kNow)) broken("the settings were refused");
    for (int day = kEarlierBackups; day > 0; --day) {
      if (!orvane::create_backup(data, folder, true, kNow - day * kDay)) broken("a backup failed");
    }
    fs::copy(data, pristine, fs::copy_options::recursive);
  }

  void restore() const {
    fs::remove_all(data);
    fs::copy(pristine, data, fs::copy_options::recursive);
  }
};

const Business& business() {
  static const Business made;
  return made;
}

// A name the listing keeps (any time, a UUID-like tail), or any name.
std::string backup_name(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeRandomLengthString(64);
  const auto time = input.ConsumeIntegral<std::int64_t>();
  const auto digit = input.ConsumeIntegralInRange(0, 9);
  return std::string(orvane::kBackupNamePrefix) + std::to_string(time) +
         "-0f8fad5b-d9cb-469f-a165-70867728950" + std::to_string(digit) +
         std::string(orvane::kBackupNameSuffix);
}

// The file's bytes: raw, or the input's text as the document of an envelope
// naming this workspace.
std::string backup_bytes(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeRandomLengthString(1 << 16);
  const std::string created = std::to_string(input.ConsumeIntegral<std::int64_t>());
  const std::string data = input.ConsumeRandomLengthString(1 << 16);
  return "{\"createdAt\":" + created + ",\"data\":" + data +
         ",\"kind\":\"orvane-bookings-backup\",\"version\":1,\"workspaceKey\":\"" + kBusinessKey +
         "\"}";
}

// One to three files the input names and fills; answers the names written.
// A name that is not one file of the folder is passed over.
std::vector<std::string> write_input_files(const Business& at, FuzzedDataProvider& input) {
  std::vector<std::string> written;
  const int files = input.ConsumeIntegralInRange(1, 3);
  for (int i = 0; i < files; ++i) {
    const std::string name = backup_name(input);
    const std::string bytes = backup_bytes(input);
    const bool one_file = !name.empty() && name != "." && name != ".." &&
                          name.find_first_of(std::string("/\0", 2)) == std::string::npos;
    if (!one_file) continue;
    orvane::fuzzing::write_bytes(at.backups / name, bytes);
    written.push_back(name);
  }
  return written;
}

// Sometimes preferences and a history as a hand-edited file may hold them
// (any interval, any number of copies, any times), in the default folder: a
// chosen folder could lie anywhere on this machine.
void write_input_records(const Business& at, FuzzedDataProvider& input) {
  if (input.ConsumeBool()) {
    orvane::BackupSettings settings;
    settings.enabled = input.ConsumeBool();
    settings.interval_hours = input.ConsumeIntegral<std::int64_t>();
    settings.keep = input.ConsumeIntegralInRange<std::uint64_t>(0, 12);
    if (!orvane::write_backup_settings(at.folder / orvane::kBackupSettingsFileName, settings)) {
      broken("the settings were not written");
    }
  }
  if (input.ConsumeBool()) {
    orvane::BackupHistory history;
    history.last_backup = input.ConsumeIntegral<std::int64_t>();
    if (!orvane::write_backup_history(at.folder / orvane::kBackupHistoryFileName, history)) {
      broken("the history was not written");
    }
  }
}

// A name the input wrote, or one the listing shows.
std::string chosen_id(const Business& at, const std::vector<std::string>& written,
                      FuzzedDataProvider& input) {
  if (!written.empty() && input.ConsumeBool()) return written.back();
  const orvane::Result<std::vector<orvane::BackupEntry>> listed =
      orvane::list_backup_files(at.backups);
  if (!listed || listed->empty()) return input.ConsumeRandomLengthString(64);
  return listed->at(input.ConsumeIntegralInRange<std::size_t>(0, listed->size() - 1)).id;
}

// Whether rotation may take the file: it reads as stored JSON and names this
// workspace's backups.
bool names_this_workspace(const fs::path& file) {
  const orvane::Result<std::optional<json>> read = orvane::read_json_file(file);
  if (!read || !*read || !(*read)->is_object()) return false;
  const json& value = **read;
  return value.value("kind", json()) == orvane::kBackupKind &&
         value.value("workspaceKey", json()) == kBusinessKey;
}

// The input's files that rotation must leave alone, with their bytes.
std::vector<std::pair<fs::path, std::string>> files_to_keep(const Business& at,
                                                            const std::vector<std::string>& written) {
  std::vector<std::pair<fs::path, std::string>> kept;
  for (const std::string& name : written) {
    const fs::path file = at.backups / name;
    if (!names_this_workspace(file)) kept.emplace_back(file, read_bytes(file));
  }
  return kept;
}

struct StoredState {
  orvane::Result<std::optional<json>> document;
  std::string copy;
};

StoredState stored_state(const Business& at) {
  return {orvane::load_document(at.folder / orvane::kDatabaseFileName),
          read_bytes(at.folder / orvane::kBookingsCopyFileName)};
}

// The same copy, and the same document or a load refused with the same text.
bool unchanged(const StoredState& before, const StoredState& after) {
  if (before.copy != after.copy) return false;
  if (before.document.has_value() != after.document.has_value()) return false;
  return before.document ? *before.document == *after.document
                         : before.document.error().text() == after.document.error().text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Business& at = business();
  at.restore();
  FuzzedDataProvider input(data, size);

  const std::vector<std::string> written = write_input_files(at, input);
  write_input_records(at, input);
  (void)orvane::list_backup_files(at.backups);
  (void)orvane::backup_status_of(at.data, at.folder, kNow);

  const auto others = files_to_keep(at, written);
  const StoredState before = stored_state(at);
  const std::string id = chosen_id(at, written, input);
  const orvane::Status restored = orvane::restore_backup(at.data, at.folder, id, kNow);
  for (const auto& [file, bytes] : others) {
    if (read_bytes(file) != bytes) broken("rotation took a file that is no backup of this workspace");
  }
  if (!restored) {
    if (!unchanged(before, stored_state(at))) {
      broken("a refused restore changed the stored document: " + restored.error().text());
    }
    return 0;
  }
  const orvane::Result<std::optional<std::string>> loaded = orvane::load_booking_document(at.folder);
  if (!loaded || !*loaded) broken("a restored document does not load");
  (void)orvane::backup_status_of(at.data, at.folder, kNow);
  return 0;
}
