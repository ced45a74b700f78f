// The rules a save applies to appointments: new and rescheduled bookings lie
// today or later (validate_booking_dates), and the bookings a save changes,
// or that a change of availability may have broken, fit their employee's
// working hours, breaks, time off and gap between bookings
// (validate_appointments).
//
// Pure: the stored document and the present moment are passed in; nothing
// is changed. Dates and times are compared as texts, which orders the strict
// forms of calendar_text.h in time.
//
// "Changed" throughout: an appointment is new when the stored document has
// no appointment with its `id`; a stored one is changed when its `date`,
// `time`, `duration` or `staff` differ (json_equal, absent as null), or when
// it was "Cancelled" or "No-show" and is now neither. Notes, price, deposit,
// customer, service and other status changes leave it unchanged.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "storage/calendar_text.h"
#include "storage/record_index.h"

namespace orvane {

inline constexpr const char* kPastBookingText =
    "New and rescheduled bookings must be today or a future date.";

// "{N} is not available during these working hours." and the like, N being
// the employee's `name`, or "This employee" when it is not a text.
inline constexpr const char* kOutsideHoursSuffix = " is not available during these working hours.";
inline constexpr const char* kOnBreakSuffix = " is on a break during this appointment.";
inline constexpr const char* kTimeOffSuffix = " has time off during this appointment.";
inline constexpr const char* kUnnamedEmployee = "This employee";

// "{N} needs a {G}-minute gap between bookings."
std::string gap_text(std::string_view employee_name, std::int64_t gap_minutes);

// Whether `appointment` changes `stored`, the stored appointment of its id.
bool appointment_changed(const nlohmann::json& appointment, const nlohmann::json& stored);

// The stored appointments of a document, by id: find_stored_appointment for
// every appointment of a save without a scan each time.
class StoredAppointments {
 public:
  // `stored_document` may be null (nothing stored); it must outlive this.
  explicit StoredAppointments(const nlohmann::json* stored_document);

  // The first stored appointment whose `id` equals `appointment`'s, or null.
  const nlohmann::json* find(const nlohmann::json& appointment) const;

  // New, or a stored appointment it changes.
  bool is_new_or_changed(const nlohmann::json& appointment) const;

 private:
  FirstRecordById by_id_;
};

// Every appointment of `document` that is new or changed must be dated
// `today` ("YYYY-MM-DD") or later, whatever its time; a missing or non-text
// date counts as "". Otherwise kPastBookingText.
Status validate_booking_dates(const nlohmann::json& document, const nlohmann::json* stored_document,
                              std::string_view today);

// validate_availability on `document`, then each appointment in order that
// is to be checked:
//   - dated after today: when changed; or when its employee's availability
//     changed and its status is "Pending" or "Confirmed";
//   - dated today: the same, except that an unchanged one starting before
//     `now.time_of_day` is not checked;
//   - dated before today: only when changed;
//   - never when "Cancelled" or "No-show", nor when its employee (the first
//     of `staff` with its `staff` as `id`) is missing or has no availability,
//     nor when its date or time does not parse or its duration is not a
//     whole number.
// A checked appointment must lie within the day's working hours (the shop's
// `settings.hours` when the employee uses business hours), outside the
// day's break (own hours only) and every time off period of its date, and
// at least `bufferMinutes` away from the employee's other active bookings of
// that day. The first failure answers its text.
Status validate_appointments(const nlohmann::json& document, const nlohmann::json* stored_document,
                             const LocalNow& now);

// validate_booking_dates for `now.today`, then validate_appointments, with
// the first failure's text; each appointment is compared with the stored
// document once for both.
Status validate_schedule(const nlohmann::json& document, const nlohmann::json* stored_document,
                         const LocalNow& now);

}  // namespace orvane
