// The active bookings of a document grouped by employee and day and sorted
// by start, answering "does another booking lie closer than the gap?" in
// logarithmic time, so that checking every booking of a busy employee stays
// O(n log n) instead of comparing each with all the others.
//
// Two bookings A (start S, end S + D) and O (start T, end T + E) of one
// employee on one day are too close for a gap G when
// T + E + G > S and S + D + G > T: O starts before A's end plus G and ends
// after A's start minus G. Bookings with A's own `id` are not compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/record_index.h"

namespace orvane {

// Minutes of a booking on its day. Durations are clamped (booking_minutes)
// so that sums never overflow.
struct BookingMinutes {
  std::int64_t start;
  std::int64_t end;
};

// The minutes of `appointment`: its `time` parses as a time of day and its
// `duration` is a whole number; none otherwise.
std::optional<BookingMinutes> booking_minutes(const nlohmann::json& appointment);

// Whether `status` is "Cancelled" or "No-show": such bookings occupy no time.
bool is_inactive_status(const nlohmann::json& status);

class GapIndex {
 public:
  // Indexes every appointment of `appointments` that is active, has booking
  // minutes, a text `date`, and an employee in `staff` (by its `staff` id).
  // Both must outlive the index and stay unchanged.
  GapIndex(const nlohmann::json& appointments, const FirstRecordById& staff);

  GapIndex(const GapIndex&) = delete;
  GapIndex& operator=(const GapIndex&) = delete;

  // Whether a booking of employee `employee` (a position in `staff`) on
  // `date`, other than those whose `id` equals `id`, is too close to
  // `booking` for a gap of `gap` minutes (0 to 120).
  bool too_close(std::size_t employee, std::string_view date, const nlohmann::json& id,
                 BookingMinutes booking, std::int64_t gap) const;

 private:
  struct Booking {
    std::size_t employee;
    std::string_view date;
    std::int64_t start;
    std::int64_t end;
    const nlohmann::json* id;
  };
  // The latest-ending booking, and the latest-ending one whose id differs
  // from that booking's id, among a group's bookings up to one position.
  struct LatestEnds {
    const Booking* latest = nullptr;
    const Booking* latest_other_id = nullptr;
  };

  void add_latest_ends();

  std::vector<Booking> bookings_;        // sorted by employee, date, start
  std::vector<LatestEnds> latest_ends_;  // one per booking, within its group
};

}  // namespace orvane
