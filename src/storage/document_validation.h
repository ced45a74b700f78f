// The check of a whole booking document before it is stored or used: its
// shape, the reference rate of duration-priced services, the customer detail
// fields, its size, and before a save the records the store must keep
// exactly as sent.
//
// Pure: reads the document and answers success or one text for the user;
// changes nothing, and no document (however deep, large or ill-formed its
// text) makes it crash. The first failure, in the order below, is the answer:
//   1. `appointments`, `clients`, `staff`, `services` arrays, else
//      kInvalidBookingDataText.
//   2. `settings` an object, else kInvalidShopSettingsText.
//   3. Services whose `pricingMode` is "duration": `baseDuration` a whole
//      number 5 to 480 and `basePrice` a finite number not below zero, else
//      kDurationPricingText.
//   4. The customer detail fields of `appointments`, `clients`, `waitlist`
//      (records and fields in order): absent or null, or a text of at most
//      the field's limit in code points; else customer_field_text(field).
//      A text that is not valid UTF-8 fails like an over-long one.
//   5. The size (compact_size.h): kStorageLimitText over the limit; the
//      JSON writer's text when the document cannot be written. A document
//      taken in is measured in its canonical size, so that the store's
//      larger form of whatever was taken in passes again; a document about
//      to be saved is measured also in the store's form of it, so that what
//      the store hands back meets the limit too.
//   6. Only for a document a save is given: every record of the four
//      collections the store keeps in table rows is an object; its `id` is
//      a text; where present and not null, `duration` is a whole number and
//      `price` and `deposit` are finite numbers. Else kInvalidBookingDataText.
//      The store would otherwise change such values silently (an id of ""
//      that also loses the record's extension entry, or a default of 60
//      minutes). The pages never send such values; a copy written before
//      this check existed is taken over in the store's form instead
//      (storable_form.h). It runs last so that every document the first
//      five steps refuse keeps their text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/document_text.h"

namespace orvane {

inline constexpr const char* kInvalidBookingDataText = "Invalid booking data";
inline constexpr const char* kInvalidShopSettingsText = "Invalid shop settings";
inline constexpr const char* kDurationPricingText =
    "Duration-based services need a valid reference duration and price.";
inline constexpr const char* kStorageLimitText = "Storage limit exceeded";

// "Invalid customer <field> field", for example "Invalid customer phone field".
std::string customer_field_text(std::string_view field);

// For a document about to be taken over as it is (the import of a JSON
// copy, the migration of a legacy folder, a copy served while the store is
// empty): steps 1 to 5, the canonical size measured against
// kStorageLimitBytes.
Status validate_booking_document(const nlohmann::json& document);

// For a document a save, a restore or an import is given: all six steps,
// the canonical size and the store's form each measured against
// kStorageLimitBytes.
Status validate_document_to_save(const nlohmann::json& document);

// For a document read back from the store (a load, a backup of the stored
// document): steps 1 to 5, the size measured against
// stored_document_size_limit, so that whatever was saved loads again.
Status validate_loaded_booking_document(const nlohmann::json& document);

// The record keys whose values validate_loaded_document_text checks, for
// load_document_text.
const KeptKeys& loaded_document_checked_keys();

// validate_loaded_booking_document for the document load_document_text
// gave with loaded_document_checked_keys kept: the same steps, texts and
// limits, the compact size being the text's length.
Status validate_loaded_document_text(const StoredDocumentText& document);

}  // namespace orvane
