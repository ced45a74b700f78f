/*
 * Runs the checks of a booking document through one pipeline, validate: shape, duration pricing,
 * customer fields and size, then the record check only before a save. The first failing Status is
 * the answer. The three public entry points differ only in their SizeRule and RecordRule. A
 * document loaded as text is checked from its kept values instead. document.kept[collection] holds
 * the values of that collection's keys from loaded_document_checked_keys, record after record, and
 * kept_records cuts them back into records. kCustomerFields drives both paths, so parsed records
 * and kept values are held to the same limits in the same order.
 */
#include "storage/document_validation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "db/document_members.h"
#include "storage/compact_size.h"
#include "storage/json_values.h"
#include "text/record_members.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

using nlohmann::json;

// A customer detail key and its longest allowed text, which valid_customer_field checks with
// fits_code_point_limit.
struct CustomerField {
  const char* key;
  std::size_t limit;  // in code points
};

// The order matters: check_customer_values reports the first failing field in this order, and the
// kept values of appointments and clients are read by position in this order.
constexpr std::array<CustomerField, 8> kCustomerFields{{{"phone", 40},
                                                        {"email", 150},
                                                        {"nic", 40},
                                                        {"gender", 30},
                                                        {"addressLine1", 200},
                                                        {"addressLine2", 200},
                                                        {"city", 100},
                                                        {"postalCode", 20}}};

// Both bounds are inclusive: 5 and 480 pass, 4 and 481 fail.
constexpr std::int64_t kShortestReferenceDuration = 5;
constexpr std::int64_t kLongestReferenceDuration = 480;

// A document taken over as it is, one about to be saved (also its store's
// form must meet the limit), or one read back from the store.
enum class SizeRule { kTakenOver, kAboutToBeSaved, kReadFromStore };

// Whether step 6 runs: only before a save.
enum class RecordRule { kKeptAsSent, kAnyForm };

// The four collections are tested before settings, so a document wrong in both answers
// kInvalidBookingDataText.
Status check_collections(const json& document) {
  for (const char* key : {kAppointmentsMember, kClientsMember, kStaffMember, kServicesMember}) {
    if (!field(document, key).is_array()) return fail(kInvalidBookingDataText);
  }
  if (!field(document, kSettingsMember).is_object()) return fail(kInvalidShopSettingsText);
  return {};
}

// A service's `pricingMode`, `baseDuration` and `basePrice`.
bool valid_pricing(const json& mode, const json& base_duration, const json& base_price) {
  // Only services priced by duration are checked; any other mode, or a missing or non-text one,
  // passes. For example baseDuration 60 with basePrice 0 passes, while 60.5 fails because it is
  // not a whole number.
  if (!is_text(mode, "duration")) return true;
  const std::optional<std::int64_t> duration = whole_number(base_duration);
  const std::optional<double> price = finite_number(base_price);
  return duration && *duration >= kShortestReferenceDuration &&
         *duration <= kLongestReferenceDuration && price && *price >= 0.0;
}

Status check_duration_pricing(const json& document) {
  for (const json& service : field(document, kServicesMember)) {
    if (!valid_pricing(field(service, "pricingMode"), field(service, "baseDuration"),
                       field(service, "basePrice"))) {
      return fail(kDurationPricingText);
    }
  }
  return {};
}

// Null passes and any non-text fails; a text is measured in code points, not bytes.
bool valid_customer_field(const json& value, std::size_t limit) {
  if (value.is_null()) return true;
  return value.is_string() && fits_code_point_limit(text_or_empty(value), limit);
}

// Derived from kCustomerFields at compile time, so the lookup keys and the limits cannot fall out
// of step.
constexpr std::array<std::string_view, kCustomerFields.size()> kCustomerFieldKeys = [] {
  std::array<std::string_view, kCustomerFields.size()> keys{};
  std::ranges::transform(kCustomerFields, keys.begin(), &CustomerField::key);
  return keys;
}();

// One record's customer fields, in the order of kCustomerFields; nullptr
// where it lacks one.
Status check_customer_values(std::span<const json* const> values) {
  // `values` must hold one entry per kCustomerFields entry, with index i belonging to field i.
  for (std::size_t i = 0; i < kCustomerFields.size(); ++i) {
    if (values[i] != nullptr && !valid_customer_field(*values[i], kCustomerFields[i].limit)) {
      return fail(customer_field_text(kCustomerFields[i].key));
    }
  }
  return {};
}

