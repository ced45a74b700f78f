/*
 * Tests the booking rules that a save applies to the document's appointments, all against a fixed
 * now of 2025-06-11 at 10:30. validate_booking_dates refuses new bookings dated before today and
 * changes to the date, time, duration, staff or active status of stored past bookings, matching
 * them to the stored list by id through StoredAppointments. validate_appointments checks bookings
 * against the employee's hours, breaks, time off and gap, but only new or reactivated ones, ones
 * moved to a checked time, and upcoming active ones of an employee whose availability changed.
 * validate_schedule must answer as the date rule followed by the appointment rules.
 */
#include "storage/appointment_validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/booking_documents.h"
#include "storage/availability_validation.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::kOk;
using testing_support::outcome;


// Wednesday 11 June 2025, 10:30.
const LocalNow kNow{"2025-06-11", "10:30"};
// Dates around kNow; the fixture's days array starts with Sunday at index 0, so Tuesday is
// days[2], Wednesday days[3] and Thursday days[4].
constexpr const char* kYesterday = "2025-06-10";  // Tuesday
constexpr const char* kToday = "2025-06-11";      // Wednesday
constexpr const char* kTomorrow = "2025-06-12";   // Thursday: break 12:00 to 12:30
constexpr const char* kFriday = "2025-06-13";     // a whole day off
constexpr const char* kSunday = "2025-06-15";     // closed
constexpr const char* kMonday = "2025-06-16";
constexpr const char* kNextThursday = "2025-06-19";  // off from 14:00 to 15:00

// Kasun works 09:00 to 18:00 except on Sundays, breaks on Thursdays from
// 12:00 to 12:30, needs 15 minutes between bookings, and has time off.
json kasun_availability() {
  // Seven entries, all 09:00 to 18:00; only index 0, Sunday, is closed.
  json days = json::array();
  for (int day = 0; day < 7; ++day) {
    days.push_back({{"closed", day == 0},
                    {"open", "09:00"},
                    {"close", "18:00"},
                    {"breakStart", ""},
                    {"breakEnd", ""}});
  }
  // Gives Thursdays, and so kTomorrow, the 12:00 to 12:30 break; every other day keeps empty break
  // fields.
  days[4]["breakStart"] = "12:00";
  days[4]["breakEnd"] = "12:30";
  // useBusinessHours false makes Kasun's own days apply; t1 has no times and so covers all of
  // kFriday, while t2 covers only 14:00 to 15:00 on kNextThursday.
  return {{"useBusinessHours", false},
          {"days", days},
          {"bufferMinutes", 15},
          {"timeOff",
           json::array(
               {{{"id", "t1"}, {"startDate", kFriday}, {"endDate", kFriday}, {"reason", "Leave"}},
                {{"id", "t2"},
                 {"startDate", kNextThursday},
                 {"endDate", kNextThursday},
                 {"startTime", "14:00"},
                 {"endTime", "15:00"},
                 {"reason", ""}}})}};
}

// Every booking belongs to staff s2, Kasun; duration is json so rows can pass fractions such as
// 60.0 or 60.5 as well as whole minutes.
json booking(const std::string& id, const std::string& date, const std::string& time,
             json duration = 60, const std::string& status = "Confirmed") {
  return {{"id", id},      {"client", "Nimali"}, {"clientId", "c1"}, {"service", "Appointment"},
          {"staff", "s2"}, {"date", date},       {"time", time},     {"duration", duration},
          {"price", 1500}, {"deposit", 0},       {"status", status}};
}

// The valid document with Kasun (s2) on the staff and these appointments.
json document_with(const std::vector<json>& appointments,
                   json availability = kasun_availability()) {
  // Kasun is appended after the valid document's own staff, which is why the tests reach his
  // availability through staff[1].
  json document = testing_support::valid_document();
  document["staff"].push_back(
      {{"id", "s2"}, {"name", "Kasun"}, {"role", "Employee"}, {"availability", availability}});
  // Replaces the appointment list wholesale, so the document holds exactly the given bookings.
  document["appointments"] = appointments;
  return document;
}

// ---------------------------------------------------------------------------
// New and rescheduled bookings today or later

