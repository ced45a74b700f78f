/*
 * Walks each employee's availability record and answers the text of the first rule it breaks.
 * validate_availability hands each non-null record to check_settings and then to check_time_off.
 * check_settings checks the length of the day list and the two settings before it looks at any
 * day, and it skips the days entirely when the shop's hours are used. check_working_day and
 * check_break then check each day's hours, and check_time_off_entry checks each period's dates
 * before its times. Nothing is shared between calls and nothing is changed.
 */
#include "storage/availability_validation.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/document_members.h"
#include "storage/calendar_text.h"
#include "storage/json_values.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr std::size_t kDaysPerWeek = 7;

// A text counts as set only when it is non-empty, so "" in both break fields, or in both time off
// time fields, means there is none.
bool is_non_empty_text(const json& value) {
  return value.is_string() && !text_or_empty(value).empty();
}

Status check_break(const json& day, int open, int close) {
  const json& break_start = field(day, "breakStart");
  const json& break_end = field(day, "breakEnd");
  // There is no break when neither end is a non-empty text; one end set without the other fails at
  // parsing, e.g. breakStart "12:00" with breakEnd "" answers kBreakEndText.
  if (!is_non_empty_text(break_start) && !is_non_empty_text(break_end)) return {};
  const std::optional<int> start = parse_time_of_day(break_start);
  if (!start) return fail(kBreakStartText);
  const std::optional<int> end = parse_time_of_day(break_end);
  if (!end) return fail(kBreakEndText);
  // These are minutes since midnight: with open 540 ("09:00") and close 1020 ("17:00"), a break
  // from 720 to 750 fits, and a break ending at 1020 still fits because the end may equal close.
  if (!(*start < *end && *start >= open && *end <= close)) return fail(kBreakFitText);
  return {};
}

Status check_working_day(const json& day) {
  // Only the value true closes a day, and a closed day's times are not read at all.
  if (field(day, "closed") == true) return {};
  const std::optional<int> open = parse_time_of_day(field(day, "open"));
  if (!open) return fail(kWorkingStartText);
  const std::optional<int> close = parse_time_of_day(field(day, "close"));
  if (!close) return fail(kWorkingEndText);
  // Equal open and close times fail, and so does 22:00 to 02:00, because times never wrap past
  // midnight.
  if (*open >= *close) return fail(kWorkingOrderText);
  return check_break(day, *open, *close);
}

Status check_settings(const json& availability) {
  const json& days = field(availability, "days");
  if (!days.is_array() || days.size() != kDaysPerWeek) return fail(kSevenDaysText);
  // The settings are checked even when the shop's hours are used, and bufferMinutes must lie
  // within 0 to 120 either way.
  if (!field(availability, "useBusinessHours").is_boolean()) return fail(kAvailabilitySettingsText);
  const std::optional<std::int64_t> buffer = whole_number(field(availability, "bufferMinutes"));
  if (!buffer || *buffer < 0 || *buffer > kMaxBufferMinutes) return fail(kAvailabilitySettingsText);
  // With the shop's hours in use, the employee's own days are not checked, though there must still
  // be seven of them.
  if (field(availability, "useBusinessHours") == true) return {};
  for (const json& day : days) {
    if (Status checked = check_working_day(day); !checked) return checked;
  }
  return {};
}

Status check_time_off_times(const json& entry) {
  const json& start_time = field(entry, "startTime");
  const json& end_time = field(entry, "endTime");
  if (!is_non_empty_text(start_time) && !is_non_empty_text(end_time)) return {};
  const std::optional<int> start = parse_time_of_day(start_time);
  if (!start) return fail(kTimeOffStartTimeText);
  const std::optional<int> end = parse_time_of_day(end_time);
  if (!end) return fail(kTimeOffEndTimeText);
  // Equal start and end times fail, as they do for working hours.
  if (*start >= *end) return fail(kTimeOffTimesOrderText);
  return {};
}

Status check_time_off_entry(const json& entry) {
  const std::string_view start_date = text_or_empty(field(entry, "startDate"));
  if (!parse_calendar_date(start_date)) return fail(kTimeOffStartDateText);
  const std::string_view end_date = text_or_empty(field(entry, "endDate"));
  if (!parse_calendar_date(end_date)) return fail(kTimeOffEndDateText);
  // Comparing the texts orders the dates because both parsed in the strict form; a one-day period
  // has equal dates and passes.
  if (end_date < start_date) return fail(kTimeOffOrderText);
  return check_time_off_times(entry);
}

Status check_time_off(const json& availability) {
  const json& time_off = field(availability, "timeOff");
  // An empty list passes; a list longer than kMaxTimeOffEntries fails before any of its entries is
  // read.
  if (!time_off.is_array() || time_off.size() > kMaxTimeOffEntries) return fail(kTimeOffListText);
  for (const json& entry : time_off) {
    if (Status checked = check_time_off_entry(entry); !checked) return checked;
  }
  return {};
}

}  // namespace

Status validate_availability(const json& document) {
  const json& staff = field(document, kStaffMember);
  if (!staff.is_array()) return {};
  for (const json& employee : staff) {
    const json& availability = field(employee, "availability");
    if (availability.is_null()) continue;
    if (Status settings = check_settings(availability); !settings) return settings;
    if (Status time_off = check_time_off(availability); !time_off) return time_off;
  }
  return {};
}

}  // namespace orvane
