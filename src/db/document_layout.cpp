// The table layouts of the booking document's collections.
#include "db/document_layout.h"

#include "db/document_members.h"

namespace orvane {
namespace {

// Builds a text column whose writer reads the same key it is read back under, with no legacy key.
// For example, text("client_id", "clientId") stores the record's clientId in column client_id. The
// fallback becomes the writer's text default, and integer_default stays 0 because a text column
// never uses it.
constexpr ColumnLayout text(std::string_view name, std::string_view key,
                            std::string_view fallback = "") {
  return {name, key, key, "", ColumnKind::kText, fallback, 0};
}

// Column name, key and source all share one name. The fallback is the integer default, so duration
// falls back to 60 when a record has no whole-number duration.
constexpr ColumnLayout whole_number(std::string_view name, std::int64_t fallback) {
  return {name, name, name, "", ColumnKind::kWholeNumber, "", fallback};
}

// A number column carries no default in its layout: text_default is empty and integer_default is
// 0.
constexpr ColumnLayout number(std::string_view name) {
  return {name, name, name, "", ColumnKind::kNumber, "", 0};
}

// The fallback is given as an integer. Below it is 0 for regular and 1 for active.
constexpr ColumnLayout flag(std::string_view name, std::int64_t fallback) {
  return {name, name, name, "", ColumnKind::kFlag, "", fallback};
}

// These extra keys go into the extension record rather than a column. Appointments use them alone,
// and clients append them after the older-store fields.
constexpr std::array<std::string_view, 8> kCustomerDetailKeys{
    "phone", "email", "nic", "gender", "addressLine1", "addressLine2", "city", "postalCode"};

// Copies the N given keys in order, then the eight detail keys. With the two older-store client
// fields this gives 10 keys: passCode, barcodeCode, then phone through postalCode.
template <std::size_t N>
constexpr std::array<std::string_view, N + 8> with_customer_details(
    const std::array<std::string_view, N>& first) {
  std::array<std::string_view, N + 8> keys{};
  std::size_t next = 0;
  for (std::string_view key : first) keys[next++] = key;
  for (std::string_view key : kCustomerDetailKeys) keys[next++] = key;
  return keys;
}

// Thirteen columns, listed in the same order as the appointments statements in kCollectionLayouts.
constexpr std::array kAppointmentColumns{
    text("id", "id"),
    text("client_id", "clientId"),
    text("client", "client"),
    text("contact", "contact"),
    text("service", "service"),
    text("staff", "staff"),
    text("date", "date"),
    text("time", "time"),
    whole_number("duration", 60),
    number("price"),
    number("deposit"),
    text("status", "status", "Confirmed"),
    text("notes", "notes"),
};
// Appointments keep only the customer details as extras.
constexpr std::array<std::string_view, 8> kAppointmentExtras = kCustomerDetailKeys;

// The pass code is the current form of the card code; older clients only
// carry the legacy key.
constexpr ColumnLayout kCardCode{.column = "card_code",
                                 .key = "cardCode",
                                 .source = "passCode",
                                 .legacy_source = "cardCode",
                                 .kind = ColumnKind::kText,
                                 .text_default = "",
                                 .integer_default = 0};
// kCardCode is fifth, where card_code stands in the clients select and insert.
constexpr std::array kClientColumns{
    text("id", "id"),
    text("name", "name"),
    text("contact", "contact"),
    text("notes", "notes"),
    kCardCode,
    flag("regular", 0),
};
// passCode is both kCardCode's source and an extra key here, so its value is kept in the extension
// record as well as in card_code, which reads back as cardCode.
constexpr std::array<std::string_view, 10> kClientExtras =
    with_customer_details(kOlderStoreClientFields);

// A staff record without a boolean active is stored as active (1). Without a text color it gets
// the default color.
constexpr std::array kStaffColumns{
    text("id", "id"),
    text("name", "name"),
    text("role", "role"),
    text("color", "color", "#6366f1"),
    flag("active", 1),
};
// Staff extras are exactly the older-store staff fields, so employeeCode, photo and availability
// are held only in the extension record.
constexpr std::array<std::string_view, 3> kStaffExtras = kOlderStoreStaffFields;

constexpr std::array kServiceColumns{
    text("id", "id"),
    text("name", "name"),
    text("category", "category"),
    whole_number("duration", 60),
    number("price"),
};
// Services have no customer details; these three keys are their only extras.
constexpr std::array<std::string_view, 3> kServiceExtras{"pricingMode", "baseDuration",
                                                         "basePrice"};

}  // namespace

// Entry i must stay at the index named by kAppointmentsLayout through kServicesLayout (0 to 3).
// constinit makes this table constant-initialized, so it is ready before any dynamic initializer
// or function-local static that reads it.
constinit const std::array<CollectionLayout, 4> kCollectionLayouts{{
    {kAppointmentsMember, "appointmentMeta",
     "SELECT id, client_id, client, contact, service, staff, date, time, duration, price, "
     "deposit, status, notes FROM appointments ORDER BY date ASC, time ASC",
     "DELETE FROM appointments",
     "INSERT INTO appointments (id, client_id, client, contact, service, staff, date, time, "
     "duration, price, deposit, status, notes)\n"
     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
     kAppointmentColumns, kAppointmentExtras},
    {kClientsMember, "clientMeta",
     "SELECT id, name, contact, notes, card_code, regular FROM clients ORDER BY name ASC",
     "DELETE FROM clients",
     "INSERT INTO clients (id, name, contact, notes, card_code, regular)\n"
     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
     kClientColumns, kClientExtras},
    {kStaffMember, "staffMeta", "SELECT id, name, role, color, active FROM staff ORDER BY name ASC",
     "DELETE FROM staff",
     "INSERT INTO staff (id, name, role, color, active)\n"
     "VALUES (?1, ?2, ?3, ?4, ?5)",
     kStaffColumns, kStaffExtras},
    {kServicesMember, "serviceMeta",
     "SELECT id, name, category, duration, price FROM services ORDER BY name ASC",
     "DELETE FROM services",
     "INSERT INTO services (id, name, category, duration, price)\n"
     "VALUES (?1, ?2, ?3, ?4, ?5)",
     kServiceColumns, kServiceExtras},
}};

}  // namespace orvane