struct DateRuleCase {
  // change edits the sent appointments array in place; expected is the outcome text, kOk when the
  // save passes.
  std::string name;
  std::function<void(json& appointments)> change;
  std::string expected;
};

void PrintTo(const DateRuleCase& c, std::ostream* out) { *out << c.name; }

// Stored: a past booking, a past cancelled one and a past no-show.
json stored_past_bookings() {
  // p1 is active while p2 and p3 are inactive, so the rows can show which status changes reopen a
  // past booking.
  return document_with({booking("p1", kYesterday, "10:00"),
                        booking("p2", kYesterday, "11:00", 60, "Cancelled"),
                        booking("p3", kYesterday, "12:00", 60, "No-show")});
}

class DateRule : public ::testing::TestWithParam<DateRuleCase> {};

TEST_P(DateRule, AnswersItsText) {
  // sent starts as a copy of stored, so only the row's change separates the two.
  const json stored = stored_past_bookings();
  json sent = stored;
  GetParam().change(sent["appointments"]);
  // Only the date is passed, so NewTodayAtAPastTime passes: the date rule compares days, not the
  // time of day.
  EXPECT_EQ(outcome(validate_booking_dates(sent, &stored, kNow.today)), GetParam().expected);
}

std::string date_case_name(const ::testing::TestParamInfo<DateRuleCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    AgainstAFixedToday, DateRule,
    ::testing::Values(
        DateRuleCase{"NothingChanged", [](json&) {}, kOk},
        DateRuleCase{"NewYesterday",
                     [](json& a) { a.push_back(booking("n1", kYesterday, "23:59")); },
                     kPastBookingText},
        DateRuleCase{"NewTodayAtMidnight",
                     [](json& a) { a.push_back(booking("n1", kToday, "00:00")); }, kOk},
        DateRuleCase{"NewTodayAtAPastTime",
                     [](json& a) { a.push_back(booking("n1", kToday, "08:00")); }, kOk},
        DateRuleCase{"NewTomorrow", [](json& a) { a.push_back(booking("n1", kTomorrow, "09:00")); },
                     kOk},
        DateRuleCase{"NewWithoutDate",
                     [](json& a) {
                       // A new booking with no date, or with a number where the date text belongs,
                       // counts as past.
                       a.push_back(booking("n1", kTomorrow, "09:00"));
                       a.back().erase("date");
                     },
                     kPastBookingText},
        DateRuleCase{"NewWithANumberForDate",
                     [](json& a) {
                       a.push_back(booking("n1", kTomorrow, "09:00"));
                       a.back()["date"] = 20250612;
                     },
                     kPastBookingText},
        DateRuleCase{"PastNotesEdited", [](json& a) { a[0]["notes"] = "Paid in cash"; }, kOk},
        DateRuleCase{"PastPriceCustomerAndServiceEdited",
                     [](json& a) {
                       // Price, client and service of a past booking may change; only its date,
                       // time, duration, staff and active status are locked.
                       a[0]["price"] = 2000;
                       a[0]["client"] = "Nimali Perera";
                       a[0]["service"] = "Consultation";
                     },
                     kOk},
        DateRuleCase{"PastCompleted", [](json& a) { a[0]["status"] = "Completed"; }, kOk},
        DateRuleCase{"PastMovedToAnotherPastDay", [](json& a) { a[0]["date"] = "2025-06-09"; },
                     kPastBookingText},
        DateRuleCase{"PastMovedToAnotherTime", [](json& a) { a[0]["time"] = "10:15"; },
                     kPastBookingText},
        DateRuleCase{"PastLengthened", [](json& a) { a[0]["duration"] = 90; }, kPastBookingText},
        DateRuleCase{"PastDurationWrittenWithFraction", [](json& a) { a[0]["duration"] = 60.0; },
                     kPastBookingText},
        DateRuleCase{"PastGivenToAnotherEmployee", [](json& a) { a[0]["staff"] = "s1"; },
                     kPastBookingText},
        DateRuleCase{"PastMovedToToday", [](json& a) { a[0]["date"] = kToday; }, kOk},
        DateRuleCase{"NoShowToCancelled", [](json& a) { a[2]["status"] = "Cancelled"; }, kOk},
        DateRuleCase{"CancelledToNoShow", [](json& a) { a[1]["status"] = "No-show"; }, kOk},
        DateRuleCase{"CancelledReactivated", [](json& a) { a[1]["status"] = "Completed"; },
                     kPastBookingText},
        DateRuleCase{"NoShowReactivated", [](json& a) { a[2]["status"] = "Pending"; },
                     kPastBookingText},
        DateRuleCase{"CancelledStatusRemoved", [](json& a) { a[1].erase("status"); },
                     kPastBookingText},
        DateRuleCase{"PastDeleted", [](json& a) { a.erase(0); }, kOk}),
    date_case_name);

