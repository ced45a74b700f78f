#include "storage/booking_store.h"

#include <string>
#include <string_view>
#include <utility>

#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "storage/appointment_validation.h"
#include "storage/calendar_text.h"
#include "storage/document_validation.h"
#include "storage/legacy_import.h"
#include "storage/stored_document.h"
#include "text/json_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path database_of(const fs::path& workspace_folder) {
  return workspace_folder / kDatabaseFileName;
}

fs::path copy_of(const fs::path& workspace_folder) {
  return workspace_folder / kBookingsCopyFileName;
}

// The copy's stored text (to_stored_json's, byte for byte), written in one
// pass: the library's own writer takes twice as long on a large document.
Status write_copy(const fs::path& workspace_folder, const json& document) {
  std::string text;
  if (Status written = append_json_text(text, document, JsonForm::kPretty); !written) {
    return written;
  }
  return write_text_atomic(copy_of(workspace_folder), text);
}

// What a save's appointment rules compare against: the store's schedule, or
// the copy a load would serve while the store holds no document.
Result<std::optional<json>> previous_schedule(const fs::path& workspace_folder) {
  Result<std::optional<json>> stored = load_stored_schedule(database_of(workspace_folder));
  if (!stored || *stored) return stored;
  return read_json_file(copy_of(workspace_folder));
}

}  // namespace

Result<std::optional<std::string>> load_booking_document(const fs::path& workspace_folder) {
  Result<std::optional<std::string>> stored =
      read_stored_document_text(workspace_folder);
  if (!stored || *stored) return stored;
  Result<std::optional<json>> copy = read_json_file(copy_of(workspace_folder));
  if (!copy) return fail(copy.error());
  if (!*copy) return std::nullopt;
  // Only an empty store is read twice, which costs next to nothing.
  [[maybe_unused]] Status imported =
      migrate_legacy_document(database_of(workspace_folder), workspace_folder);
  stored = read_stored_document_text(workspace_folder);
  if (!stored || *stored) return stored;
  // The copy is the document as it was sent, or as an older installation
  // wrote it; the import left it out of the store (two records with one id,
  // or a record that is not an object).
  return checked_copy_text(**copy);
}

Status save_booking_document(const fs::path& workspace_folder, const json& document,
                             std::chrono::system_clock::time_point now,
                             const AfterSave& after_save) {
  if (Status valid = validate_document_to_save(document); !valid) return valid;
  // A copy that cannot be read is refused rather than overwritten below.
  Result<std::optional<json>> previous = previous_schedule(workspace_folder);
  if (!previous) return fail(previous.error());
  const json* previous_document = *previous ? &**previous : nullptr;

  if (Status fits = validate_schedule(document, previous_document, local_now(now)); !fits) {
    return fits;
  }

  if (Status stored = save_document(database_of(workspace_folder), document); !stored) {
    return stored;
  }
  // The store holds the new document; a copy left at its earlier state is
  // only read while the store is empty, so its failure does not undo the save.
  [[maybe_unused]] Status copied = write_copy(workspace_folder, document);
  if (after_save) after_save(workspace_folder, now);
  return {};
}

}  // namespace orvane
