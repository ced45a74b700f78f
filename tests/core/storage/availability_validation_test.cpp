/*
 * Checks validate_availability one change at a time. A whole availability record for an employee,
 * own_hours_availability, is changed at one JSON pointer by patched and then appended as a second
 * employee to the shared valid document. The answer is compared as text through outcome, either
 * kOk or an error text. Three parameterised tables group the cases by settings, working hours and
 * breaks, and time off. Plain tests cover business-hours mode, time order across dates, staff
 * lists of odd shape, and which employee answers when several are wrong.
 */
#include "storage/availability_validation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/storage/booking_documents.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::kOk;
using testing_support::outcome;
using testing_support::patched;


// Both break fields are empty strings, which validation accepts as a day without a break, as
// AcceptsAnOrdinaryWeek shows for days 2 to 6.
json working_day(const char* open, const char* close) {
  return {
      {"closed", false}, {"open", open}, {"close", close}, {"breakStart", ""}, {"breakEnd", ""}};
}

// An employee on their own hours: Sunday closed, otherwise 09:00 to 18:00,
// a break on Monday, one whole day and one afternoon off.
json own_hours_availability() {
  // Index 0 is Sunday and is closed, so its times are never checked (ClosedDayNotChecked puts
  // "nonsense" there and still gets kOk).
  json days = json::array({{{"closed", true}, {"open", "09:00"}, {"close", "18:00"}}});
  for (int day = 1; day < 7; ++day) days.push_back(working_day("09:00", "18:00"));
  // Monday's 12:00 to 13:00 break lies inside 09:00 to 18:00; the Break cases move its ends to and
  // past those edges.
  days[1]["breakStart"] = "12:00";
  days[1]["breakEnd"] = "13:00";
  // t1 is a whole-day entry over three dates and t2 a one-day entry with 14:00 to 15:00, which the
  // TimeOff cases patch; a bufferMinutes of 15 sits inside the 0 to 120 range the Settings cases
  // probe.
  return {
      {"useBusinessHours", false},
      {"days", days},
      {"bufferMinutes", 15},
      {"timeOff",
       json::array(
           {{{"id", "t1"}, {"startDate", "2025-07-01"}, {"endDate", "2025-07-03"}, {"reason", ""}},
            {{"id", "t2"},
             {"startDate", "2025-07-10"},
             {"endDate", "2025-07-10"},
             {"startTime", "14:00"},
             {"endTime", "15:00"},
             {"reason", "Dentist"}}})}};
}

// The record goes to s2, after the owner s1, who has no availability record, so s2 is the only
// employee with anything to check.
json document_with(const json& availability) {
  json document = testing_support::valid_document();
  document["staff"].push_back(
      {{"id", "s2"}, {"name", "Kasun"}, {"role", "Employee"}, {"availability", availability}});
  return document;
}

// A nullopt value removes the member at pointer instead of setting it, so missing members can be
// tested too.
std::string check(const std::string& pointer, const std::optional<json>& value) {
  const json availability = patched(own_hours_availability(), pointer, value);
  return outcome(validate_availability(document_with(availability)));
}

struct AvailabilityCase {
  std::string name;
  std::string pointer;  // within the availability record
  // nullopt means the member is removed rather than replaced.
  std::optional<json> value;
  std::string expected;
};

// gtest prints this name for a failing case instead of the struct's raw bytes.
void PrintTo(const AvailabilityCase& c, std::ostream* out) { *out << c.name; }

class AvailabilityPatch : public ::testing::TestWithParam<AvailabilityCase> {};

TEST_P(AvailabilityPatch, AnswersItsText) {
  const AvailabilityCase& c = GetParam();
  EXPECT_EQ(check(c.pointer, c.value), c.expected);
}

// Instance names come from the cases, so every name within one instantiation must be unique and a
// valid identifier.
std::string availability_case_name(const ::testing::TestParamInfo<AvailabilityCase>& info) {
  return info.param.name;
}

TEST(ValidateAvailability, AcceptsAnOrdinaryWeek) {
  EXPECT_EQ(outcome(validate_availability(document_with(own_hours_availability()))), kOk);
}

// Erasing index 6 drops Saturday and leaves six entries, one short of the required seven.
json six_days() {
  json days = own_hours_availability()["days"];
  days.erase(6);
  return days;
}

