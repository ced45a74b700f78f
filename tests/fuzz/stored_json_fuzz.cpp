// The stored JSON files as the program reads them at start and at sign-in:
// one file's bytes, as a damaged or hostile disk would hold them, read as an
// owner account, a login list, a business profile, the backup preferences
// and history and the installation identifier, and carried over from a
// legacy folder by the start's set-up. Each reader must answer a value or its
// error text and leave the file as it was; a value the reader accepts must
// survive the writer's stored form unchanged; whatever the set-up carried
// over must read again, with no temporary file left.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/installation_id.h"
#include "app/setup.h"
#include "auth/account.h"
#include "auth/account_files.h"
#include "auth/business_profile.h"
#include "backups/backup_records.h"
#include "db/database.h"
#include "files/json_file.h"
#include "fuzz/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using orvane::fuzzing::broken;

const orvane::fuzzing::ScratchFolder& scratch() {
  static const orvane::fuzzing::ScratchFolder folder("stored-json");
  return folder;
}

// Every file name a reader below looks for, all holding the input.
constexpr const char* kStoredFiles[] = {
    orvane::kOwnerFileName,           orvane::kLoginsFileName,
    orvane::kRegistrationFileName,    orvane::kBackupSettingsFileName,
    orvane::kBackupHistoryFileName,   orvane::kInstallationIdFileName,
};

// The stored form of an accepted value reads back as the same value.
void check_stored_form(const nlohmann::json& value) {
  const orvane::Result<std::string> text = orvane::to_stored_json(value);
  if (!text) return;  // refused (invalid UTF-8, too deep): its text is the answer
  const nlohmann::json again = nlohmann::json::parse(*text, nullptr, false);
  if (again.is_discarded() || again != value) broken("the stored form does not read back");
}

// A record read from a value is written back as a value that reads as the
// same record: what a read accepts, the next write keeps.
template <class Record, class Read, class Write>
void check_record(const nlohmann::json& value, Read read, Write write) {
  const orvane::Result<Record> record = read(value);
  if (!record) return;
  const orvane::Result<Record> again = read(nlohmann::json(write(*record)));
  if (!again || *again != *record) broken("a record does not survive its stored form");
}

void read_as_records(const nlohmann::json& value) {
  (void)orvane::has_account_shape(value);
  (void)orvane::business_details_from_json(value);
  check_record<orvane::Account>(value, orvane::account_from_json, orvane::account_to_json);
  check_record<orvane::Registration>(value, orvane::registration_from_json,
                                     orvane::registration_to_json);
  check_record<orvane::BackupSettings>(
      value, orvane::backup_settings_from_json,
      [](const orvane::BackupSettings& settings) { return orvane::to_json(settings); });
  check_record<orvane::BackupHistory>(
      value, orvane::backup_history_from_json,
      [](const orvane::BackupHistory& history) { return orvane::to_json(history); });
}

// The start of a program whose legacy folder holds the input as each of its
// files; the legacy folder is only ever read.
void start_with_legacy_files(const fs::path& root, std::string_view bytes) {
  const fs::path legacy = root / "legacy";
  for (const char* name : {orvane::kOwnerFileName, orvane::kBookingsCopyFileName,
                           orvane::kRegistrationFileName, orvane::kInstallationIdFileName}) {
    orvane::fuzzing::write_bytes(legacy / name, bytes);
  }
  const fs::path roaming = root / "roaming";
  (void)orvane::setup_workspace(roaming, {legacy}, orvane::standard_migration_checks());
  orvane::fuzzing::check_stored_files(roaming);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(legacy, error)) {
    if (orvane::fuzzing::read_bytes(entry.path()) != bytes) broken("the set-up changed a legacy file");
  }
}

void read_from_folder(const fs::path& folder) {
  (void)orvane::read_owner_account(folder);
  (void)orvane::read_logins(folder);
  (void)orvane::find_login(folder, "owner@example.com");
  (void)orvane::read_backup_settings(folder);
  (void)orvane::read_backup_history(folder);
  // A usable identifier is read; any other file is reported, never replaced.
  (void)orvane::obtain_installation_id(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  scratch().empty();
  const fs::path folder = scratch().path() / "business";
  for (const char* name : kStoredFiles) orvane::fuzzing::write_bytes(folder / name, bytes);

  const orvane::Result<std::optional<nlohmann::json>> read =
      orvane::read_json_file(folder / orvane::kOwnerFileName);
  if (read && !*read) broken("an existing file read as missing");
  if (read && *read) {
    check_stored_form(**read);
    read_as_records(**read);
  }
  read_from_folder(folder);

  for (const char* name : kStoredFiles) {
    if (orvane::fuzzing::read_bytes(folder / name) != bytes) broken("a reader changed its file");
  }
  start_with_legacy_files(scratch().path(), bytes);
  return 0;
}
