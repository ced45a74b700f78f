/*
 * Checks the three document checks, validate_booking_document for a document taken over,
 * validate_document_to_save before a save and validate_loaded_booking_document for one read back,
 * by comparing outcome()'s text with the expected message, where kOk means accepted. Most cases
 * start from valid_document(), change one member with patched() and run through a parameterised
 * suite. DocumentPatch cases must get the same text from the take-over and save checks, while
 * RecordPatch cases must pass a take-over and fail only a save. Size tests build documents of an
 * exact compact JSON length to pin kStorageLimitBytes, and some pass a document through
 * save_document and load_document in a temporary folder to measure the form the store gives back.
 */
#include "storage/document_validation.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "storage/compact_size.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::kOk;
using testing_support::outcome;
using testing_support::patched;
using testing_support::valid_document;
using testing_support::without_null_members;


// One change to valid_document(): the JSON pointer to change, the value to put there and the text
// outcome() must then give; name becomes the test's suffix through patch_case_name.
struct PatchCase {
  std::string name;
  std::string pointer;
  std::optional<json> value;  // none: the member is removed
  std::string expected;
};

// gtest calls this when it reports a failing parameter, so the case shows as its name rather than
// as the raw bytes of the struct.
void PrintTo(const PatchCase& c, std::ostream* out) { *out << c.name; }

class DocumentPatch : public ::testing::TestWithParam<PatchCase> {};

// Steps 1 to 5 answer the same text for a document taken over as for one
// about to be saved.
TEST_P(DocumentPatch, AnswersItsText) {
  const PatchCase& c = GetParam();
  // A std::nullopt value removes the member at the pointer, so "missing" and "null" are separate
  // cases.
  const json document = patched(valid_document(), c.pointer, c.value);
  EXPECT_EQ(outcome(validate_booking_document(document)), c.expected);
  // Both checks must agree, so any rule tested through this fixture belongs to the steps that a
  // take-over and a save share.
  EXPECT_EQ(outcome(validate_document_to_save(document)), c.expected);
}

// Step 6 refuses a record the store cannot keep as sent only before a save.
class RecordPatch : public DocumentPatch {};

TEST_P(RecordPatch, IsRefusedOnlyBeforeASave) {
  const PatchCase& c = GetParam();
  const json document = patched(valid_document(), c.pointer, c.value);
  EXPECT_EQ(outcome(validate_document_to_save(document)), c.expected);
  // The take-over check accepts every one of these documents, which shows that the record rule
  // runs only on the save path.
  EXPECT_EQ(outcome(validate_booking_document(document)), kOk);
}

// Used as the suffix of each test name, so names must be unique within a suite and hold only
// letters, digits and underscores, as gtest requires.
std::string patch_case_name(const ::testing::TestParamInfo<PatchCase>& info) {
  return info.param.name;
}

// Every patch case starts from this document, so any refusal in those cases comes from the single
// change made to it.
TEST(ValidateBookingDocument, AcceptsTheDocumentOfANewWorkspace) {
  EXPECT_EQ(outcome(validate_booking_document(valid_document())), kOk);
  EXPECT_EQ(outcome(validate_document_to_save(valid_document())), kOk);
}

// Top-level members: waitlist and roles may be absent, and a waitlist that is not an array is
// still accepted, while services, appointments, clients and staff must be arrays; a bad or absent
// settings member gets its own text.
INSTANTIATE_TEST_SUITE_P(
    Shape, DocumentPatch,
    ::testing::Values(
        PatchCase{"WaitlistMissing", "/waitlist", std::nullopt, kOk},
        PatchCase{"RolesAndColoursMissing", "/roles", std::nullopt, kOk},
        PatchCase{"ServicesAnObject", "/services", json::object(), kInvalidBookingDataText},
        PatchCase{"AppointmentsMissing", "/appointments", std::nullopt, kInvalidBookingDataText},
        PatchCase{"ClientsNull", "/clients", json(), kInvalidBookingDataText},
        PatchCase{"StaffAText", "/staff", "s1", kInvalidBookingDataText},
        PatchCase{"SettingsAnArray", "/settings", json::array(), kInvalidShopSettingsText},
        PatchCase{"SettingsMissing", "/settings", std::nullopt, kInvalidShopSettingsText},
        PatchCase{"WaitlistNotAList", "/waitlist", 5, kOk}),
    patch_case_name);