// With no stored document, or with stored appointments that are an object instead of an array,
// every sent booking is new, so yesterday's bookings fail while a list of future ones passes.
TEST(ValidateBookingDates, WithoutAStoredListEveryBookingIsNew) {
  const json sent = stored_past_bookings();
  EXPECT_EQ(outcome(validate_booking_dates(sent, nullptr, kNow.today)), kPastBookingText);
  json stored = sent;
  stored["appointments"] = json::object();
  EXPECT_EQ(outcome(validate_booking_dates(sent, &stored, kNow.today)), kPastBookingText);
  json future = document_with({booking("f1", kTomorrow, "10:00")});
  EXPECT_EQ(outcome(validate_booking_dates(future, nullptr, kNow.today)), kOk);
}

// find matches by id alone and returns the first stored entry with that id, index 0 rather than 1
// for "a"; the other fields of the searched booking play no part.
TEST(StoredAppointments, FindsTheFirstStoredBookingOfAnId) {
  const json stored =
      document_with({booking("a", kTomorrow, "10:00"), booking("a", kMonday, "10:00"),
                     booking("b", kMonday, "11:00")});
  // find answers with pointers into stored, so stored must outlive any pointer it returns; a null
  // document finds nothing.
  const StoredAppointments index(&stored);
  EXPECT_EQ(index.find(booking("a", kToday, "09:00")), &stored["appointments"][0]);
  EXPECT_EQ(index.find(booking("b", kToday, "09:00")), &stored["appointments"][2]);
  EXPECT_EQ(index.find(booking("c", kToday, "09:00")), nullptr);
  EXPECT_EQ(StoredAppointments(nullptr).find(booking("a", kToday, "09:00")), nullptr);
}

// ---------------------------------------------------------------------------
// Working hours, breaks, time off and gaps of a new booking

struct FitCase {
  std::string name;
  json appointment;
  std::string expected;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class NewBooking : public ::testing::TestWithParam<FitCase> {};

// Stored: Kasun's Monday booking from 09:00 to 10:00, and a cancelled one
// right after it.
TEST_P(NewBooking, AnswersItsText) {
  // m2 is cancelled and sits right after m1, which lets the gap rows show that cancelled bookings
  // are not neighbours.
  const json stored = document_with(
      {booking("m1", kMonday, "09:00"), booking("m2", kMonday, "10:00", 30, "Cancelled")});
  json sent = stored;
  sent["appointments"].push_back(GetParam().appointment);
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), GetParam().expected);
}

std::string fit_case_name(const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; }

// Expected texts are the employee's name followed by a suffix; the gap text spells out Kasun's
// bufferMinutes of 15.
const std::string kOutside = std::string("Kasun") + kOutsideHoursSuffix;
const std::string kBreak = std::string("Kasun") + kOnBreakSuffix;
const std::string kOff = std::string("Kasun") + kTimeOffSuffix;
const std::string kGap = "Kasun needs a 15-minute gap between bookings.";

// Hours are half-open: 17:00 plus 60 minutes ends exactly at 18:00 and passes, 17:30 ends at 18:30
// and fails, and a 24-hour booking from 17:00 runs past midnight and fails; on kToday, 17:01 ends
// at 18:01.
INSTANTIATE_TEST_SUITE_P(
    WorkingHours, NewBooking,
    ::testing::Values(FitCase{"EndsAtClosing", booking("n", kTomorrow, "17:00"), kOk},
                      FitCase{"EndsAfterClosing", booking("n", kTomorrow, "17:30"), kOutside},
                      FitCase{"StartsAtOpening", booking("n", kTomorrow, "09:00", 30), kOk},
                      FitCase{"StartsBeforeOpening", booking("n", kTomorrow, "08:59", 30),
                              kOutside},
                      FitCase{"PastMidnight", booking("n", kTomorrow, "17:00", 24 * 60), kOutside},
                      FitCase{"ClosedDay", booking("n", kSunday, "10:00"), kOutside},
                      FitCase{"TodayLaterOn", booking("n", kToday, "17:00"), kOk},
                      FitCase{"TodayTooLate", booking("n", kToday, "17:01"), kOutside}),
    fit_case_name);

