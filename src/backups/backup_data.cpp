#include "backups/backup_data.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "db/document_store.h"
#include "db/document_text.h"
#include "files/json_file.h"
#include "storage/document_validation.h"
#include "storage/json_values.h"
#include "storage/legacy_import.h"
#include "storage/record_index.h"
#include "text/json_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct OldFields {
  const char* collection;
  std::vector<const char*> keys;
};

// Record fields that stores written before the extension record existed do
// not hold, and the document members they kept only in bookings.json.
const std::array<OldFields, 2> kOldRecordFields{
    {{"clients", {"passCode", "barcodeCode"}},
     {"staff", {"employeeCode", "photo", "availability"}}}};
constexpr std::array<const char*, 3> kOldMembers = {"roles", "waitlist", "roleColors"};

Result<std::string> compact_text(const json& document) {
  std::string text;
  if (Status written = append_json_text(text, document, JsonForm::kCompact); !written) {
    return fail(written.error());
  }
  return text;
}

// Fills what each record lacks (absent or null) from the first record of
// bookings.json with the same id, then takes that file's members whole.
void complete_from_old_copy(json& document, const json& copy) {
  for (const OldFields& fields : kOldRecordFields) {
    json& records = document[fields.collection];
    if (!records.is_array()) continue;
    const FirstRecordById old_records(field(copy, fields.collection));
    for (json& record : records) {
      const json* old_record = old_records.find(field(record, "id"));
      if (old_record == nullptr || !record.is_object()) continue;
      for (const char* key : fields.keys) {
        const json& value = field(*old_record, key);
        if (!value.is_null() && field(record, key).is_null()) record[key] = value;
      }
    }
  }
  for (const char* key : kOldMembers) {
    const json& value = field(copy, key);
    if (value.is_array() || value.is_object()) document[key] = value;
  }
}

Result<std::optional<std::string>> data_from_copy(const fs::path& business_folder) {
  Result<std::optional<json>> copy = read_json_file(business_folder / kBookingsCopyFileName);
  if (!copy) return fail(copy.error());
  if (!*copy) return std::optional<std::string>();
  if (Status valid = validate_booking_document(**copy); !valid) return fail(valid.error());
  return compact_text(**copy);
}

// The store's document built whole: for a store without the extension
// record, and for the few records the text load refuses.
Result<std::optional<std::string>> data_from_tree(const fs::path& business_folder) {
  const fs::path database = business_folder / kDatabaseFileName;
  Result<std::optional<json>> stored = load_document(database);
  if (!stored) return fail(stored.error());
  if (!*stored) return data_from_copy(business_folder);
  Result<std::optional<std::string>> extensions = read_setting(database, kExtensionsKey);
  if (!extensions) return fail(extensions.error());
  json& document = **stored;
  if (!*extensions) {
    Result<std::optional<json>> copy = read_json_file(business_folder / kBookingsCopyFileName);
    if (copy && *copy) complete_from_old_copy(document, **copy);
  }
  if (Status valid = validate_loaded_booking_document(document); !valid) {
    return fail(valid.error());
  }
  return compact_text(document);
}

}  // namespace

Result<std::optional<std::string>> read_backup_data(const fs::path& business_folder) {
  Result<std::optional<StoredDocumentText>> stored =
      load_document_text(business_folder / kDatabaseFileName, loaded_document_checked_keys());
  if (!stored && stored.error() == kDamagedFileText) return data_from_tree(business_folder);
  if (!stored) return fail(stored.error());
  if (!*stored) return data_from_copy(business_folder);
  if (!(*stored)->has_extension_record) return data_from_tree(business_folder);
  if (Status valid = validate_loaded_document_text(**stored); !valid) return fail(valid.error());
  return std::optional<std::string>(std::move((*stored)->text));
}

}  // namespace orvane
