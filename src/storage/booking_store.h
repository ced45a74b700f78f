// The booking document of a signed-in workspace between the page and the
// disk: load_booking_document answers what load_bookings serves, and
// save_booking_document checks and stores what save_bookings is given.
//
// The callers take the session lock and require a signed-in owner; these
// functions get the open workspace folder, which holds bookings.db (the
// document's store) and bookings.json (a pretty, key-sorted copy of the last
// saved document, read only while the store holds no document).
//
// Promises:
// - Whatever a save accepts loads again, saves again unchanged and fits an
//   automatic backup: the save measures both the document's canonical size
//   and the store's form of it against kStorageLimitBytes, and the load
//   measures what the store hands back against the allowance of
//   compact_size.h, which that form always meets.
// - While the store holds no document, a save compares the new document
//   with the copy a load would serve, so that the copy's past bookings do
//   not count as new.
// - A failed save leaves bookings.db and bookings.json exactly as they were
//   (opening the store may create an empty database). Once the store has
//   the new document, the save succeeds even when the copy cannot be
//   written.
// - Nothing here throws, short of running out of memory.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

// Runs once a save has stored the document and written its copy, still
// under the caller's session lock; it cannot change the save's answer. The
// automatic backup of a workspace runs here.
using AfterSave = std::function<void(const std::filesystem::path& workspace_folder,
                                     std::chrono::system_clock::time_point now)>;

// The workspace's document as compact JSON text (what dump() writes for it),
// or no value when it has none. First imports bookings.json into an empty
// store (migrate_legacy_document, whose failure is ignored); then loads the
// store's document, else the copy (kDamagedFileText or kReadFailedPrefix
// when it cannot be read). A stored document without an extension record
// gets the clients' `passCode` and `barcodeCode` and the employees'
// `employeeCode` and `photo` from the copy where it lacks them. The
// document must pass validation, or its text is the answer.
Result<std::optional<std::string>> load_booking_document(
    const std::filesystem::path& workspace_folder);

// Checks `document` (validate_document_to_save; new, rescheduled and
// reactivated bookings dated today or later; validate_appointments against
// the previous document at the local time of `now`), stores it in one
// transaction, writes the copy atomically and calls `after_save` when it is
// set. The first failure's text is the answer.
Status save_booking_document(const std::filesystem::path& workspace_folder,
                             const nlohmann::json& document,
                             std::chrono::system_clock::time_point now,
                             const AfterSave& after_save);

}  // namespace orvane