// A booking may end as the break starts or start as it ends; 11:30 for 60 minutes ends at 12:30
// and so overlaps the 12:00 to 12:30 break.
INSTANTIATE_TEST_SUITE_P(
    Breaks, NewBooking,
    ::testing::Values(FitCase{"EndsAsTheBreakStarts", booking("n", kTomorrow, "11:30", 30), kOk},
                      FitCase{"RunsIntoTheBreak", booking("n", kTomorrow, "11:30"), kBreak},
                      FitCase{"StartsInTheBreak", booking("n", kTomorrow, "12:29", 30), kBreak},
                      FitCase{"StartsAsTheBreakEnds", booking("n", kTomorrow, "12:30", 30), kOk},
                      FitCase{"SpansTheBreak", booking("n", kTomorrow, "11:00", 120), kBreak},
                      FitCase{"NoBreakOnOtherDays", booking("n", kMonday, "12:00", 30), kOk}),
    fit_case_name);

// kFriday's t1 covers the whole day, so even 15:00 for 5 minutes fails; t2 blocks 14:00 to 15:00
// on kNextThursday only, and 2025-06-26, a week later, is free.
INSTANTIATE_TEST_SUITE_P(
    TimeOff, NewBooking,
    ::testing::Values(FitCase{"WholeDayOff", booking("n", kFriday, "15:00", 5), kOff},
                      FitCase{"EndsAsTimeOffStarts", booking("n", kNextThursday, "13:00"), kOk},
                      FitCase{"RunsIntoTimeOff", booking("n", kNextThursday, "13:30"), kOff},
                      FitCase{"StartsInTimeOff", booking("n", kNextThursday, "14:59", 30), kOff},
                      FitCase{"StartsAsTimeOffEnds", booking("n", kNextThursday, "15:00"), kOk},
                      FitCase{"OtherDay", booking("n", "2025-06-26", "14:00"), kOk}),
    fit_case_name);

// m1 ends at 10:00, so a start at 10:10 leaves 10 minutes and fails while 10:15 passes; the 07:50
// row fails on opening hours first, and the 2025-06-17 row has no neighbour that day.
INSTANTIATE_TEST_SUITE_P(
    GapBetweenBookings, NewBooking,
    ::testing::Values(FitCase{"TenMinutesAfter", booking("n", kMonday, "10:10"), kGap},
                      FitCase{"FifteenMinutesAfter", booking("n", kMonday, "10:15"), kOk},
                      FitCase{"TenMinutesBefore", booking("n", kMonday, "07:50", 60), kOutside},
                      FitCase{"FifteenMinutesBefore", booking("n", "2025-06-17", "09:00"), kOk},
                      FitCase{"OverlapsTheBooking", booking("n", kMonday, "09:30", 30), kGap},
                      FitCase{"OnlyTheCancelledOneNear", booking("n", kMonday, "10:15", 30), kOk},
                      FitCase{"CancelledItselfIsNotChecked",
                              booking("n", kMonday, "09:30", 30, "Cancelled"), kOk}),
    fit_case_name);

// 09:00 plus 110 minutes ends at 10:50, 10 minutes before m1 at 11:00; cutting the booking to 105
// minutes ends it at 10:45, exactly the 15-minute gap.
TEST(ValidateAppointments, GapBeforeANeighbourLaterInTheDay) {
  const json stored = document_with({booking("m1", kMonday, "11:00")});
  json sent = stored;
  sent["appointments"].push_back(booking("n", kMonday, "09:00", 110));  // ends 10:50
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kGap);
  sent["appointments"][1]["duration"] = 105;  // ends 10:45
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOk);
}

