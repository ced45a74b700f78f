// The check of every employee's availability record: seven days, a choice
// between the shop's hours and the employee's own, a gap of 0 to 120 minutes
// between bookings, working hours and breaks that make sense, and a list of
// at most kMaxTimeOffEntries time off periods that each end after they start.
//
// Pure: answers success or the first failure's text, employees in `staff`
// order and, within one record, in the order of the texts below. An employee
// without an availability record (absent or null) is not checked, and
// neither is a `staff` that is not an array.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr std::size_t kMaxTimeOffEntries = 1000;
inline constexpr int kMaxBufferMinutes = 120;

inline constexpr const char* kSevenDaysText = "Employee availability needs seven days.";
inline constexpr const char* kAvailabilitySettingsText = "Invalid employee availability settings.";
inline constexpr const char* kWorkingStartText = "Invalid working start time";
inline constexpr const char* kWorkingEndText = "Invalid working end time";
inline constexpr const char* kWorkingOrderText = "Working hours must finish after they start.";
inline constexpr const char* kBreakStartText = "Invalid break start";
inline constexpr const char* kBreakEndText = "Invalid break end";
inline constexpr const char* kBreakFitText = "Breaks must fit inside working hours.";
inline constexpr const char* kTimeOffListText = "Invalid time off list";
inline constexpr const char* kTimeOffStartDateText = "Invalid time off start date";
inline constexpr const char* kTimeOffEndDateText = "Invalid time off end date";
inline constexpr const char* kTimeOffOrderText = "Time off ends before it starts.";
inline constexpr const char* kTimeOffStartTimeText = "Invalid time off start time";
inline constexpr const char* kTimeOffEndTimeText = "Invalid time off end time";
inline constexpr const char* kTimeOffTimesOrderText = "Time off must finish after it starts.";

// Checks, for each availability record in turn:
//   - `days` an array of exactly 7 entries;
//   - `useBusinessHours` true or false; `bufferMinutes` a whole number
//     0 to kMaxBufferMinutes;
//   - only when `useBusinessHours` is false, each day whose `closed` is not
//     true: `open` and `close` times of day, open < close; when `breakStart`
//     or `breakEnd` is a non-empty text, both times of day with
//     open <= breakStart < breakEnd <= close;
//   - `timeOff` an array of at most kMaxTimeOffEntries entries, each with
//     dates `startDate` <= `endDate`, and, when `startTime` or `endTime` is a
//     non-empty text, times of day with startTime < endTime (whatever the
//     dates: the same hours on every day of the period).
Status validate_availability(const nlohmann::json& document);

}  // namespace orvane
