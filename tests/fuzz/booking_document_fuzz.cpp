// The booking document as a page sends it to save_bookings: the text read by
// the call reader, checked and stored by the booking store, then loaded back.
// A save that succeeds must load again, as long as the save measured it,
// every value sent must come back as sent, and the loaded document saved
// once more must load as the same text.
// A refused save must leave the store and its JSON copy byte for byte as
// they were.
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "db/document_layout.h"
#include "fuzz/scratch_folder.h"
#include "storage/booking_store.h"
#include "storage/compact_size.h"
#include "text/call_json.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::fuzzing::broken;
using orvane::fuzzing::read_bytes;
using orvane::fuzzing::write_bytes;

// Noon on a fixed day, so that the date rules judge every input alike.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(2026) / 3 / 10) + std::chrono::hours(12);

// What the workspace holds before every input: a save made a month earlier,
// whose bookings then lay ahead.
constexpr std::string_view kStoredDocument = R"({
  "settings": {"business": "Studio A", "currency": "LKR", "bookingStatus": "Confirmed",
               "enforceHours": false, "hours": []},
  "staff": [{"id": "s1", "name": "Owner", "role": "Owner"}],
  "services": [{"id": "v1", "name": "Cut", "duration": 60, "price": 1500}],
  "clients": [{"id": "c1", "name": "Nimali", "phone": "0771234567", "regular": false}],
  "appointments": [
    {"id": "a1", "client": "Nimali", "clientId": "c1", "phone": "0771234567", "service": "Cut",
     "staff": "s1", "date": "2026-03-01", "time": "10:00", "duration": 60, "price": 1500,
     "deposit": 0, "status": "Completed"},
    {"id": "a2", "client": "Nimali", "clientId": "c1", "phone": "0771234567", "service": "Cut",
     "staff": "s1", "date": "2026-03-12", "time": "11:00", "duration": 60, "price": 1500,
     "deposit": 0, "status": "Confirmed"}],
  "roles": ["Owner", "Manager", "Employee"],
  "roleColors": {},
  "waitlist": []
})";

struct Workspace {
  orvane::fuzzing::ScratchFolder scratch{"booking-document"};
  fs::path folder = scratch.path() / "business";
  std::string database_bytes;
  std::string copy_bytes;

  fs::path database() const { return folder / orvane::kDatabaseFileName; }
  fs::path copy() const { return folder / orvane::kBookingsCopyFileName; }

  Workspace() {
    ::setenv("TZ", "UTC", 1);
    fs::create_directories(folder);
    const orvane::Status saved =
        orvane::save_booking_document(folder, json::parse(kStoredDocument),
                                      kNow - std::chrono::days(30), nullptr);
    if (!saved) broken("the starting document was refused: " + saved.error().text());
    database_bytes = read_bytes(database());
    copy_bytes = read_bytes(copy());
  }

  bool unchanged() const {
    return read_bytes(database()) == database_bytes && read_bytes(copy()) == copy_bytes;
  }

  // Back to the earlier save, without any file a save left beside the store.
  void restore() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove(entry.path(), ignored);
    write_bytes(database(), database_bytes);
    write_bytes(copy(), copy_bytes);
  }
};

const Workspace& workspace() {
  static const Workspace made;
  return made;
}

json load_or_break(const fs::path& folder) {
  const orvane::Result<std::optional<std::string>> loaded = orvane::load_booking_document(folder);
  if (!loaded) broken("a saved document does not load: " + loaded.error().text());
  if (!*loaded) broken("a saved document loads as none");
  return json::parse(**loaded);
}

// The record of `layout`'s collection in `loaded` with the id of `sent`.
const json* record_like(const json& loaded, const orvane::CollectionLayout& layout, const json& sent) {
  for (const json& record : loaded.at(std::string(layout.collection))) {
    if (record.at("id") == sent.at("id")) return &record;
  }
  return nullptr;
}

bool fits_column(const orvane::ColumnLayout& column, const json& value) {
  switch (column.kind) {
    case orvane::ColumnKind::kText:
      return value.is_string();
    case orvane::ColumnKind::kWholeNumber:
      return value.is_number_integer();
    case orvane::ColumnKind::kNumber:
      return value.is_number();
    case orvane::ColumnKind::kFlag:
      return value.is_boolean();
  }
  return false;
}

// Whether the store promises to give `key`'s value back as sent: an extra
// key keeps any value, a column a value of its kind read back under the key
// it was written from.
bool kept_as_sent(const orvane::CollectionLayout& layout, std::string_view key, const json& value) {
  for (std::string_view extra : layout.extra_keys) {
    if (extra == key) return true;
  }
  for (const orvane::ColumnLayout& column : layout.columns) {
    if (column.key == key && column.source == key) return fits_column(column, value);
  }
  return false;
}

// Every value the store keeps comes back as sent; so do the shop settings,
// kept whole.
void check_kept(const json& sent, const json& loaded) {
  if (sent.at("settings") != loaded.at("settings")) broken("the settings changed");
  for (const orvane::CollectionLayout& layout : orvane::kCollectionLayouts) {
    const std::string collection(layout.collection);
    for (const json& record : sent.at(collection)) {
      const json* kept = record_like(loaded, layout, record);
      if (kept == nullptr) broken("a record of " + collection + " went missing");
      for (const auto& [key, value] : record.items()) {
        if (!kept_as_sent(layout, key, value)) continue;
        if (!kept->contains(key) || kept->at(key) != value) {
          broken("the value of " + collection + "." + key + " changed");
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Workspace& stored = workspace();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const orvane::Result<json> parsed = orvane::parse_call_json(text);
  if (!parsed) return 0;  // the call reader's text is the page's answer
  const json document = orvane::as_plain_json(*parsed);

  const orvane::Status saved = orvane::save_booking_document(stored.folder, document, kNow, nullptr);
  if (!saved) {
    if (!stored.unchanged()) broken("a refused save changed the store: " + saved.error().text());
    return 0;
  }
  const json loaded = load_or_break(stored.folder);
  check_kept(document, loaded);
  // The save measured the store's form before storing it: exactly what loads.
  if (orvane::stored_document_size(document).value_or(0) != loaded.dump().size()) {
    broken("the store's form was measured wrong");
  }

  const orvane::Status again = orvane::save_booking_document(stored.folder, loaded, kNow, nullptr);
  if (!again) broken("the loaded document is refused: " + again.error().text());
  if (load_or_break(stored.folder) != loaded) broken("saving the loaded document changed it");
  stored.restore();
  return 0;
}
