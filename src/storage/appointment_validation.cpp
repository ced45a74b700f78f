/*
 * Checks a document's appointments before it is saved. changes_of marks each appointment as new or
 * changed against the stored document through StoredAppointments, matched by id. check_dates
 * refuses changed bookings dated before today. check_appointments first runs
 * validate_availability, then walks the appointments in order through one AppointmentChecker and
 * stops at the first failure. The checker reads each employee's rules only when one of their
 * bookings is first checked, and builds the gap index only when a gap is first needed.
 */
#include "storage/appointment_validation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/document_members.h"
#include "storage/availability_validation.h"
#include "storage/gap_index.h"
#include "storage/json_values.h"

namespace orvane {
namespace {

using nlohmann::json;

bool is_pending_or_confirmed(const json& status) {
  return is_text(status, "Pending") || is_text(status, "Confirmed");
}

// The entry for `weekday` of a week of day hours; null when there is none.
const json& day_of_week(const json& week, unsigned weekday) {
  return week.is_array() && weekday < week.size() ? week[weekday] : json_null();
}

// A time off period, read once per employee. Its dates were checked by
// validate_availability.
struct TimeOffPeriod {
  std::string_view start_date;
  std::string_view end_date;
  std::optional<int> start_time;
  std::optional<int> end_time;

  // Dates are compared as text, so the result is only right when every date has the same
  // fixed-width form.
  bool collides(std::string_view date, BookingMinutes booking) const {
    if (start_date > date || end_date < date) return false;
    // A period with either time missing blocks its whole days.
    if (!start_time || !end_time) return true;  // whole days off
    // The overlap is half-open: a period from 600 to 660 minutes and a booking from 660 to 690 do
    // not collide, because 660 > 660 is false.
    return *end_time > booking.start && booking.end > *start_time;
  }
};

// What the checks need of one employee, worked out once per employee.
struct EmployeeRules {
  // Points into the checked document, which must outlive the rules.
  const json* availability;  // null: the employee is never checked
  std::string name;
  bool uses_business_hours = false;
  std::optional<std::int64_t> gap;  // at least one minute, or no gap check
  std::vector<TimeOffPeriod> time_off;
  // True only when the stored employee with the same id has an equal availability; then unchanged
  // bookings are not checked again.
  bool availability_unchanged = false;
};

class AppointmentChecker {
 public:
  // Keeps references to the document, the stored staff and now, so all of them must outlive the
  // checker; rules_ starts with one empty slot per employee.
  AppointmentChecker(const json& document, const json* stored_document, const LocalNow& now)
      : appointments_(field(document, kAppointmentsMember)),
        business_hours_(field(field(document, kSettingsMember), "hours")),
        staff_records_(field(document, kStaffMember)),
        staff_(staff_records_),
        stored_staff_(stored_document == nullptr ? json_null()
                                                 : field(*stored_document, kStaffMember)),
        now_(now),
        rules_(staff_records_.is_array() ? staff_records_.size() : 0) {}

  AppointmentChecker(const AppointmentChecker&) = delete;
  AppointmentChecker& operator=(const AppointmentChecker&) = delete;

  // `changed`: the appointment is new or changes its stored one.
  Status check(const json& appointment, bool changed) {
    // A booking whose staff matches no employee is accepted without any check.
    const std::optional<std::size_t> employee = staff_.position_of(field(appointment, "staff"));
    if (!employee) return {};
    const EmployeeRules& rules = rules_for(*employee);
    if (rules.availability == nullptr || !to_be_checked(appointment, changed, rules)) return {};
    const std::string_view date = text_or_empty(field(appointment, "date"));
    const auto calendar_date = parse_calendar_date(date);
    const std::optional<BookingMinutes> booking = booking_minutes(appointment);
    // A date or time that cannot be parsed skips the remaining checks rather than failing.
    if (!calendar_date || !booking) return {};
    const json& week =
        rules.uses_business_hours ? business_hours_ : field(*rules.availability, "days");
    const json& day = day_of_week(week, weekday_index(*calendar_date));
    if (!within_working_hours(day, *booking)) return fail(rules.name + kOutsideHoursSuffix);
    if (!rules.uses_business_hours && on_break(day, *booking)) {
      return fail(rules.name + kOnBreakSuffix);
    }
    return check_time_off_and_gap(appointment, *employee, rules, *booking);
  }

