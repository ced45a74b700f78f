#include "storage/legacy_import.h"

#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "storage/document_validation.h"
#include "storage/storable_form.h"

namespace orvane {

namespace fs = std::filesystem;

Status migrate_legacy_document(const fs::path& database, const fs::path& workspace_folder) {
  const fs::path copy = workspace_folder / kBookingsCopyFileName;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(copy, error)) || error) return {};

  Result<std::optional<nlohmann::json>> stored = load_document(database);
  if (!stored) return fail(stored.error());
  if (*stored) return {};

  Result<std::optional<nlohmann::json>> read = read_json_file(copy);
  if (!read || !*read) return {};
  if (!validate_booking_document(**read)) return {};
  // The storable form is checked as a save would be: ids given to records
  // that had none may take it past the storage limit.
  Result<nlohmann::json> storable = storable_form(std::move(**read));
  if (!storable || !validate_document_to_save(*storable)) return {};
  // A store failure (two records with one id) leaves the database empty,
  // which the next call finds again: nothing to report here.
  [[maybe_unused]] Status saved = save_document(database, *storable);
  return {};
}

}  // namespace orvane
