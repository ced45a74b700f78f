/*
 * Builds and queries GapIndex. The constructor keeps the active, dated, timed appointments of
 * known staff and sorts them by employee, date and start. add_latest_ends then records, for each
 * position, the latest-ending booking so far in its group. too_close binary-searches the last
 * group booking that starts within reach and reads that position's running maximum. Bookings hold
 * views and pointers into the appointments, and latest_ends_ points into bookings_, so bookings_
 * must not change after add_latest_ends.
 */
#include "storage/gap_index.h"

#include <algorithm>
#include <tuple>

#include "storage/calendar_text.h"
#include "storage/json_values.h"

namespace orvane {
namespace {

using nlohmann::json;

// The rules compare minutes of one day (0 to 1,439) widened by at most a
// 120-minute gap, so a duration beyond a million minutes compares exactly
// like a million, and sums of clamped values cannot overflow.
constexpr std::int64_t kDurationClamp = 1'000'000;

}  // namespace

std::optional<BookingMinutes> booking_minutes(const json& appointment) {
  const std::optional<int> start = parse_time_of_day(field(appointment, "time"));
  const std::optional<std::int64_t> duration = whole_number(field(appointment, "duration"));
  if (!start || !duration) return std::nullopt;
  // For example, a duration of 5,000,000 minutes counts as 1,000,000, and -5,000,000 as
  // -1,000,000.
  const std::int64_t clamped = std::clamp(*duration, -kDurationClamp, kDurationClamp);
  return BookingMinutes{*start, *start + clamped};
}

bool is_inactive_status(const json& status) {
  return is_text(status, "Cancelled") || is_text(status, "No-show");
}

GapIndex::GapIndex(const json& appointments, const FirstRecordById& staff) {
  if (!appointments.is_array()) return;
  for (const json& appointment : appointments) {
    const json& date = field(appointment, "date");
    if (is_inactive_status(field(appointment, "status")) || !date.is_string()) continue;
    const std::optional<BookingMinutes> minutes = booking_minutes(appointment);
    const std::optional<std::size_t> employee = staff.position_of(field(appointment, "staff"));
    if (!minutes || !employee) continue;
    // The date view and the id pointer refer into `appointments`.
    bookings_.push_back(
        {*employee, text_or_empty(date), minutes->start, minutes->end, &field(appointment, "id")});
  }
  std::sort(bookings_.begin(), bookings_.end(), [](const Booking& a, const Booking& b) {
    return std::tie(a.employee, a.date, a.start) < std::tie(b.employee, b.date, b.start);
  });
  // Must follow the sort, because it stores pointers to positions in bookings_.
  add_latest_ends();
}

void GapIndex::add_latest_ends() {
  latest_ends_.resize(bookings_.size());
  for (std::size_t i = 0; i < bookings_.size(); ++i) {
    const Booking& booking = bookings_[i];
    const bool group_start = i == 0 || bookings_[i - 1].employee != booking.employee ||
                             bookings_[i - 1].date != booking.date;
    LatestEnds ends = group_start ? LatestEnds{} : latest_ends_[i - 1];
    // Example group: A ending 600, A ending 700, B ending 650. After A600 the latest is A600. A700
    // replaces it, but the other-id slot stays empty because the ids match. B650 then fills the
    // other-id slot.
    if (ends.latest == nullptr || booking.end > ends.latest->end) {
      if (ends.latest != nullptr && !json_equal(*ends.latest->id, *booking.id)) {
        ends.latest_other_id = ends.latest;
      }
      ends.latest = &booking;
    } else if (!json_equal(*ends.latest->id, *booking.id) &&
               (ends.latest_other_id == nullptr || booking.end > ends.latest_other_id->end)) {
      ends.latest_other_id = &booking;
    }
    latest_ends_[i] = ends;
  }
}

bool GapIndex::too_close(std::size_t employee, std::string_view date, const json& id,
                         BookingMinutes booking, std::int64_t gap) const {
  const auto group_begin = std::lower_bound(
      bookings_.begin(), bookings_.end(), std::tie(employee, date),
      [](const Booking& b, const auto& key) { return std::tie(b.employee, b.date) < key; });
  // Bookings of the group that start before this booking's end plus the gap.
  const auto starts_in_reach = std::lower_bound(
      group_begin, bookings_.end(), booking.end + gap, [&](const Booking& b, std::int64_t limit) {
        // Bookings of the group that start before the limit come first, and everything after fails
        // the test, so the range is partitioned as lower_bound needs.
        return b.employee == employee && b.date == date && b.start < limit;
      });
  if (starts_in_reach == group_begin) return false;
  const LatestEnds& ends =
      latest_ends_[static_cast<std::size_t>(starts_in_reach - bookings_.begin()) - 1];
  // If the latest-ending booking has the queried id, latest_other_id has a different id, so it is
  // the latest-ending booking to compare.
  const Booking* other = json_equal(*ends.latest->id, id) ? ends.latest_other_id : ends.latest;
  // Ending after the start minus the gap is all that is left to test; the search already ensured
  // it starts before the end plus the gap.
  return other != nullptr && other->end + gap > booking.start;
}

}  // namespace orvane
