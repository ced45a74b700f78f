/*
 * Picks the backup's text: the store's document first, else bookings.json as checked text.
 */
#include "backups/backup_data.h"

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "files/json_file.h"
#include "storage/stored_document.h"

namespace orvane {

Result<std::optional<std::string>> read_backup_data(const std::filesystem::path& business_folder) {
  Result<std::optional<std::string>> stored = read_stored_document_text(business_folder);
  // A failed read or a stored text is answered as it is; only a store without a document falls
  // back to the copy file.
  if (!stored || *stored) return stored;
  Result<std::optional<nlohmann::json>> copy =
      read_json_file(business_folder / kBookingsCopyFileName);
  if (!copy) return fail(copy.error());
  if (!*copy) return std::nullopt;
  return checked_copy_text(**copy);
}

}  // namespace orvane
