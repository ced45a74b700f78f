// Booking documents for the validation tests: a small valid document,
// single changes to it addressed by JSON pointer, so each case of a table
// states only what it breaks, and a document as the pages keep it.
#pragma once

#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/result.h"

namespace orvane::testing_support {

// The answer of a check as one text: kOk or the error text.
inline constexpr const char* kOk = "ok";
inline std::string outcome(const Status& status) { return status ? kOk : status.error().text(); }

// The document the pages write for a new workspace, with one client, one
// appointment and one waiting entry.
inline nlohmann::json valid_document() {
  return nlohmann::json::parse(R"({
    "settings": {"business": "My business", "currency": "LKR", "bookingStatus": "Confirmed",
                 "enforceHours": false, "hours": []},
    "staff": [{"id": "s1", "name": "Workspace owner", "role": "Owner"}],
    "services": [{"id": "v1", "name": "Appointment", "duration": 30, "price": 0},
                 {"id": "v2", "name": "Consultation", "duration": 60, "price": 0}],
    "clients": [{"id": "c1", "name": "Nimali", "contact": "0771234567", "phone": "0771234567",
                 "email": "", "nic": "", "gender": "female", "addressLine1": "",
                 "addressLine2": "", "city": "", "postalCode": "", "regular": false}],
    "appointments": [{"id": "a1", "client": "Nimali", "clientId": "c1", "phone": "0771234567",
                      "email": "", "nic": "", "gender": "female", "addressLine1": "",
                      "addressLine2": "", "city": "", "postalCode": "", "service": "Appointment",
                      "staff": "s1", "date": "2025-06-12", "time": "10:00", "duration": 30,
                      "price": 1500, "deposit": 0, "status": "Confirmed"}],
    "roles": ["Owner", "Manager", "Employee"],
    "roleColors": {},
    "waitlist": [{"id": "w1", "clientId": "c1", "client": "Nimali", "contact": "", "phone": "",
                  "email": "", "nic": "", "gender": "", "addressLine1": "", "addressLine2": "",
                  "city": "", "postalCode": "", "service": "Appointment", "staff": "",
                  "duration": 30, "price": 0, "earliestDate": "2025-06-12", "notes": "",
                  "createdAt": "2025-06-10T08:00:00.000Z"}]
  })");
}

// `document` with the value at `pointer` replaced by `value`, or removed
// when `value` is none.
inline nlohmann::json patched(nlohmann::json document, const std::string& pointer,
                              const std::optional<nlohmann::json>& value) {
  const nlohmann::json::json_pointer at(pointer);
  if (value) {
    document[at] = *value;
  } else {
    document.at(at.parent_pointer()).erase(at.back());
  }
  return document;
}

// `document` as the pages keep what they load: the records' null members
// left out.
inline nlohmann::json without_null_members(nlohmann::json document) {
  for (const char* collection : {"appointments", "clients", "staff", "services"}) {
    for (nlohmann::json& record : document[collection]) {
      for (auto member = record.begin(); member != record.end();) {
        member = member->is_null() ? record.erase(member) : std::next(member);
      }
    }
  }
  return document;
}

}  // namespace orvane::testing_support