Status check_customer_records(const json& records) {
  // A non-array is skipped here; step 1 has already refused non-array appointments and clients, so
  // this only lets a missing or odd waitlist through.
  if (!records.is_array()) return {};
  // The lookup is built once per collection, and `values` is reused and filled from each record in
  // turn.
  const MemberLookup lookup(kCustomerFieldKeys);
  std::array<const json*, kCustomerFields.size()> values{};
  for (const json& record : records) {
    lookup.find(record, values);
    if (Status valid = check_customer_values(values); !valid) return valid;
  }
  return {};
}

Status check_customer_fields(const json& document) {
  for (const char* collection : {kAppointmentsMember, kClientsMember, kWaitlistMember}) {
    if (Status valid = check_customer_records(field(document, collection)); !valid) return valid;
  }
  return {};
}

// Read-from-store measures the whole compact size against a limit that grows with the records and
// card codes. The other rules measure the canonical size first, and a save then also measures the
// store's form. For example, a 9 MB canonical document whose sparse records would come back at 11
// MB passes the first test but fails the second.
Status check_size(const json& document, SizeRule rule) {
  if (rule == SizeRule::kReadFromStore) {
    const Result<std::size_t> size = compact_json_size(document);
    // Passes on the JSON writer's text, such as the one for invalid UTF-8.
    if (!size) return fail(size.error());
    if (*size > stored_document_size_limit(document)) return fail(kStorageLimitText);
    return {};
  }
  const Result<std::size_t> size = canonical_document_size(document);
  if (!size) return fail(size.error());
  if (*size > kStorageLimitBytes) return fail(kStorageLimitText);
  if (rule == SizeRule::kTakenOver) return {};
  // The store gives every record all its keys, so a document of sparse
  // records comes back many times larger than it was sent.
  const Result<std::size_t> stored = stored_document_size(document);
  if (!stored) return fail(stored.error());
  if (*stored > kStorageLimitBytes) return fail(kStorageLimitText);
  return {};
}

// The columns of a collection's table that are typed: a value of another
// type would be replaced by the column's default.
struct TableColumns {
  const char* collection;
  std::vector<const char*> whole_numbers;
  std::vector<const char*> numbers;
};

// A function-local static, because the vectors cannot be constexpr; it is built on the first call.
// Clients and staff have no typed number columns, so only their being an object with a text id is
// checked.
const std::array<TableColumns, 4>& table_columns() {
  static const std::array<TableColumns, 4> kColumns{
      {{kAppointmentsMember, {"duration"}, {"price", "deposit"}},
       {kClientsMember, {}, {}},
       {kStaffMember, {}, {}},
       {kServicesMember, {"duration"}, {"price"}}}};
  return kColumns;
}

// Absent and null stand for "not given"; the store then uses its default.
bool given(const json& value) { return !value.is_null(); }

// For example, a service {"id":"s1","duration":30.5} fails, {"id":"s1","duration":null} passes
// because null means not given, and a record with no id fails.
bool keepable_record(const json& record, const TableColumns& columns) {
  if (!record.is_object()) return false;
  // Without a text id the row's id is "" and the record's extension entry,
  // which is filed under its id, is lost.
  if (!field(record, "id").is_string()) return false;
  for (const char* key : columns.whole_numbers) {
    const json& value = field(record, key);
    if (given(value) && !whole_number(value)) return false;
  }
  for (const char* key : columns.numbers) {
    const json& value = field(record, key);
    if (given(value) && !finite_number(value)) return false;
  }
  return true;
}

Status check_keepable_records(const json& document) {
  for (const TableColumns& columns : table_columns()) {
    for (const json& record : field(document, columns.collection)) {
      if (!keepable_record(record, columns)) return fail(kInvalidBookingDataText);
    }
  }
  return {};
}

// Step 6 runs after the size check, so a document refused by steps 1 to 5 keeps the text of that
// refusal.
Status validate(const json& document, SizeRule size_rule, RecordRule record_rule) {
  if (Status shape = check_collections(document); !shape) return shape;
  if (Status pricing = check_duration_pricing(document); !pricing) return pricing;
  if (Status customers = check_customer_fields(document); !customers) return customers;
  if (Status size = check_size(document, size_rule); !size) return size;
  if (record_rule == RecordRule::kAnyForm) return {};
  return check_keepable_records(document);
}

