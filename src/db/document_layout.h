// How the booking document's four collections lie in their tables: the
// columns with the document keys they hold, the defaults the writer uses for
// a key that is missing or of another type, the extra keys kept in the
// extension record, and the exact statements that read and write each table;
// and which of those extra keys a store written before the extension record
// existed lacks.
//
// Invariants:
// - A layout's statements name its columns in the order of `columns`: the
//   select answers them as columns 0..n-1, the insert binds them as ?1..?n.
// - The writer supplies every column but `created_at`, so the schema's
//   defaults only ever fill the two `created_at` columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "db/document_members.h"

namespace orvane {

enum class ColumnKind {
  kText,         // a JSON string
  kWholeNumber,  // a JSON number written without fraction or exponent
  kNumber,       // any JSON number, stored as a 64-bit floating-point value
  kFlag,         // a JSON boolean, stored as 0 or 1
};

struct ColumnLayout {
  std::string_view column;
  // The key the value is read back under.
  std::string_view key;
  // The key the writer takes the value from, and for a text the key it falls
  // back to when that one holds no text (or "").
  std::string_view source;
  std::string_view legacy_source;
  ColumnKind kind;
  // Used by the writer for a missing key or one of another type.
  std::string_view text_default;
  std::int64_t integer_default;
};

struct CollectionLayout {
  // The document key of the record array, which is also its table's name.
  std::string_view collection;
  std::string_view meta_member;  // the extension record's member for it
  std::string_view select_sql;
  std::string_view delete_sql;
  std::string_view insert_sql;
  std::span<const ColumnLayout> columns;
  std::span<const std::string_view> extra_keys;
};

// Appointments, clients, employees, services: the order in which they are
// read and written.
extern const std::array<CollectionLayout, 4> kCollectionLayouts;

// Each collection's position in kCollectionLayouts.
inline constexpr std::size_t kAppointmentsLayout = 0;
inline constexpr std::size_t kClientsLayout = 1;
inline constexpr std::size_t kStaffLayout = 2;
inline constexpr std::size_t kServicesLayout = 3;

// Record fields of one collection.
struct CollectionFields {
  std::string_view collection;
  std::span<const std::string_view> keys;
};

// What a store written before the extension record existed lacks: older
// installations kept these record fields and document members only in
// bookings.json beside the store. (The extension record's other keys came
// with it, so no older copy holds them.) Every reader of such a store
// completes it from bookings.json with this one table, so that what a load
// answers and a backup keeps is the same document, and the next save, which
// writes an extension record, loses none of it.
inline constexpr std::array<std::string_view, 2> kOlderStoreClientFields{"passCode",
                                                                         "barcodeCode"};
inline constexpr std::array<std::string_view, 3> kOlderStoreStaffFields{"employeeCode", "photo",
                                                                        "availability"};
inline constexpr std::array<CollectionFields, 2> kOlderStoreRecordFields{
    {{kClientsMember, kOlderStoreClientFields}, {kStaffMember, kOlderStoreStaffFields}}};
inline constexpr std::array<std::string_view, 3> kOlderStoreMembers{kRolesMember, kWaitlistMember,
                                                                    kRoleColorsMember};

}  // namespace orvane
