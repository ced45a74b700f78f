/*
 * Tests booking_minutes, which turns an appointment's "HH:MM" time and whole duration into start
 * and end minutes, and GapIndex, which tells whether a booking lies within a given gap of another
 * active booking for the same employee on the same date. A GapIndex is built from an appointments
 * array and a FirstRecordById over the staff, then queried with an employee index, a date, the
 * booking's id, its minutes and the gap. The last test checks the index against a brute-force
 * comparison of every pair over random bookings.
 */
#include "storage/gap_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "storage/json_values.h"

namespace orvane {
namespace {

using nlohmann::json;

// Two-digit text for 0 to 99, for example 9 gives "09", used to build "HH:MM" times.
std::string two_digits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// s1 and s2; the queries use index 0 for s1 and 1 for s2, their order in this array.
json staff() { return json::parse(R"([{"id":"s1"},{"id":"s2"}])"); }

json booking(const std::string& id, const std::string& employee, const std::string& date,
             const std::string& time, json duration, const std::string& status = "Confirmed") {
  return {{"id", id},
          {"staff", employee},
          {"date", date},
          {"time", time},
          {"duration", std::move(duration)},
          {"status", status}};
}

TEST(BookingMinutes, NeedsATimeOfDayAndAWholeDuration) {
  const auto minutes = booking_minutes(booking("a", "s1", "2025-06-12", "10:00", 45));
  ASSERT_TRUE(minutes);
  // 10:00 is 10 × 60 = 600 minutes, and 45 more ends at 645.
  EXPECT_EQ(minutes->start, 600);
  EXPECT_EQ(minutes->end, 645);
  // A duration typed as a float is refused even when whole, and a time without a colon is refused.
  EXPECT_FALSE(booking_minutes(booking("a", "s1", "2025-06-12", "10:00", 45.0)));
  EXPECT_FALSE(booking_minutes(booking("a", "s1", "2025-06-12", "1000", 45)));
  // Durations far past a day compare like any duration past a day.
  const auto longest = booking_minutes(
      booking("a", "s1", "2025-06-12", "23:59", std::numeric_limits<std::int64_t>::max()));
  ASSERT_TRUE(longest);
  EXPECT_GT(longest->end, 2 * 1440);
}

struct GapCase {
  std::string name;
  std::string time;
  std::int64_t duration;
  bool too_close;
};

// Around a neighbour booked 10:00 to 10:30, with a gap of 15 minutes.
TEST(GapIndex, EdgesOfTheGapOnBothSides) {
  const json appointments = json::array({booking("n", "s1", "2025-06-12", "10:00", 30)});
  const json employees = staff();
  const FirstRecordById by_id(employees);
  const GapIndex gaps(appointments, by_id);
  // With the neighbour at 600 to 630 and a gap of 15: 09:15 plus 30 ends at 585, exactly 15 before
  // 600, so it is allowed, while 09:16 ends at 586 and is too close; 10:45 starts at 645, exactly
  // 15 after 630, while 10:44 is too close.
  const std::vector<GapCase> cases = {
      {"EndsGapBeforeStart", "09:15", 30, false},
      {"EndsInsideGapBefore", "09:16", 30, true},
      {"StartsGapAfterEnd", "10:45", 30, false},
      {"StartsInsideGapAfter", "10:44", 30, true},
      {"Overlaps", "10:10", 10, true},
      {"Surrounds", "08:00", 240, true},
  };
  for (const GapCase& c : cases) {
    const auto minutes = booking_minutes(booking("x", "s1", "2025-06-12", c.time, c.duration));
    EXPECT_EQ(gaps.too_close(0, "2025-06-12", json("x"), *minutes, 15), c.too_close) << c.name;
    // The same minutes for employee s2 or on another date never clash.
    EXPECT_FALSE(gaps.too_close(1, "2025-06-12", json("x"), *minutes, 15)) << c.name;
    EXPECT_FALSE(gaps.too_close(0, "2025-06-13", json("x"), *minutes, 15)) << c.name;
  }
}

TEST(GapIndex, IgnoresInactiveBookingsTheBookingItselfAndOtherEmployees) {
  const json appointments = json::array({
      booking("a", "s1", "2025-06-12", "10:00", 30),
      booking("c", "s1", "2025-06-12", "10:35", 30, "Cancelled"),
      booking("n", "s1", "2025-06-12", "10:40", 30, "No-show"),
      booking("o", "s2", "2025-06-12", "10:35", 30),
      booking("g", "ghost", "2025-06-12", "10:35", 30),
  });
  const json employees = staff();
  const FirstRecordById by_id(employees);
  const GapIndex gaps(appointments, by_id);
  // Asking as "a" excludes a itself; the other bookings are cancelled, no-show, another
  // employee's, or held by an employee missing from staff, so none counts.
  EXPECT_FALSE(gaps.too_close(0, "2025-06-12", json("a"), {600, 630}, 15));
  // Under another id the booking at 10:00 clashes with a, which is still there.
  EXPECT_TRUE(gaps.too_close(0, "2025-06-12", json("other"), {600, 630}, 15));
}

// The index must answer exactly what comparing with every other booking
// answers, also with repeated ids, odd durations and ties.
TEST(GapIndex, AgreesWithComparingEveryPair) {
  // A fixed seed, so the random bookings and any failure repeat on every run.
  std::mt19937 random(20250611);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  json appointments = json::array();
  for (int i = 0; i < 400; ++i) {
    const int start = pick(0, 1439);
    const std::string time = two_digits(start / 60) + ":" + two_digits(start % 60);
    // Ids drawn from 61 values repeat often, and durations from -30 to 200 include negatives and
    // zero, to cover repeated ids, odd lengths and ties.
    appointments.push_back(booking("id" + std::to_string(pick(0, 60)), pick(0, 1) ? "s1" : "s2",
                                   pick(0, 1) ? "2025-06-12" : "2025-06-13", time, pick(-30, 200),
                                   pick(0, 5) ? "Confirmed" : "Cancelled"));
  }
  const json employees = staff();
  const FirstRecordById by_id(employees);
  const GapIndex gaps(appointments, by_id);
  for (const json& a : appointments) {
    // Every generated booking has a valid time and a whole duration, so booking_minutes always
    // succeeds here.
    const auto mine = *booking_minutes(a);
    const std::size_t employee = a["staff"] == "s1" ? 0 : 1;
    for (const std::int64_t gap : {1, 15, 120}) {
      bool expected = false;
      for (const json& o : appointments) {
        // The brute force skips any booking sharing this id, not only itself, and any other
        // employee, date, or a cancelled status.
        if (o["id"] == a["id"] || o["staff"] != a["staff"] || o["date"] != a["date"] ||
            o["status"] == "Cancelled") {
          continue;
        }
        const auto other = *booking_minutes(o);
        // Strict comparisons make an exact gap acceptable: another booking ending at 600 with a
        // gap of 15 leaves 615 free, since 615 > 615 is false.
        expected = expected || (other.end + gap > mine.start && mine.end + gap > other.start);
      }
      ASSERT_EQ(gaps.too_close(employee, a["date"].get<std::string>(), a["id"], mine, gap),
                expected)
          << a.dump() << " gap " << gap;
    }
  }
}

}  // namespace
}  // namespace orvane