 private:
  // Which bookings a save looks at: those it changes, and those a change of
  // availability may have broken that are still to come.
  bool to_be_checked(const json& appointment, bool changed, const EmployeeRules& rules) const {
    const std::string_view date = text_or_empty(field(appointment, "date"));
    const json& status = field(appointment, "status");
    bool checked = changed;
    // An unchanged booking is checked again only when its employee's availability changed and it
    // is dated today or later. On today, a time that sorts as text before the time of day, such as
    // "09:30" before "10:00", counts as started and is skipped.
    if (!changed && date >= now_.today && !rules.availability_unchanged) {
      const bool already_started =
          date == now_.today && text_or_empty(field(appointment, "time")) < now_.time_of_day;
      checked = !already_started && is_pending_or_confirmed(status);
    }
    // Inactive bookings pass even when they are changed.
    return checked && !is_inactive_status(status);
  }

  Status check_time_off_and_gap(const json& appointment, std::size_t employee,
                                const EmployeeRules& rules, BookingMinutes booking) {
    const std::string_view date = text_or_empty(field(appointment, "date"));
    for (const TimeOffPeriod& period : rules.time_off) {
      if (period.collides(date, booking)) return fail(rules.name + kTimeOffSuffix);
    }
    if (rules.gap &&
        gaps().too_close(employee, date, field(appointment, "id"), booking, *rules.gap)) {
      return fail(gap_text(rules.name, *rules.gap));
    }
    return {};
  }

  static bool within_working_hours(const json& day, BookingMinutes booking) {
    // A day with no open time opens at kMinutesPerDay and one with no close time closes at 0, so
    // nothing fits. With open 540 and close 1020, a booking from 990 to 1020 fits, but one from
    // 1005 to 1035 does not.
    const int open = parse_time_of_day(field(day, "open")).value_or(kMinutesPerDay);
    const int close = parse_time_of_day(field(day, "close")).value_or(0);
    return field(day, "closed") != true && open <= booking.start && booking.end <= close;
  }

  static bool on_break(const json& day, BookingMinutes booking) {
    const std::optional<int> start = parse_time_of_day(field(day, "breakStart"));
    const std::optional<int> end = parse_time_of_day(field(day, "breakEnd"));
    return start && end && *start<booking.end&& * end> booking.start;
  }

  const EmployeeRules& rules_for(std::size_t employee) {
    std::optional<EmployeeRules>& rules = rules_[employee];
    // Rules are read once per employee and kept for the rest of the save.
    if (!rules) rules = read_rules(staff_records_[employee]);
    return *rules;
  }

  EmployeeRules read_rules(const json& employee) const {
    const json& availability = field(employee, "availability");
    // An employee without availability is never checked.
    if (availability.is_null()) return EmployeeRules{nullptr, {}, {}, {}, {}, {}};
    EmployeeRules rules{&availability, std::string(kUnnamedEmployee), {}, {}, {}, {}};
    if (const json& name = field(employee, "name"); name.is_string()) {
      rules.name = std::string(text_or_empty(name));
    }
    rules.uses_business_hours = field(availability, "useBusinessHours") == true;
    const std::optional<std::int64_t> gap = whole_number(field(availability, "bufferMinutes"));
    // A bufferMinutes of zero, a negative value or a value that is not a whole number turns the
    // gap check off.
    if (gap && *gap >= 1) rules.gap = gap;
    const json& time_off = field(availability, "timeOff");
    if (time_off.is_array()) {
      for (const json& entry : time_off) {
        rules.time_off.push_back({text_or_empty(field(entry, "startDate")),
                                  text_or_empty(field(entry, "endDate")),
                                  parse_time_of_day(field(entry, "startTime")),
                                  parse_time_of_day(field(entry, "endTime"))});
      }
    }
    // A new employee has no stored match, so all of their upcoming bookings are checked.
    const json* stored = stored_staff_.find(field(employee, "id"));
    rules.availability_unchanged =
        stored != nullptr && json_equal(availability, field(*stored, "availability"));
    return rules;
  }