// With bufferMinutes 0 two bookings at the same time pass, so overlap itself is not refused here.
TEST(ValidateAppointments, NoGapMeansOverlapsAreLeftToThePages) {
  json availability = kasun_availability();
  availability["bufferMinutes"] = 0;
  const json stored = document_with({booking("m1", kMonday, "09:00")}, availability);
  json sent = stored;
  sent["appointments"].push_back(booking("n", kMonday, "09:00"));
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOk);
}

// useBusinessHours true reads settings.hours, 10:00 to 16:00 here, and drops Kasun's Thursday
// break, so 12:00 on kTomorrow passes while 09:30 is before opening.
TEST(ValidateAppointments, BusinessHoursComeFromTheSettingsAndHaveNoBreak) {
  json availability = kasun_availability();
  availability["useBusinessHours"] = true;
  json document = document_with({booking("n", kTomorrow, "12:00", 30)}, availability);
  json week = json::array();
  for (int day = 0; day < 7; ++day)
    week.push_back({{"closed", false}, {"open", "10:00"}, {"close", "16:00"}});
  document["settings"]["hours"] = week;
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)), kOk);
  document["appointments"][0]["time"] = "09:30";
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)), kOutside);
  // Once the hours are erased, even 12:00 counts as outside hours.
  document["settings"].erase("hours");  // no hours at all: never open
  document["appointments"][0]["time"] = "12:00";
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)), kOutside);
}

// ---------------------------------------------------------------------------
// Which bookings a save checks

TEST(ValidateAppointments, APastBookingsNotesStayEditableAfterItsDayClosed) {
  json stored = document_with({booking("p1", kYesterday, "10:00")});
  json sent = stored;
  sent["staff"][1]["availability"]["days"][2]["closed"] = true;  // no more Tuesdays
  sent["appointments"][0]["notes"] = "Came late";
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOk);
  sent["appointments"][0]["date"] = kToday;
  sent["appointments"][0]["time"] = "08:00";
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOutside);
}

// Moving a cancelled booking to No-show keeps it inactive and unchecked; making it Confirmed
// checks it, and 08:00 is before opening.
TEST(ValidateAppointments, ReactivatingACancelledFutureBookingChecksItAgain) {
  const json stored = document_with({booking("f1", kTomorrow, "08:00", 60, "Cancelled")});
  json sent = stored;
  sent["appointments"][0]["status"] = "No-show";
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOk);
  sent["appointments"][0]["status"] = "Confirmed";
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOutside);
}

// One stored booking that the save leaves unchanged; date, time and status pick which of them must
// be checked again.
struct AvailabilityChangeCase {
  std::string name;
  std::string date;
  std::string time;
  std::string status;
  std::string expected;
};

void PrintTo(const AvailabilityChangeCase& c, std::ostream* out) { *out << c.name; }

class AvailabilityChange : public ::testing::TestWithParam<AvailabilityChangeCase> {};

// An unchanged booking that Kasun's new hours (closing at 10:40 on
// Wednesdays and Thursdays, without the Thursday break) would break.
TEST_P(AvailabilityChange, ChecksOnlyBookingsStillToComeThatOccupyTime) {
  const AvailabilityChangeCase& c = GetParam();
  const json stored = document_with({booking("u1", c.date, c.time, 60, c.status)});
  json sent = stored;
  sent["staff"][1]["availability"]["days"][3]["close"] = "10:40";
  sent["staff"][1]["availability"]["days"][4]["close"] = "10:40";
  sent["staff"][1]["availability"]["days"][4]["breakStart"] = "";
  sent["staff"][1]["availability"]["days"][4]["breakEnd"] = "";
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), c.expected);
}

std::string change_case_name(const ::testing::TestParamInfo<AvailabilityChangeCase>& info) {
  return info.param.name;
}

// Only Pending and Confirmed bookings are checked again, and on kToday only those starting at or
// after 10:30, the current minute; 10:29 has already started and yesterday is past.
INSTANTIATE_TEST_SUITE_P(
    UnchangedBookings, AvailabilityChange,
    ::testing::Values(
        AvailabilityChangeCase{"FuturePending", kTomorrow, "10:00", "Pending", kOutside},
        AvailabilityChangeCase{"FutureConfirmed", kTomorrow, "10:00", "Confirmed", kOutside},
        AvailabilityChangeCase{"FutureCompleted", kTomorrow, "10:00", "Completed", kOk},
        AvailabilityChangeCase{"FutureCancelled", kTomorrow, "10:00", "Cancelled", kOk},
        AvailabilityChangeCase{"FutureNoShow", kTomorrow, "10:00", "No-show", kOk},
        AvailabilityChangeCase{"TodayFromTheCurrentMinute", kToday, "10:30", "Pending", kOutside},
        AvailabilityChangeCase{"TodayAlreadyStarted", kToday, "10:29", "Pending", kOk},
        AvailabilityChangeCase{"Yesterday", kYesterday, "10:00", "Pending", kOk}),
    change_case_name);

