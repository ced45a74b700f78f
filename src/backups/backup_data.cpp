#include "backups/backup_data.h"

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/document_members.h"
#include "files/json_file.h"
#include "storage/legacy_import.h"
#include "storage/stored_document.h"

namespace orvane {
namespace {

using nlohmann::json;

// Record fields that stores written before the extension record existed do
// not hold, and the document members they kept only in bookings.json.
constexpr std::array<std::string_view, 2> kClientFields{"passCode", "barcodeCode"};
constexpr std::array<std::string_view, 3> kEmployeeFields{"employeeCode", "photo", "availability"};
constexpr std::array<CollectionFields, 2> kOldRecordFields{
    {{kClientsMember, kClientFields}, {kStaffMember, kEmployeeFields}}};
constexpr std::array<std::string_view, 3> kOldMembers{kRolesMember, kWaitlistMember,
                                                      kRoleColorsMember};
constexpr FieldsFromCopy kFieldsFromOldCopy{.record_fields = kOldRecordFields,
                                            .members = kOldMembers};

}  // namespace

Result<std::optional<std::string>> read_backup_data(const std::filesystem::path& business_folder) {
  Result<std::optional<std::string>> stored =
      read_stored_document_text(business_folder, kFieldsFromOldCopy);
  if (!stored || *stored) return stored;
  Result<std::optional<json>> copy = read_json_file(business_folder / kBookingsCopyFileName);
  if (!copy) return fail(copy.error());
  if (!*copy) return std::nullopt;
  return checked_copy_text(**copy);
}

}  // namespace orvane