// Builds a duration-priced service; a null argument leaves that member out, so passing json()
// tests an absent baseDuration or basePrice.
json duration_service(json base_duration, json base_price) {
  json service = {{"id", "v3"},
                  {"name", "Massage"},
                  {"pricingMode", "duration"},
                  {"duration", 60},
                  {"price", 100}};
  if (!base_duration.is_null()) service["baseDuration"] = base_duration;
  if (!base_price.is_null()) service["basePrice"] = base_price;
  return service;
}

INSTANTIATE_TEST_SUITE_P(
    DurationPricedServices, DocumentPatch,
    ::testing::Values(
        PatchCase{"Shortest", "/services/2", duration_service(5, 100), kOk},
        PatchCase{"Longest", "/services/2", duration_service(480, 100), kOk},
        PatchCase{"TooShort", "/services/2", duration_service(4, 100), kDurationPricingText},
        PatchCase{"TooLong", "/services/2", duration_service(481, 100), kDurationPricingText},
        PatchCase{"Fraction", "/services/2", duration_service(60.5, 100), kDurationPricingText},
        PatchCase{"WholeWrittenWithFraction", "/services/2", duration_service(60.0, 100),
                  kDurationPricingText},
        PatchCase{"Negative", "/services/2", duration_service(-5, 100), kDurationPricingText},
        PatchCase{"DurationAsText", "/services/2", duration_service("60", 100),
                  kDurationPricingText},
        PatchCase{"DurationMissing", "/services/2", duration_service(json(), 100),
                  kDurationPricingText},
        PatchCase{"FreePrice", "/services/2", duration_service(60, 0), kOk},
        PatchCase{"NegativeZeroPrice", "/services/2", duration_service(60, -0.0), kOk},
        PatchCase{"NegativePrice", "/services/2", duration_service(60, -0.01),
                  kDurationPricingText},
        PatchCase{"PriceAsText", "/services/2", duration_service(60, "100"), kDurationPricingText},
        PatchCase{"PriceMissing", "/services/2", duration_service(60, json()),
                  kDurationPricingText},
        PatchCase{"InfinitePrice", "/services/2",
                  duration_service(60, std::numeric_limits<double>::infinity()),
                  kDurationPricingText},
        PatchCase{"FixedServiceOutsideTheFormsLimits", "/services/0/duration", 1000, kOk},
        PatchCase{"OtherModeNotChecked", "/services/2",
                  json{{"id", "v3"}, {"name", "X"}, {"pricingMode", "fixed"}, {"baseDuration", 1}},
                  kOk}),
    patch_case_name);

// ---------------------------------------------------------------------------
// Customer detail fields

struct CustomerLimit {
  // The member name inside a customer record, and the most code points its text may hold.
  std::string key;
  std::size_t limit;
};

// The same limits apply in appointments, clients and waitlist records, as CustomerFields runs this
// table over each collection.
const std::vector<CustomerLimit> kCustomerLimits = {
    {"phone", 40},         {"email", 150},        {"nic", 40},   {"gender", 30},
    {"addressLine1", 200}, {"addressLine2", 200}, {"city", 100}, {"postalCode", 20}};