// days must be an array of exactly seven entries, and EightDays writes an eighth at /days/7.
// useBusinessHours must be a real boolean, so the text "false" is refused. bufferMinutes must be a
// whole number from 0 to 120 inclusive: 121, 15.5 and -1 fail.
INSTANTIATE_TEST_SUITE_P(
    Settings, AvailabilityPatch,
    ::testing::Values(
        AvailabilityCase{"SixDays", "/days", six_days(), kSevenDaysText},
        AvailabilityCase{"EightDays", "/days/7", working_day("09:00", "18:00"), kSevenDaysText},
        AvailabilityCase{"DaysAnObject", "/days", json::object(), kSevenDaysText},
        AvailabilityCase{"DaysMissing", "/days", std::nullopt, kSevenDaysText},
        AvailabilityCase{"BusinessHoursAText", "/useBusinessHours", "false",
                         kAvailabilitySettingsText},
        AvailabilityCase{"BusinessHoursMissing", "/useBusinessHours", std::nullopt,
                         kAvailabilitySettingsText},
        AvailabilityCase{"NoGap", "/bufferMinutes", 0, kOk},
        AvailabilityCase{"LongestGap", "/bufferMinutes", 120, kOk},
        AvailabilityCase{"GapTooLong", "/bufferMinutes", 121, kAvailabilitySettingsText},
        AvailabilityCase{"GapWithFraction", "/bufferMinutes", 15.5, kAvailabilitySettingsText},
        AvailabilityCase{"GapNegative", "/bufferMinutes", -1, kAvailabilitySettingsText},
        AvailabilityCase{"GapMissing", "/bufferMinutes", std::nullopt, kAvailabilitySettingsText}),
    availability_case_name);

// Tuesday (index 2) has no break and Monday (index 1) has one. Times must be two-digit HH:MM
// within one day, and open must come strictly before close. A break needs both ends, may touch
// opening or closing, and must have a positive length. A non-object day and a bad break start
// without an end both report their first failing field.
INSTANTIATE_TEST_SUITE_P(
    WorkingHoursAndBreaks, AvailabilityPatch,
    ::testing::Values(
        AvailabilityCase{"OneDigitHour", "/days/2/open", "9:00", kWorkingStartText},
        AvailabilityCase{"OpenMissing", "/days/2/open", std::nullopt, kWorkingStartText},
        AvailabilityCase{"CloseAtMidnight", "/days/2/close", "24:00", kWorkingEndText},
        AvailabilityCase{"OpenEqualsClose", "/days/2/close", "09:00", kWorkingOrderText},
        AvailabilityCase{"OpenAfterClose", "/days/2/open", "19:00", kWorkingOrderText},
        AvailabilityCase{"ClosedDayNotChecked", "/days/0/open", "nonsense", kOk},
        AvailabilityCase{"DayNotAnObject", "/days/3", 5, kWorkingStartText},
        AvailabilityCase{"BreakPastClosing", "/days/1/close", "12:30", kBreakFitText},
        AvailabilityCase{"BreakOnlyStart", "/days/1/breakEnd", std::nullopt, kBreakEndText},
        AvailabilityCase{"BreakOnlyEnd", "/days/1/breakStart", "", kBreakStartText},
        AvailabilityCase{"BreakStartAtOpening", "/days/1/breakStart", "09:00", kOk},
        AvailabilityCase{"BreakEndAtClosing", "/days/1/breakEnd", "18:00", kOk},
        AvailabilityCase{"BreakBeforeOpening", "/days/1/breakStart", "08:59", kBreakFitText},
        AvailabilityCase{"BreakOfNoLength", "/days/1/breakEnd", "12:00", kBreakFitText},
        AvailabilityCase{"BreakNotAText", "/days/1/breakStart", 720, kBreakStartText},
        AvailabilityCase{"BreakBadTimeNoEnd", "/days/2/breakStart", "noon", kBreakStartText}),
    availability_case_name);

// All entries fall on the same single day with distinct ids t0, t1 and so on, so only the count
// decides the outcome.
json time_off_entries(std::size_t count) {
  json entries = json::array();
  for (std::size_t i = 0; i < count; ++i) {
    entries.push_back({{"id", "t" + std::to_string(i)},
                       {"startDate", "2025-08-01"},
                       {"endDate", "2025-08-01"},
                       {"reason", ""}});
  }
  return entries;
}

