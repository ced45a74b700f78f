// Booking documents for the save and load benchmark, shaped like a busy
// shop's: employees with their own weeks, breaks, gaps, time off and
// photos, priced services, clients with every customer field, appointments
// from today on that fit every rule the save checks, and a waiting list.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::bench {

struct CorpusShape {
  std::size_t appointments;
  // Length of every appointment's notes (none when 0); raises the
  // document's size without changing its record counts.
  std::size_t notes_length;
  // Whether each appointment repeats its client's details beyond the phone
  // (e-mail, identity number, gender, address); else they are left empty.
  bool customer_details = true;
};

// A valid document of `shape.appointments` appointments, all dated from
// `today` ("YYYY-MM-DD") on, with one client for every six of them.
nlohmann::json booking_corpus(const CorpusShape& shape, const std::string& today);

// The benchmarks' document of `appointments` appointments; with `near_limit`
// every appointment carries notes long enough to bring the store's form of
// the document close to the storage limit (kNearLimitMarginBytes below it),
// and, where the store's form of the document would be over it already
// (19,000 appointments come back 10.37 MB), no client details beyond the
// phone.
nlohmann::json bench_document(std::size_t appointments, bool near_limit, const std::string& today);

// How close to the storage limit the near-limit document comes.
inline constexpr std::size_t kNearLimitMarginBytes = 50'000;

}  // namespace orvane::bench
