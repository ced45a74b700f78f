#include "storage/booking_store.h"

#include <array>
#include <string>
#include <utility>

#include "db/database.h"
#include "db/document_store.h"
#include "db/document_text.h"
#include "files/json_file.h"
#include "storage/appointment_validation.h"
#include "storage/calendar_text.h"
#include "storage/document_validation.h"
#include "storage/json_values.h"
#include "storage/legacy_import.h"
#include "storage/record_index.h"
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

Result<std::string> compact_text(const json& document) {
  std::string text;
  if (Status written = append_json_text(text, document, JsonForm::kCompact); !written) {
    return fail(written.error());
  }
  return text;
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

// The store's document built whole, for stores the text load does not
// serve. A store written before the extension record existed is completed
// from the copy (a missing, unreadable or damaged copy completes nothing);
// the next save writes the record.
Result<std::optional<std::string>> whole_document_text(const fs::path& workspace_folder,
                                                       bool complete_from_the_copy) {
  Result<std::optional<json>> stored = load_document(database_of(workspace_folder));
  if (!stored) return fail(stored.error());
  if (!*stored) return std::nullopt;
  json& document = **stored;
  if (complete_from_the_copy) {
    Result<std::optional<json>> copy = read_json_file(copy_of(workspace_folder));
    if (copy && *copy) complete_from_copy(document, **copy);
  }
  if (Status valid = validate_loaded_booking_document(document); !valid) {
    return fail(valid.error());
  }
  return compact_text(document);
}

// The store's document as text, checked on the way; none when the store
// holds none.
Result<std::optional<std::string>> stored_document_text(const fs::path& workspace_folder) {
  Result<std::optional<StoredDocumentText>> stored =
      load_document_text(database_of(workspace_folder), loaded_document_checked_keys());
  // The text load refuses a few records the full load reads (a leading byte
  // order mark, integers beyond 64 bits); the full load decides.
  if (!stored && stored.error() == kDamagedFileText) {
    return whole_document_text(workspace_folder, false);
  }
  if (!stored) return fail(stored.error());
  if (!*stored) return std::nullopt;
  if (!(*stored)->has_extension_record) return whole_document_text(workspace_folder, true);
  if (Status valid = validate_loaded_document_text(**stored); !valid) {
    return fail(valid.error());
  }
  return std::move((*stored)->text);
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
  Result<std::optional<std::string>> stored = stored_document_text(workspace_folder);
  if (!stored || *stored) return stored;
  Result<std::optional<json>> copy = read_json_file(copy_of(workspace_folder));
  if (!copy) return fail(copy.error());
  if (!*copy) return std::nullopt;
  // Only an empty store is read twice, which costs next to nothing.
  [[maybe_unused]] Status imported =
      migrate_legacy_document(database_of(workspace_folder), workspace_folder);
  stored = stored_document_text(workspace_folder);
  if (!stored || *stored) return stored;
  // The copy is the document as it was sent, or as an older installation
  // wrote it; the import left it out of the store (two records with one id,
  // or a record that is not an object).
  if (Status valid = validate_booking_document(**copy); !valid) return fail(valid.error());
  return compact_text(**copy);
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
