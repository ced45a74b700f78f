#include "storage/stored_document.h"

#include <utility>

#include "db/database.h"
#include "db/document_store.h"
#include "db/document_text.h"
#include "files/json_file.h"
#include "storage/document_validation.h"
#include "storage/json_values.h"
#include "storage/record_index.h"
#include "text/json_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

Result<std::string> compact_text(const json& document) {
  std::string text;
  if (Status written = append_json_text(text, document, JsonForm::kCompact); !written) {
    return fail(written.error());
  }
  return text;
}

// Fills what each record lacks (absent or null) from the copy's first record
// with the same id, then takes the copy's listed members whole.
void complete_from_copy(json& document, const json& copy, const FieldsFromCopy& fields_from_copy) {
  for (const CollectionFields& fields : fields_from_copy.record_fields) {
    json& records = document[fields.collection];
    if (!records.is_array()) continue;
    const FirstRecordById copied(field(copy, fields.collection));
    for (json& record : records) {
      const json* source = copied.find(field(record, "id"));
      if (source == nullptr || !record.is_object()) continue;
      for (std::string_view key : fields.keys) {
        const json& value = field(*source, key);
        if (!value.is_null() && field(record, key).is_null()) record[key] = value;
      }
    }
  }
  for (std::string_view key : fields_from_copy.members) {
    const json& value = field(copy, key);
    if (value.is_array() || value.is_object()) document[key] = value;
  }
}

// The store's document built whole, completed from the copy when it comes
// from a store without the extension record (the next save writes one).
Result<std::optional<std::string>> whole_document_text(const fs::path& workspace_folder,
                                                       const FieldsFromCopy* fields_from_copy) {
  Result<std::optional<json>> stored = load_document(workspace_folder / kDatabaseFileName);
  if (!stored) return fail(stored.error());
  if (!*stored) return std::nullopt;
  json& document = **stored;
  if (fields_from_copy != nullptr) {
    Result<std::optional<json>> copy = read_json_file(workspace_folder / kBookingsCopyFileName);
    // Without the copy's fields the next save would drop them for good; a
    // damaged copy has none to give.
    if (!copy && copy.error().kind() == ErrorKind::kUnreadable) return fail(copy.error());
    if (copy && *copy) complete_from_copy(document, **copy, *fields_from_copy);
  }
  if (Status valid = validate_loaded_booking_document(document); !valid) {
    return fail(valid.error());
  }
  return compact_text(document);
}

}  // namespace

Result<std::optional<std::string>> read_stored_document_text(
    const fs::path& workspace_folder, const FieldsFromCopy& fields_from_copy) {
  Result<std::optional<StoredDocumentText>> stored = load_document_text(
      workspace_folder / kDatabaseFileName, loaded_document_checked_keys());
  // The text load refuses a few extension records the full load reads (a
  // leading byte order mark, integers beyond 64 bits); the full load decides.
  // A store with an extension record needs nothing from the copy.
  if (!stored && stored.error().kind() == ErrorKind::kDamagedStore) {
    return whole_document_text(workspace_folder, nullptr);
  }
  if (!stored) return fail(stored.error());
  if (!*stored) return std::nullopt;
  if (!(*stored)->has_extension_record) {
    return whole_document_text(workspace_folder, &fields_from_copy);
  }
  if (Status valid = validate_loaded_document_text(**stored); !valid) {
    return fail(valid.error());
  }
  return std::move((*stored)->text);
}

Result<std::string> checked_copy_text(const json& copy) {
  if (Status valid = validate_booking_document(copy); !valid) return fail(valid.error());
  return compact_text(copy);
}

}  // namespace orvane
