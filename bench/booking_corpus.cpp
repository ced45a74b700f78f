/*
 * Builds booking documents as nlohmann::json, derived only from indices and the given date so that
 * equal inputs always give equal documents. Small helpers format identifiers, dates and
 * zero-padded numbers, and build employee, service, client and waiting-list records.
 * booking_corpus puts them together, with fixed counts of employees, services and waiting entries,
 * and fills appointments day by day from today. bench_document builds on it, rebuilding the
 * document with notes sized to bring its stored form near the storage limit.
 */
#include "booking_corpus.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "storage/calendar_text.h"
#include "storage/compact_size.h"

namespace orvane::bench {
namespace {

using nlohmann::json;

// These counts stay fixed whatever the shape; only the appointments, and with them the clients,
// grow.
constexpr std::size_t kEmployees = 24;
constexpr std::size_t kServices = 40;
constexpr std::size_t kTimeOffPerEmployee = 40;
constexpr std::size_t kWaitingEntries = 60;
constexpr std::size_t kPhotoBytes = 24 * 1024;
constexpr std::size_t kAppointmentsPerClient = 6;
// The buffer matches the slot gaps: 60 minutes plus 15 puts each slot 75 minutes after the last,
// and 11:30 ends at 12:30, 15 minutes plus a quarter hour before the 13:00 break.
constexpr int kBufferMinutes = 15;
// One hour each, 15 minutes apart, around a break from 13:00 to 14:00.
constexpr std::array<const char*, 6> kSlots = {"09:00", "10:15", "11:30",
                                               "14:00", "15:15", "16:30"};
// Picked by n % 5, so three of every five appointments are confirmed, one pending and one
// cancelled.
constexpr std::array<const char*, 5> kStatuses = {"Confirmed", "Confirmed", "Pending", "Confirmed",
                                                  "Cancelled"};
constexpr std::array<const char*, 6> kCities = {"Colombo", "Kandy",  "Galle",
                                                "Negombo", "Jaffna", "Matara"};
// The empty entry leaves every fourth customer with no gender.
constexpr std::array<const char*, 4> kGenders = {"female", "male", "other", ""};

// A version 4 identifier's form, derived from `kind` and `n` so that every
// run builds the same document.
std::string identifier(std::uint32_t kind, std::uint64_t n) {
  // The text is 36 characters plus its terminator. For kind 0xc11e and n 1 it reads
  // 0000c11e-0001-4000-8000-00009e3779b1, the last group being 2654435761 in hex.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012llx", kind,
                static_cast<unsigned>(n & 0xffffu), static_cast<unsigned>((n >> 16) & 0xfffu),
                static_cast<unsigned>((n >> 28) & 0xfffu),
                static_cast<unsigned long long>(n * 2654435761u % 0xffffffffffffull));
  return text;
}

std::string date_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string digits(std::uint64_t n, int width) {
  char text[24];
  // The width pads with zeros but never cuts: digits(5, 4) gives "0005", while digits(12345, 4)
  // gives all five digits.
  std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(n));
  return text;
}

json week() {
  json days = json::array();
  for (int day = 0; day < 7; ++day) {
    // Day 0 is closed; the other six open 09:00 to 18:00 around the same break.
    days.push_back({{"closed", day == 0},
                    {"open", "09:00"},
                    {"close", "18:00"},
                    {"breakStart", "13:00"},
                    {"breakEnd", "14:00"}});
  }
  return days;
}