// The checks of validate_loaded_document_text, over the kept values: each
// collection's kept keys, in loaded_document_checked_keys' order.
constexpr std::array<std::string_view, 3> kPricingKeys{"pricingMode", "baseDuration", "basePrice"};
// The eight customer fields, then cardCode last, which check_text_size reads with client.back().
constexpr std::array<std::string_view, kCustomerFields.size() + 1> kClientCheckedKeys = [] {
  std::array<std::string_view, kCustomerFields.size() + 1> keys{};
  std::ranges::copy(kCustomerFieldKeys, keys.begin());
  keys.back() = "cardCode";
  return keys;
}();

// The kept values of one collection, record by record.
std::vector<std::span<const json>> kept_records(const StoredDocumentText& document,
                                                std::size_t collection) {
  // Only whole groups of `width` values become records, so 7 kept values of width 3 make two. The
  // width > 0 test stops a collection with no checked keys, such as staff, from looping forever,
  // and that collection gives no records.
  const std::vector<json>& kept = document.kept[collection];
  const std::size_t width = loaded_document_checked_keys()[collection].size();
  std::vector<std::span<const json>> records;
  for (std::size_t at = 0; at + width <= kept.size() && width > 0; at += width) {
    records.push_back(std::span<const json>(kept).subspan(at, width));
  }
  return records;
}

Status check_kept_pricing(const StoredDocumentText& document) {
  for (std::span<const json> service : kept_records(document, kServicesLayout)) {
    // The positions follow kPricingKeys: pricingMode, baseDuration, basePrice.
    if (!valid_pricing(service[0], service[1], service[2])) return fail(kDurationPricingText);
  }
  return {};
}

Status check_kept_customer_fields(const StoredDocumentText& document) {
  std::array<const json*, kCustomerFields.size()> values{};
  for (std::size_t collection : {kAppointmentsLayout, kClientsLayout}) {
    for (std::span<const json> record : kept_records(document, collection)) {
      // A client's span holds nine values; only the first eight, the customer fields, are pointed
      // to, leaving cardCode out.
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = &record[i];
      if (Status valid = check_customer_values(values); !valid) return valid;
    }
  }
  // The waitlist is kept as parsed JSON, not as kept values, so it goes through the record path.
  return check_customer_records(document.waitlist);
}

// The text's length is its compact size. The limit adds one allowance per record of all four
// collections, plus each client's cardCode.
Status check_text_size(const StoredDocumentText& document) {
  std::size_t records = 0;
  for (std::size_t count : document.record_counts) records += count;
  std::vector<const json*> card_codes;
  for (std::span<const json> client : kept_records(document, kClientsLayout)) {
    card_codes.push_back(&client.back());
  }
  if (document.text.size() > stored_document_size_limit(records, card_codes)) {
    return fail(kStorageLimitText);
  }
  return {};
}

}  // namespace

// Indexed by layout; staff's entry stays empty, so nothing is kept for it.
const KeptKeys& loaded_document_checked_keys() {
  static const KeptKeys kKeys = [] {
    KeptKeys keys{};
    keys[kAppointmentsLayout] = kCustomerFieldKeys;
    keys[kClientsLayout] = kClientCheckedKeys;
    keys[kServicesLayout] = kPricingKeys;
    return keys;
  }();
  return kKeys;
}

// Only settings is tested from step 1. Pricing, customer fields and size follow in validate's
// order, and there is no record check, as for kAnyForm.
Status validate_loaded_document_text(const StoredDocumentText& document) {
  // The collections are arrays by construction.
  if (!document.settings.is_object()) return fail(kInvalidShopSettingsText);
  if (Status pricing = check_kept_pricing(document); !pricing) return pricing;
  if (Status customers = check_kept_customer_fields(document); !customers) return customers;
  return check_text_size(document);
}

std::string customer_field_text(std::string_view field_key) {
  return "Invalid customer " + std::string(field_key) + " field";
}

Status validate_booking_document(const json& document) {
  return validate(document, SizeRule::kTakenOver, RecordRule::kAnyForm);
}

Status validate_document_to_save(const json& document) {
  return validate(document, SizeRule::kAboutToBeSaved, RecordRule::kKeptAsSent);
}

Status validate_loaded_booking_document(const json& document) {
  return validate(document, SizeRule::kReadFromStore, RecordRule::kAnyForm);
}

}  // namespace orvane
