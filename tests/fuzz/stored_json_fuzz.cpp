// The stored JSON files as the program reads them at start and at sign-in:
// one file's bytes, as a damaged or hostile disk would hold them, read as an
// owner account, a login list, a business profile, the backup preferences
// and history and the installation identifier. Each reader must answer a
// value or its error text and leave the file as it was; a value the reader
// accepts must survive the writer's stored form unchanged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/installation_id.h"
#include "auth/account.h"
#include "auth/account_files.h"
#include "auth/business_profile.h"
#include "backups/backup_records.h"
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

void read_as_records(const nlohmann::json& value) {
  (void)orvane::account_from_json(value);
  (void)orvane::has_account_shape(value);
  (void)orvane::registration_from_json(value);
  (void)orvane::business_details_from_json(value);
  (void)orvane::backup_settings_from_json(value);
  (void)orvane::backup_history_from_json(value);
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
  const fs::path& folder = scratch().path();
  scratch().empty();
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
  return 0;
}