// Leave taken in the year before `today`, some of it for part of a day.
json past_time_off(std::chrono::sys_days today, std::size_t employee) {
  json entries = json::array();
  for (std::size_t i = 0; i < kTimeOffPerEmployee; ++i) {
    // Starts run from 365 days before today (i 0) to 14 days before (i 39), 9 days apart. With at
    // most 2 days added for the end, all leave is over by 12 days before today.
    const auto start = today - std::chrono::days(365 - static_cast<int>(i * 9));
    json entry = {{"id", identifier(0x70ff, employee * 1000 + i)},
                  {"startDate", date_text(start)},
                  {"endDate", date_text(start + std::chrono::days(i % 3))},
                  {"reason", i % 2 == 0 ? "Annual leave" : "Training"}};
    // Every fourth entry covers only 09:00 to 12:00 of its days.
    if (i % 4 == 0) {
      entry["startTime"] = "09:00";
      entry["endTime"] = "12:00";
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

json employee(std::size_t n, std::chrono::sys_days today) {
  json record = {{"id", identifier(0x57aff, n)},
                 {"employeeCode", "EMP-" + digits(n + 1, 4)},
                 {"name", "Employee " + digits(n + 1, 2)},
                 {"role", n == 0 ? "Owner" : (n < 4 ? "Manager" : "Employee")},
                 {"availability",
                  {{"useBusinessHours", false},
                   {"days", week()},
                   {"bufferMinutes", kBufferMinutes},
                   {"timeOff", past_time_off(today, n)}}}};
  // Employees 0, 3, … 21, eight of the 24, carry a photo: a data URL of 24,576 'Q' characters.
  if (n % 3 == 0) record["photo"] = "data:image/jpeg;base64," + std::string(kPhotoBytes, 'Q');
  return record;
}

json service(std::size_t n) {
  json record = {{"id", identifier(0x5e7c, n)},
                 {"name", "Service " + digits(n + 1, 2)},
                 {"duration", 60},
                 {"price", 1500 + 250 * static_cast<int>(n)}};
  // Every fourth service is priced by duration; service 4, for example, costs 2,500 with a base
  // price of 1,250 for 30 minutes.
  if (n % 4 == 0) {
    record["pricingMode"] = "duration";
    record["baseDuration"] = 30;
    record["basePrice"] = 750 + 125 * static_cast<int>(n);
  }
  return record;
}

// The eight customer fields of customer `n`: every customer gives a phone,
// some an e-mail, an identity number or an address.
json customer_fields(std::size_t n) {
  const bool with_address = n % 3 == 0;
  return {{"phone", "+94 77 " + digits(n, 7)},
          {"email", n % 2 == 0 ? "client" + std::to_string(n) + "@example.com" : ""},
          {"nic", n % 4 == 0 ? digits(n, 12) : ""},
          {"gender", kGenders[n % kGenders.size()]},
          {"addressLine1", with_address ? std::to_string(n % 400 + 1) + " Temple Road" : ""},
          {"addressLine2", ""},
          {"city", with_address ? kCities[n % kCities.size()] : ""},
          {"postalCode", with_address ? digits(n % 100000, 5) : ""}};
}

json client(std::size_t n) {
  json record = customer_fields(n);
  record["id"] = identifier(0xc11e, n);
  record["name"] = "Client " + std::to_string(n);
  // The contact copies the phone; every fifth client is regular and gets a pass code.
  record["contact"] = record["phone"];
  record["regular"] = n % 5 == 0;
  if (n % 5 == 0) record["passCode"] = identifier(0x9a55, n);
  return record;
}

json waiting_entry(std::size_t n, std::size_t clients, const json& staff, const std::string& day) {
  // Multiplying by 7 spreads the entries over the clients; clients must not be 0, which
  // booking_corpus ensures.
  const std::size_t customer = n * 7 % clients;
  json record = customer_fields(customer);
  record.update({{"id", identifier(0x3a17, n)},
                 {"clientId", identifier(0xc11e, customer)},
                 {"client", "Client " + std::to_string(customer)},
                 {"contact", record["phone"]},
                 {"service", "Service 01"},
                 {"staff", n % 2 == 0 ? staff[n % kEmployees]["id"] : json("")},
                 {"duration", 60},
                 {"price", 1500},
                 {"earliestDate", day},
                 {"notes", ""},
                 {"createdAt", "2025-06-10T08:00:00.000Z"}});
  return record;
}

}  // namespace

json booking_corpus(const CorpusShape& shape, const std::string& today) {
  // today must parse as a calendar date, since the value is taken without a check.
  const auto first_day = std::chrono::sys_days(parse_calendar_date(today).value());
  json staff = json::array();
  for (std::size_t n = 0; n < kEmployees; ++n) staff.push_back(employee(n, first_day));
  json services = json::array();
  for (std::size_t n = 0; n < kServices; ++n) services.push_back(service(n));
  // One client per six appointments plus one, so 1,000 appointments give 167 clients and the count
  // is never zero for the modulo below.
  const std::size_t client_count = shape.appointments / kAppointmentsPerClient + 1;
  json clients = json::array();
  for (std::size_t n = 0; n < client_count; ++n) clients.push_back(client(n));

  json appointments = json::array();
  const std::string notes(shape.notes_length, 'n');
  auto day = first_day;
  // Each working day adds 24 employees × 6 slots = 144 appointments. 1,000 appointments fill six
  // days and 136 slots of a seventh. Days with weekday index 0 add none but still advance the
  // date.
  while (appointments.size() < shape.appointments) {
    const std::string date = date_text(day);
    const bool sunday = weekday_index(std::chrono::year_month_day(day)) == 0;
    for (std::size_t e = 0; e < kEmployees && !sunday; ++e) {
      for (std::size_t s = 0; s < kSlots.size() && appointments.size() < shape.appointments; ++s) {
        const std::size_t n = appointments.size();
        // Multiplying by 13 makes neighbouring appointments belong to different clients.
        const std::size_t customer = n * 13 % client_count;
        json record = customer_fields(customer);
        // Without details, every customer field but the phone is emptied, keeping the keys.
        if (!shape.customer_details) {
          for (auto& [key, value] : record.items()) {
            if (key != "phone") value = "";
          }
        }
        record.update({{"id", identifier(0xa990, n)},
                       {"client", "Client " + std::to_string(customer)},
                       {"clientId", identifier(0xc11e, customer)},
                       {"contact", record["phone"]},
                       {"service", services[n % kServices]["name"]},
                       {"staff", staff[e]["id"]},
                       {"date", date},
                       {"time", kSlots[s]},
                       {"duration", 60},
                       {"price", services[n % kServices]["price"]},
                       {"deposit", n % 3 == 0 ? 500 : 0},
                       {"status", kStatuses[n % kStatuses.size()]}});
        // The pages leave out empty notes.
        if (!notes.empty()) record["notes"] = notes;
        appointments.push_back(std::move(record));
      }
    }
    day += std::chrono::days(1);
  }

  json waitlist = json::array();
  for (std::size_t n = 0; n < kWaitingEntries; ++n) {
    waitlist.push_back(waiting_entry(n, client_count, staff, today));
  }

  json hours = json::array();
  for (int d = 0; d < 7; ++d)
    hours.push_back({{"closed", d == 0}, {"open", "09:00"}, {"close", "18:00"}});
  // The business hours leave out the breaks the employees' weeks carry.
  return {{"settings",
           {{"business", "Lotus Hair & Beauty"},
            {"currency", "LKR"},
            {"category", "Salon"},
            {"phone", "+94 11 2345678"},
            {"email", "hello@example.com"},
            {"address", "12 Galle Road, Colombo 03"},
            {"website", "https://example.com"},
            {"bookingStatus", "Confirmed"},
            {"enforceHours", true},
            {"hours", hours}}},
          {"staff", std::move(staff)},
          {"services", std::move(services)},
          {"clients", std::move(clients)},
          {"appointments", std::move(appointments)},
          {"roles", {"Owner", "Manager", "Employee"}},
          {"roleColors", {{"Owner", "#6366f1"}, {"Manager", "#0ea5e9"}}},
          {"waitlist", std::move(waitlist)}};
}

json bench_document(std::size_t appointments, bool near_limit, const std::string& today) {
  // No notes, with customer details, as the shape's default gives.
  json document = booking_corpus({appointments, 0}, today);
  if (!near_limit) return document;
  // The limit holds for the store's form, in which every appointment has
  // its notes already: each character of them adds one byte.
  constexpr std::size_t kTarget = kStorageLimitBytes - kNearLimitMarginBytes;
  bool details = true;
  // A size that cannot be measured counts as the target itself, which ends with no notes added.
  std::size_t size = stored_document_size(document).value_or(kTarget);
  // If the document is already over the target, it is rebuilt without client details beyond the
  // phone.
  if (size > kTarget) {
    details = false;
    document = booking_corpus({appointments, 0, details}, today);
    size = stored_document_size(document).value_or(kTarget);
  }
  // The remaining gap is shared out and rounded down. A gap of 1,000,000 bytes over 19,000
  // appointments gives 52 characters each.
  const std::size_t per_appointment = (kTarget - std::min(size, kTarget)) / appointments;
  // A document still at or over the target after dropping details is returned as it is.
  if (per_appointment == 0) return document;
  return booking_corpus({appointments, per_appointment, details}, today);
}

}  // namespace orvane::bench