// Concatenates piece count times; with multi-byte pieces the byte length is count times the
// piece's bytes, so 40 copies of a four-byte emoji are 160 bytes but 40 code points.
std::string repeated(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

class CustomerFields : public ::testing::TestWithParam<std::string> {};

TEST_P(CustomerFields, EachFieldAtItsLimitInCodePoints) {
  const std::string collection = GetParam();
  for (const CustomerLimit& field : kCustomerLimits) {
    // For example "/clients/0/phone" for the first record of clients.
    const std::string pointer = "/" + collection + "/0/" + field.key;
    // The field's own refusal text, such as "Invalid customer email field".
    const std::string refused = customer_field_text(field.key);
    const auto check = [&](json value) {
      return outcome(validate_booking_document(patched(valid_document(), pointer, value)));
    };
    SCOPED_TRACE(pointer);
    // At the limit passes and one more character is refused, which pins the bound as inclusive.
    EXPECT_EQ(check(repeated("9", field.limit)), kOk);
    EXPECT_EQ(check(repeated("9", field.limit + 1)), refused);
    // Two-, three- and four-byte characters count once each.
    EXPECT_EQ(check(repeated("é", field.limit)), kOk);
    EXPECT_EQ(check(repeated("日", field.limit)), kOk);
    // 4 × limit bytes still pass, so the limit counts code points, not bytes.
    EXPECT_EQ(check(repeated("😀", field.limit)), kOk);
    EXPECT_EQ(check(repeated("😀", field.limit + 1)), refused);
    // A null member passes like an absent one; any other non-string value is refused.
    EXPECT_EQ(check(json()), kOk);
    EXPECT_EQ(check(7), refused);
    EXPECT_EQ(check(json::array()), refused);
    // A byte sequence that is not valid UTF-8 gets the field's text rather than a document-wide
    // encoding text.
    EXPECT_EQ(check(std::string("\xC3\x28")), refused);  // not UTF-8
    // Five million bytes are refused with the field's text and not the storage limit text, so the
    // field check answers before any size check does.
    EXPECT_EQ(check(std::string(5'000'000, 'x')), refused);
  }
}

// Each collection gets a test of its own, so a failure names which one it came from.
INSTANTIATE_TEST_SUITE_P(Collections, CustomerFields,
                         ::testing::Values("appointments", "clients", "waitlist"));

// The email error is reported ahead of both the longer city and the waitlist phone, and once
// appointments gets a bad postalCode, the last field in the table, that error wins instead. So the
// appointments come before the clients, which come before the waitlist, and within a record email
// comes before city.
TEST(ValidateBookingDocument, CustomerFieldsAnswerTheFirstFaultInDocumentOrder) {
  json document = valid_document();
  document["waitlist"][0]["phone"] = 1;
  document["clients"][0]["city"] = repeated("x", 101);
  document["clients"][0]["email"] = false;
  EXPECT_EQ(outcome(validate_booking_document(document)), "Invalid customer email field");
  document["appointments"][0]["postalCode"] = repeated("1", 21);
  EXPECT_EQ(outcome(validate_booking_document(document)), "Invalid customer postalCode field");
}

// The customer-field check skips absent members and any waitlist entry that is not an object.
TEST(ValidateBookingDocument, MissingCustomerFieldsAndRecordsOfOtherShapesPass) {
  json document = valid_document();
  document["clients"][0].erase("phone");
  document["waitlist"].push_back("an old entry");
  EXPECT_EQ(outcome(validate_booking_document(document)), kOk);
}

// ---------------------------------------------------------------------------
// Records the store keeps in table rows

INSTANTIATE_TEST_SUITE_P(
    RecordsTheStoreMustKeep, RecordPatch,
    ::testing::Values(
        PatchCase{"AppointmentNotAnObject", "/appointments/0", "a1", kInvalidBookingDataText},
        PatchCase{"ClientNotAnObject", "/clients/0", json::array(), kInvalidBookingDataText},
        PatchCase{"EmployeeNotAnObject", "/staff/0", json(), kInvalidBookingDataText},
        PatchCase{"ServiceNotAnObject", "/services/1", 2, kInvalidBookingDataText},
        PatchCase{"AppointmentIdANumber", "/appointments/0/id", 1, kInvalidBookingDataText},
        PatchCase{"ClientIdANumber", "/clients/0/id", 17, kInvalidBookingDataText},
        PatchCase{"EmployeeIdAnObject", "/staff/0/id", json::object(), kInvalidBookingDataText},
        PatchCase{"ServiceIdTrue", "/services/0/id", true, kInvalidBookingDataText},
        PatchCase{"AppointmentIdMissing", "/appointments/0/id", std::nullopt,
                  kInvalidBookingDataText},
        PatchCase{"AppointmentIdNull", "/appointments/0/id", json(), kInvalidBookingDataText},
        PatchCase{"ClientIdMissing", "/clients/0/id", std::nullopt, kInvalidBookingDataText},
        PatchCase{"ClientIdNull", "/clients/0/id", json(), kInvalidBookingDataText},
        PatchCase{"EmployeeIdMissing", "/staff/0/id", std::nullopt, kInvalidBookingDataText},
        PatchCase{"EmployeeIdNull", "/staff/0/id", json(), kInvalidBookingDataText},
        PatchCase{"ServiceIdMissing", "/services/1/id", std::nullopt, kInvalidBookingDataText},
        PatchCase{"ServiceIdNull", "/services/1/id", json(), kInvalidBookingDataText},
        PatchCase{"WaitingEntryWithoutIdIsKeptWhole", "/waitlist/0/id", std::nullopt, kOk},
        PatchCase{"DurationWithFraction", "/appointments/0/duration", 30.5,
                  kInvalidBookingDataText},
        PatchCase{"DurationWholeButWrittenWithFraction", "/appointments/0/duration",
                  json::parse("30.0"), kInvalidBookingDataText},
        PatchCase{"DurationAsText", "/appointments/0/duration", "30", kInvalidBookingDataText},
        PatchCase{"DurationBeyondTheSignedRange", "/appointments/0/duration",
                  json::parse("9223372036854775808"), kInvalidBookingDataText},
        PatchCase{"DurationNegativeIsKept", "/appointments/0/duration", -30, kOk},
        PatchCase{"DurationMissingTakesTheDefault", "/appointments/0/duration", std::nullopt, kOk},
        PatchCase{"ServiceDurationWithFraction", "/services/0/duration", 45.5,
                  kInvalidBookingDataText},
        PatchCase{"PriceAsText", "/appointments/0/price", "1500", kInvalidBookingDataText},
        PatchCase{"PriceInfinite", "/appointments/0/price", std::numeric_limits<double>::infinity(),
                  kInvalidBookingDataText},
        PatchCase{"PriceWithFraction", "/appointments/0/price", 1500.5, kOk},
        PatchCase{"DepositABoolean", "/appointments/0/deposit", true, kInvalidBookingDataText},
        PatchCase{"ServicePriceAnArray", "/services/1/price", json::array(),
                  kInvalidBookingDataText},
        PatchCase{"ClientDurationNotAColumn", "/clients/0/duration", "long", kOk},
        PatchCase{"WaitingEntryKeptWhole", "/waitlist/0/duration", "30", kOk}),
    patch_case_name);

// The numeric appointment id breaks the store's record rule, yet the phone error is answered
// first; with the phone fixed, the size text comes back, so the size check also runs before the
// record rule.
TEST(ValidateDocumentToSave, TheStoresRecordRuleComesAfterTheOtherChecks) {
  json document = valid_document();
  document["appointments"][0]["id"] = 5;
  document["appointments"][0]["phone"] = 5;
  EXPECT_EQ(outcome(validate_document_to_save(document)), "Invalid customer phone field");
  document["appointments"][0]["phone"] = "";
  // A business text of exactly the limit on its own puts the whole document past
  // kStorageLimitBytes.
  document["settings"]["business"] = std::string(kStorageLimitBytes, 'x');
  EXPECT_EQ(outcome(validate_document_to_save(document)), kStorageLimitText);
}

// A loaded document skips the store's record rule, since a file copy may hold records the store
// refused, but the customer-field check still applies.
TEST(ValidateLoadedBookingDocument, ServesRecordsTheStoreWouldNotHaveTaken) {
  // A copy of the document in its file may hold what the store refuses.
  json document = valid_document();
  document["clients"][0]["id"] = 17;
  EXPECT_EQ(outcome(validate_loaded_booking_document(document)), kOk);
  document["clients"][0]["nic"] = 17;
  EXPECT_EQ(outcome(validate_loaded_booking_document(document)), "Invalid customer nic field");
}

// ---------------------------------------------------------------------------
// Size

// `document` grown with a settings text until its compact JSON is `size`
// bytes long.
json document_of_size(json document, std::size_t size) {
  // Setting the notes to an empty text first makes the base size include the member's key and
  // quotes, so only the filler's length is left to add.
  document["settings"]["notes"] = "";
  const std::size_t base = document.dump().size();
  // size must be at least base; for example a base of 900 bytes and a size of 1000 give 100 'n'
  // characters, and 'n' needs no escape, so each adds exactly one written byte.
  document["settings"]["notes"] = std::string(size - base, 'n');
  EXPECT_EQ(document.dump().size(), size);
  return document;
}

// valid_document() without the members that hold what the store answers
// for a missing one, which its canonical size leaves out.
json document_without_defaults() {
  json document = valid_document();
  // Removes members that hold what the store answers when they are absent, so that the canonical
  // size and the plain dump agree.
  for (json& service : document["services"]) service.erase("price");
  document["services"][1].erase("duration");  // 60
  document["clients"][0].erase("regular");
  document["appointments"][0].erase("deposit");
  document["appointments"][0].erase("status");  // "Confirmed"
  document.erase("roleColors");                  // {}
  // With those members gone both measures agree, so sizes built with document_of_size hold for the
  // limit check as well.
  EXPECT_EQ(canonical_document_size(document).value(), document.dump().size());
  return document;
}

// Exactly kStorageLimitBytes passes and one byte more is refused, so the limit is inclusive.
TEST(ValidateBookingDocument, StorageLimitHoldsAtExactlyItsBytes) {
  const json document = document_without_defaults();
  EXPECT_EQ(outcome(validate_booking_document(document_of_size(document, kStorageLimitBytes))),
            kOk);
  EXPECT_EQ(
      outcome(validate_booking_document(document_of_size(document, kStorageLimitBytes + 1))),
      kStorageLimitText);
}

// What the store adds to a document (defaults, nulls) does not count, so
// that the store's form of a document at the limit can be saved again.
TEST(ValidateBookingDocument, StorageLimitCountsTheCanonicalSize) {
  json document = document_of_size(document_without_defaults(), kStorageLimitBytes);
  // These members all hold store defaults, so they lengthen the dump without adding to the
  // canonical size.
  document["clients"][0]["regular"] = false;
  document["appointments"][0]["notes"] = "";
  document["appointments"][0]["deposit"] = 0.0;
  ASSERT_GT(document.dump().size(), kStorageLimitBytes);
  EXPECT_EQ(outcome(validate_booking_document(document)), kOk);
  // A non-default notes text now counts, and the extra byte crosses the limit.
  document["appointments"][0]["notes"] = "x";
  EXPECT_EQ(outcome(validate_booking_document(document)), kStorageLimitText);
}

// JSON writes a quote as backslash and quote, two bytes, and a newline as two more, so the second
// text writes two bytes more than the first and crosses the limit the first meets.
TEST(ValidateBookingDocument, SizeCountsTheWrittenTextNotTheCharacters) {
  json document = document_of_size(document_without_defaults(), kStorageLimitBytes - 2);
  document["settings"]["business"] = "My business\"";  // one character, two bytes escaped
  EXPECT_EQ(outcome(validate_booking_document(document)), kOk);
  document["settings"]["business"] = "My business\n\"";
  EXPECT_EQ(outcome(validate_booking_document(document)), kStorageLimitText);
  // An accented letter is written unescaped as two UTF-8 bytes, so size follows the encoded text,
  // not the count of characters.
  document["settings"]["business"] = "My businesé";  // two bytes in UTF-8
  EXPECT_EQ(outcome(validate_booking_document(document)), kOk);
}

TEST(ValidateBookingDocument, DocumentsTheWriterCannotWriteGetItsText) {
  json deep = json::array();
  // Each pass wraps the previous array in a new one, giving 100,000 levels of nesting.
  for (int level = 0; level < 100'000; ++level) deep = json::array({std::move(deep)});
  json document = valid_document();
  document["settings"]["layout"] = std::move(deep);
  // Too deep a document gets kTooDeepText, and text that is not valid UTF-8 gets kInvalidUtf8Text,
  // so both kinds of document the writer cannot write come back as texts.
  EXPECT_EQ(outcome(validate_booking_document(document)), kTooDeepText);

  document = valid_document();
  document["settings"]["business"] = std::string("caf\xE9");
  EXPECT_EQ(outcome(validate_booking_document(document)), kInvalidUtf8Text);
}

// The store's widest form of `record`: every column key at its default and
// every extension key null, unless the record gives them; a client's pass
// code kept a second time as cardCode; amounts with a fraction.
json as_stored(const std::string& collection, const json& record) {
  static const std::map<std::string, json> kWidest = {
      {"appointments", json::parse(R"({"clientId":"","client":"","contact":"","service":"",
          "staff":"","date":"","time":"","duration":60,"price":0.0,"deposit":0.0,
          "status":"Confirmed","notes":"","phone":null,"email":null,"nic":null,"gender":null,
          "addressLine1":null,"addressLine2":null,"city":null,"postalCode":null})")},
      {"clients", json::parse(R"({"name":"","contact":"","notes":"","cardCode":"",
          "regular":false,"passCode":null,"barcodeCode":null,"phone":null,"email":null,
          "nic":null,"gender":null,"addressLine1":null,"addressLine2":null,"city":null,
          "postalCode":null})")},
      {"staff", json::parse(R"({"name":"","role":"","color":"#6366f1","active":false,
          "employeeCode":null,"photo":null,"availability":null})")},
      {"services", json::parse(R"({"name":"","category":"","duration":60,"price":0.0,
          "pricingMode":null,"baseDuration":null,"basePrice":null})")}};
  // The record's own members override the widest defaults, so only the keys it leaves out take the
  // store's values.
  json stored = kWidest.at(collection);
  stored.update(record);
  // A client's passCode also fills cardCode, so that text counts twice in the stored form.
  if (record.contains("passCode")) stored["cardCode"] = record["passCode"];
  for (const char* amount : {"price", "deposit"}) {
    if (stored.contains(amount) && stored[amount].is_number()) {
      stored[amount] = -1.2345678901234567e-300;  // the longest text a number takes
    }
  }
  return stored;
}

// `document` as the store gives it back once it has stored it.
json as_the_store_answers(const json& document) {
  // Saves into a fresh temporary database and reads it back, so the result carries every default
  // and null the store fills in.
  const testing_support::TempFolder folder;
  const std::filesystem::path database = folder.path() / "bookings.db";
  EXPECT_TRUE(save_document(database, document));
  return load_document(database).value().value();
}

// The store's own form measures the same both ways; the pages' form of it
// (its nulls left out) is smaller as sent, but the store gives the nulls
// back, so it is held to the same bytes.
TEST(ValidateDocumentToSave, TheStoresFormMeetsTheLimitAtExactlyItsBytes) {
  const json stored = as_the_store_answers(valid_document());
  for (const std::size_t size : {kStorageLimitBytes, kStorageLimitBytes + 1}) {
    const json at_size = document_of_size(stored, size);
    // Dropping nulls makes the document smaller than the limit as sent, yet a save must treat it
    // like at_size, since the store gives those nulls back.
    const json sparse = without_null_members(at_size);
    ASSERT_LT(sparse.dump().size(), kStorageLimitBytes);
    // Exactly the limit passes and one byte more is refused, for both forms.
    const std::string expected = size == kStorageLimitBytes ? kOk : kStorageLimitText;
    EXPECT_EQ(outcome(validate_document_to_save(at_size)), expected) << size;
    EXPECT_EQ(outcome(validate_document_to_save(sparse)), expected) << size;
    // Taken over as it is (not stored), only what was sent counts.
    EXPECT_EQ(outcome(validate_booking_document(sparse)), kOk) << size;
  }
}

// A store written before the store's form was bounded may hold a document
// whose form is over the limit; it still loads. A save refuses such a
// document now, as its records come back far larger than they were sent.
TEST(ValidateLoadedBookingDocument, WhatEarlierBuildsStoredAtTheLimitStillLoads) {
  // Many small records grow the most when the store fills in their keys.
  json sent = {{"settings", json::object()},
               {"appointments", json::array()},
               {"clients", json::array()},
               {"staff", json::array()},
               {"services", json::array()}};
  // 2000 small records of each kind; each client's 400-character passCode is stored twice, and
  // each numeric price is widened by as_stored to the longest number text.
  for (int i = 0; i < 2000; ++i) {
    const std::string id = std::to_string(i);
    sent["appointments"].push_back({{"id", "a" + id}, {"price", 0}});
    sent["clients"].push_back({{"id", "c" + id}, {"passCode", std::string(400, 'p')}});
    sent["staff"].push_back({{"id", "s" + id}});
    sent["services"].push_back({{"id", "v" + id}});
  }
  // As sent the document is exactly at the limit, so the take-over check accepts it.
  sent = document_of_size(std::move(sent), kStorageLimitBytes);
  ASSERT_EQ(outcome(validate_booking_document(sent)), kOk);
  // Saving it is refused because its records would come back far larger than they were sent.
  EXPECT_EQ(outcome(validate_document_to_save(sent)), kStorageLimitText);

  // The stored form is built by hand with as_stored, since a real save of this document is
  // refused.
  json stored = {{"settings", sent["settings"]},
                 {"roles", json::array()},
                 {"roleColors", json::object()},
                 {"waitlist", json::array()}};
  for (const char* collection : {"appointments", "clients", "staff", "services"}) {
    stored[collection] = json::array();
    for (const json& record : sent[collection])
      stored[collection].push_back(as_stored(collection, record));
  }
  // The store's form exceeds the limit by more than two million bytes.
  ASSERT_GT(stored.dump().size(), kStorageLimitBytes + 2'000'000);
  EXPECT_EQ(outcome(validate_booking_document(stored)), kStorageLimitText);
  // The same document is refused when taken over as it is, but still accepted when loaded from a
  // store.
  EXPECT_EQ(outcome(validate_loaded_booking_document(stored)), kOk);
}

TEST(ValidateLoadedBookingDocument, StillRefusesWhatNoSaveCouldHaveStored) {
  json document = valid_document();
  // stored_document_size_limit gives the largest size a load may accept for this document; at it
  // the document loads and one byte more is refused.
  const std::size_t limit = stored_document_size_limit(document);
  EXPECT_EQ(outcome(validate_loaded_booking_document(document_of_size(document, limit))), kOk);
  EXPECT_EQ(outcome(validate_loaded_booking_document(document_of_size(document, limit + 1))),
            kStorageLimitText);
}

}  // namespace
}  // namespace orvane
