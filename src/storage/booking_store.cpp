#include "storage/booking_store.h"

#include <array>
#include <string>
#include <utility>

#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "storage/appointment_validation.h"
#include "storage/calendar_text.h"
#include "storage/document_validation.h"
#include "storage/json_values.h"
#include "storage/legacy_import.h"
#include "storage/record_index.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The document a load serves before it is checked, and where it came from.
struct ServedDocument {
  json document;
  bool from_store;
};

fs::path database_of(const fs::path& workspace_folder) {
  return workspace_folder / kDatabaseFileName;
}

fs::path copy_of(const fs::path& workspace_folder) {
  return workspace_folder / kBookingsCopyFileName;
}

// The store's document, else the copy's; none when neither exists.
Result<std::optional<ServedDocument>> served_document(const fs::path& workspace_folder) {
  Result<std::optional<json>> stored = load_document(database_of(workspace_folder));
  if (!stored) return fail(stored.error());
  if (*stored) return ServedDocument{std::move(**stored), true};
  Result<std::optional<json>> copy = read_json_file(copy_of(workspace_folder));
  if (!copy) return fail(copy.error());
  if (!*copy) return std::nullopt;
  return ServedDocument{std::move(**copy), false};
}

// Imports the copy into an empty store first; only an empty store is read
// twice, which costs next to nothing.
Result<std::optional<ServedDocument>> served_document_after_import(
    const fs::path& workspace_folder) {
  Result<std::optional<ServedDocument>> served = served_document(workspace_folder);
  if (!served || !*served || (*served)->from_store) return served;
  [[maybe_unused]] Status imported =
      migrate_legacy_document(database_of(workspace_folder), workspace_folder);
  return served_document(workspace_folder);
}

// Fields that stores written before the extension record existed do not
// hold, per collection.
struct CopiedFields {
  const char* collection;
  std::array<const char*, 2> keys;
};

constexpr std::array<CopiedFields, 2> kFieldsOutsideOldStores{
    {{"clients", {"passCode", "barcodeCode"}}, {"staff", {"employeeCode", "photo"}}}};

// Fills each listed field that a record lacks (absent or null) from the
// copy's first record with the same id, where that one has it.
void complete_from_copy(json& document, const json& copy) {
  for (const CopiedFields& fields : kFieldsOutsideOldStores) {
    json& records = document[fields.collection];
    if (!records.is_array()) continue;
    const FirstRecordById copied(field(copy, fields.collection));
    for (json& record : records) {
      const json* source = copied.find(field(record, "id"));
      if (source == nullptr || !record.is_object()) continue;
      for (const char* key : fields.keys) {
        const json& value = field(*source, key);
        if (!value.is_null() && field(record, key).is_null()) record[key] = value;
      }
    }
  }
}

// A missing, unreadable or damaged copy completes nothing.
Status complete_old_store_document(const fs::path& workspace_folder, json& document) {
  Result<bool> has_extensions = has_setting(database_of(workspace_folder), kExtensionsKey);
  if (!has_extensions) return fail(has_extensions.error());
  if (*has_extensions) return {};
  Result<std::optional<json>> copy = read_json_file(copy_of(workspace_folder));
  if (copy && *copy) complete_from_copy(document, **copy);
  return {};
}

// What a save's appointment rules compare against: the store's schedule, or
// the copy a load would serve while the store holds no document.
Result<std::optional<json>> previous_schedule(const fs::path& workspace_folder) {
  Result<std::optional<json>> stored = load_stored_schedule(database_of(workspace_folder));
  if (!stored || *stored) return stored;
  return read_json_file(copy_of(workspace_folder));
}

}  // namespace

Result<std::optional<json>> load_booking_document(const fs::path& workspace_folder) {
  Result<std::optional<ServedDocument>> served = served_document_after_import(workspace_folder);
  if (!served) return fail(served.error());
  if (!*served) return std::nullopt;
  ServedDocument& document = **served;
  if (document.from_store) {
    if (Status completed = complete_old_store_document(workspace_folder, document.document);
        !completed) {
      return fail(completed.error());
    }
  }
  // The store's form is larger than the document that was saved; the copy
  // is the document as it was sent.
  const Status valid = document.from_store ? validate_loaded_booking_document(document.document)
                                           : validate_booking_document(document.document);
  if (!valid) return fail(valid.error());
  return std::move(document.document);
}

Status save_booking_document(const fs::path& workspace_folder, const json& document,
                             std::chrono::system_clock::time_point now,
                             const AfterSave& after_save) {
  if (Status valid = validate_booking_document(document); !valid) return valid;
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
  [[maybe_unused]] Status copied = write_json_atomic(copy_of(workspace_folder), document);
  if (after_save) after_save(workspace_folder, now);
  return {};
}

}  // namespace orvane