  const GapIndex& gaps() {
    // Built from every appointment, not only the checked ones.
    if (!gaps_) gaps_.emplace(appointments_, staff_);
    return *gaps_;
  }

  const json& appointments_;
  const json& business_hours_;
  const json& staff_records_;
  FirstRecordById staff_;
  FirstRecordById stored_staff_;
  const LocalNow& now_;
  std::vector<std::optional<EmployeeRules>> rules_;  // by position in `staff`
  std::optional<GapIndex> gaps_;                     // built when a gap is first checked
};

// For each appointment of `appointments` (an array) in order, whether it is
// new or changes its stored one.
std::vector<bool> changes_of(const json& appointments, const json* stored_document) {
  const StoredAppointments stored(stored_document);
  std::vector<bool> changed;
  changed.reserve(appointments.size());
  for (const json& appointment : appointments) {
    changed.push_back(stored.is_new_or_changed(appointment));
  }
  return changed;
}

Status check_dates(const json& appointments, const std::vector<bool>& changed,
                   std::string_view today) {
  for (std::size_t i = 0; i < changed.size(); ++i) {
    // Only changed bookings must be dated today or later; an unchanged past booking passes.
    if (changed[i] && text_or_empty(field(appointments[i], "date")) < today) {
      return fail(kPastBookingText);
    }
  }
  return {};
}

Status check_appointments(const json& document, const json* stored_document,
                          const std::vector<bool>& changed, const LocalNow& now) {
  // Availability errors are reported before any booking error.
  if (Status availability = validate_availability(document); !availability) return availability;
  const json& appointments = field(document, kAppointmentsMember);
  AppointmentChecker checker(document, stored_document, now);
  // The loop runs over changed, which is empty when appointments is not an array, so nothing is
  // checked then.
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (Status checked = checker.check(appointments[i], changed[i]); !checked) return checked;
  }
  return {};
}

}  // namespace

std::string gap_text(std::string_view employee_name, std::int64_t gap_minutes) {
  return std::string(employee_name) + " needs a " + std::to_string(gap_minutes) +
         "-minute gap between bookings.";
}

// Only a change of date, time, duration or staff, or a move from an inactive status to an active
// one, counts; a change from Pending to Confirmed does not.
bool appointment_changed(const json& appointment, const json& stored) {
  for (const char* key : {"date", "time", "duration", "staff"}) {
    if (!json_equal(field(appointment, key), field(stored, key))) return true;
  }
  return is_inactive_status(field(stored, "status")) &&
         !is_inactive_status(field(appointment, "status"));
}

// Without a stored document the index is empty, and every appointment counts as new.
StoredAppointments::StoredAppointments(const json* stored_document)
    : by_id_(stored_document == nullptr
                 ? FirstRecordById()
                 : FirstRecordById(field(*stored_document, kAppointmentsMember))) {}

const json* StoredAppointments::find(const json& appointment) const {
  return by_id_.find(field(appointment, "id"));
}

bool StoredAppointments::is_new_or_changed(const json& appointment) const {
  const json* stored = find(appointment);
  return stored == nullptr || appointment_changed(appointment, *stored);
}

Status validate_booking_dates(const json& document, const json* stored_document,
                              std::string_view today) {
  const json& appointments = field(document, kAppointmentsMember);
  if (!appointments.is_array()) return {};
  return check_dates(appointments, changes_of(appointments, stored_document), today);
}

Status validate_appointments(const json& document, const json* stored_document,
                             const LocalNow& now) {
  const json& appointments = field(document, kAppointmentsMember);
  const std::vector<bool> changed =
      appointments.is_array() ? changes_of(appointments, stored_document) : std::vector<bool>();
  return check_appointments(document, stored_document, changed, now);
}

Status validate_schedule(const json& document, const json* stored_document, const LocalNow& now) {
  const json& appointments = field(document, kAppointmentsMember);
  const std::vector<bool> changed =
      appointments.is_array() ? changes_of(appointments, stored_document) : std::vector<bool>();
  // The dates run first, so a past booking gives the past-booking text even when its hours are
  // also wrong.
  if (Status dated = check_dates(appointments, changed, now.today); !dated) return dated;
  return check_appointments(document, stored_document, changed, now);
}

}  // namespace orvane