// The list must be an array of at most kMaxTimeOffEntries entries. Dates must be real calendar
// dates given as strings, and the end may equal the start but not precede it. Times come as a pair
// or not at all, empty means a whole day, and the end time must be strictly later, so 14:00 to
// 14:00 fails.
INSTANTIATE_TEST_SUITE_P(
    TimeOff, AvailabilityPatch,
    ::testing::Values(
        AvailabilityCase{"MostEntries", "/timeOff", time_off_entries(kMaxTimeOffEntries), kOk},
        AvailabilityCase{"OneEntryTooMany", "/timeOff", time_off_entries(kMaxTimeOffEntries + 1),
                         kTimeOffListText},
        AvailabilityCase{"ListMissing", "/timeOff", std::nullopt, kTimeOffListText},
        AvailabilityCase{"ListAnObject", "/timeOff", json::object(), kTimeOffListText},
        AvailabilityCase{"StartNotADate", "/timeOff/0/startDate", "2025-02-30",
                         kTimeOffStartDateText},
        AvailabilityCase{"StartANumber", "/timeOff/0/startDate", 20250701, kTimeOffStartDateText},
        AvailabilityCase{"EndMissing", "/timeOff/0/endDate", std::nullopt, kTimeOffEndDateText},
        AvailabilityCase{"EndsTheDayBefore", "/timeOff/0/endDate", "2025-06-30", kTimeOffOrderText},
        AvailabilityCase{"EndsTheSameDay", "/timeOff/0/endDate", "2025-07-01", kOk},
        AvailabilityCase{"EntryNotAnObject", "/timeOff/0", "holiday", kTimeOffStartDateText},
        AvailabilityCase{"OnlyStartTime", "/timeOff/1/endTime", std::nullopt, kTimeOffEndTimeText},
        AvailabilityCase{"OnlyEndTime", "/timeOff/1/startTime", "", kTimeOffStartTimeText},
        AvailabilityCase{"EmptyTimesMeanWholeDays", "/timeOff/0/startTime", "", kOk},
        AvailabilityCase{"TimesReversed", "/timeOff/1/endTime", "13:59", kTimeOffTimesOrderText},
        AvailabilityCase{"TimesEqual", "/timeOff/1/endTime", "14:00", kTimeOffTimesOrderText}),
    availability_case_name);

// t2 now runs from 10 to 14 July, yet 17:00 to 09:00 is still refused, so the times are compared
// as times of day alone, not as moments on their dates.
TEST(ValidateAvailability, TimesAreComparedAsTimesOfDayWhateverTheDates) {
  json availability = own_hours_availability();
  availability["timeOff"][1]["endDate"] = "2025-07-14";
  availability["timeOff"][1]["startTime"] = "17:00";
  availability["timeOff"][1]["endTime"] = "09:00";
  EXPECT_EQ(outcome(validate_availability(document_with(availability))), kTimeOffTimesOrderText);
}

// With useBusinessHours true, an inverted Tuesday and a half-removed Monday break pass, but time
// off is still validated.
TEST(ValidateAvailability, BusinessHoursLeaveTheOwnWeekUnchecked) {
  json availability = own_hours_availability();
  availability["useBusinessHours"] = true;
  availability["days"][2]["open"] = "19:00";
  availability["days"][1]["breakEnd"] = "";
  EXPECT_EQ(outcome(validate_availability(document_with(availability))), kOk);
  availability["timeOff"][0]["endDate"] = "2025-06-30";
  EXPECT_EQ(outcome(validate_availability(document_with(availability))), kTimeOffOrderText);
}

// A null record, a staff entry that is a string, a staff member that is an object, and a whole
// document that is an array all give kOk.
TEST(ValidateAvailability, EmployeesWithoutARecordAndOddStaffListsHaveNothingToCheck) {
  json document = testing_support::valid_document();
  document["staff"].push_back({{"id", "s2"}, {"availability", nullptr}});
  document["staff"].push_back("not an employee");
  EXPECT_EQ(outcome(validate_availability(document)), kOk);
  document["staff"] = json::object();
  EXPECT_EQ(outcome(validate_availability(document)), kOk);
  EXPECT_EQ(outcome(validate_availability(json::array())), kOk);
}

// Both employees are wrong, s2 with timeOff as an object and s3 with no days, and only s2's error
// comes back, the earlier one in staff order.
TEST(ValidateAvailability, TheFirstEmployeeInOrderAnswers) {
  json first = own_hours_availability();
  first["timeOff"] = json::object();
  json second = own_hours_availability();
  second["days"] = json::array();
  json document = document_with(first);
  document["staff"].push_back({{"id", "s3"}, {"availability", second}});
  EXPECT_EQ(outcome(validate_availability(document)), kTimeOffListText);
}

}  // namespace
}  // namespace orvane