// The 07:00 booking is before opening, but neither it nor Kasun's availability changed, so it is
// not checked.
TEST(ValidateAppointments, UnchangedBookingsOfUnchangedEmployeesAreLeftAlone) {
  // Stored before the employee's hours were as they are now.
  const json stored = document_with({booking("u1", kTomorrow, "07:00")});
  json sent = stored;
  sent["appointments"][0]["notes"] = "Early bird";
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOk);
}

// Stored has no availability for Kasun and sent has one, so his upcoming Pending booking is
// checked again and fails.
TEST(ValidateAppointments, AFirstAvailabilityRecordCountsAsAChange) {
  json stored = document_with({booking("u1", kTomorrow, "07:00", 60, "Pending")});
  stored["staff"][1].erase("availability");
  const json sent = document_with({booking("u1", kTomorrow, "07:00", 60, "Pending")});
  EXPECT_EQ(outcome(validate_appointments(sent, &stored, kNow)), kOutside);
}

// A booking is skipped if its employee has no availability or is not found, its time or date lacks
// leading zeros, its duration is fractional or its time is missing, even on a closed Sunday.
TEST(ValidateAppointments, BookingsTheCoreCannotReadAreNotChecked) {
  json no_availability = document_with({booking("n", kSunday, "10:00")});
  no_availability["staff"][1].erase("availability");
  EXPECT_EQ(outcome(validate_appointments(no_availability, nullptr, kNow)), kOk);

  const std::vector<json> unreadable = {
      [] {
        json a = booking("n", kSunday, "10:00");
        a["staff"] = "deleted";
        return a;
      }(),
      booking("n", kSunday, "9:00"),
      booking("n", kSunday, "10:00", 60.5),
      booking("n", "2025-6-15", "10:00"),
      [] {
        json a = booking("n", kSunday, "10:00");
        a.erase("time");
        return a;
      }(),
  };
  for (const json& appointment : unreadable) {
    EXPECT_EQ(outcome(validate_appointments(document_with({appointment}), nullptr, kNow)), kOk)
        << appointment.dump();
  }
}

// A name that is not text yields kUnnamedEmployee in place of the name.
TEST(ValidateAppointments, AnEmployeeWithoutANameIsThisEmployee) {
  json document = document_with({booking("n", kSunday, "10:00")});
  document["staff"][1]["name"] = 42;
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)),
            std::string(kUnnamedEmployee) + kOutsideHoursSuffix);
}

// Both bookings break a rule, and the first in list order answers, n1's time off; a bufferMinutes
// of 121 makes the availability itself invalid, which is reported before any booking.
TEST(ValidateAppointments, AvailabilityFaultsComeFirstThenBookingsInOrder) {
  json document = document_with({booking("n1", kFriday, "10:00"), booking("n2", kSunday, "10:00")});
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)), kOff);
  document["staff"][1]["availability"]["bufferMinutes"] = 121;
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)), kAvailabilitySettingsText);
}

// 104 weeks of six days each, Monday to Saturday from 2025-06-16, give 3744 new bookings, all of
// which must fit.
TEST(ValidateAppointments, ABusyEmployeesFullDiaryIsCheckedInOnePass) {
  // Six bookings a day, 45 minutes each with 30 minutes between them, for
  // two years: every one new, so every one is checked against its day.
  std::vector<json> diary;
  auto day = std::chrono::sys_days{std::chrono::year_month_day{
      std::chrono::year{2025}, std::chrono::month{6}, std::chrono::day{16}}};
  for (int week = 0; week < 104; ++week, day += std::chrono::days{7}) {
    for (int weekday = 0; weekday < 6; ++weekday) {
      const std::chrono::year_month_day date{day + std::chrono::days{weekday}};
      char text[32];
      // Zero-padded year, month and day, the only date form the checks read, as the 2025-6-15 row
      // above shows.
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
      for (int slot = 0; slot < 6; ++slot) {
        char time[16];
        // Slots start every 75 minutes from 09:00; slot 3 gives 225 minutes, so 12:45, and slot 5
        // ends at 16:00.
        std::snprintf(time, sizeof time, "%02d:%02d", 9 + slot * 75 / 60, slot * 75 % 60);
        diary.push_back(booking("b" + std::to_string(diary.size()), text, time, 45));
      }
    }
  }
  // Dropping the Thursday break and the time off leaves only hours and gap; a 30-minute gap
  // exactly equals the space between slots.
  json availability = kasun_availability();
  availability["days"][4]["breakStart"] = "";
  availability["days"][4]["breakEnd"] = "";
  availability["timeOff"] = json::array();
  availability["bufferMinutes"] = 30;
  json document = document_with(diary, availability);
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)), kOk);
  // Booking 1000 is slot 4 of day 166, a Friday; moved to 09:00 for 5 minutes it overlaps that
  // day's 09:00 slot, and the date is streamed on failure.
  document["appointments"][1000]["time"] = "09:00";
  document["appointments"][1000]["duration"] = 5;
  const std::string date = document["appointments"][1000]["date"];
  EXPECT_EQ(outcome(validate_appointments(document, nullptr, kNow)),
            "Kasun needs a 30-minute gap between bookings.")
      << date;
}

// ---------------------------------------------------------------------------
// Both rules in one pass, as a save applies them

struct ScheduleCase {
  // six_days drops one day entry from Kasun's availability, which the checks refuse with
  // kSevenDaysText.
  std::string name;
  std::vector<json> appointments;
  bool six_days;
  std::string expected;
};

void PrintTo(const ScheduleCase& c, std::ostream* out) { *out << c.name; }

class ValidateSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ValidateSchedule, AnswersTheFirstFailureOfTheDateRuleThenTheAppointmentRules) {
  // The sent list always starts with p1 unchanged from stored, then adds the row's bookings.
  const json stored = document_with({booking("p1", kYesterday, "10:00")});
  json availability = kasun_availability();
  // Erasing index 6 leaves six day entries.
  if (GetParam().six_days) availability["days"].erase(6);
  std::vector<json> appointments = {booking("p1", kYesterday, "10:00")};
  appointments.insert(appointments.end(), GetParam().appointments.begin(),
                      GetParam().appointments.end());
  const json sent = document_with(appointments, availability);
  EXPECT_EQ(outcome(validate_schedule(sent, &stored, kNow)), GetParam().expected);
  // The same answer as the two rules one after the other.
  const Status dated = validate_booking_dates(sent, &stored, kNow.today);
  // A Status that tests true is a pass, so the appointment rules run only after the date rule
  // passes, as validate_schedule must.
  EXPECT_EQ(outcome(dated ? validate_appointments(sent, &stored, kNow) : dated),
            GetParam().expected);
}

// PastBeforeOutsideHours lists the outside-hours booking first, yet the past one answers;
// PastBeforeAvailability shows the date rule also comes before an availability fault.
INSTANTIATE_TEST_SUITE_P(
    AgainstAFixedNow, ValidateSchedule,
    ::testing::Values(
        ScheduleCase{"Fits", {booking("n1", kTomorrow, "10:00")}, false, kOk},
        ScheduleCase{"OutsideHours",
                     {booking("n1", kTomorrow, "10:00"), booking("n2", kMonday, "17:30")},
                     false,
                     std::string("Kasun") + kOutsideHoursSuffix},
        ScheduleCase{"PastBeforeOutsideHours",
                     {booking("n2", kMonday, "17:30"), booking("n1", kYesterday, "10:00")},
                     false,
                     kPastBookingText},
        ScheduleCase{"PastBeforeAvailability", {booking("n1", kYesterday, "11:00")}, true,
                     kPastBookingText},
        ScheduleCase{"Availability", {booking("n1", kTomorrow, "10:00")}, true, kSevenDaysText},
        ScheduleCase{"UnchangedPastIsNotChecked", {}, false, kOk}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace orvane
