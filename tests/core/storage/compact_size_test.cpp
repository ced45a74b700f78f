/*
 * Tests compact_json_size, which must give exactly the byte length of nlohmann's dump() without
 * writing the text. It also refuses ill-formed UTF-8 and depths beyond what the stored-file writer
 * takes. Later tests check the allowances that let stored_document_size_limit cover the wider form
 * the store gives back. Others check that canonical_document_size leaves out only what the store
 * fills in on its own. The last group saves through save_document and reads back through
 * load_document into a temporary database, and stored_document_size must predict the reloaded
 * dump's length.
 */
#include "storage/compact_size.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"
#include "core/files/nested_json.h"
#include "db/document_store.h"
#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::nested_arrays;
using testing_support::without_null_members;

// Every value the writer can meet must measure exactly what dump() writes.
TEST(CompactJsonSize, EqualsTheLengthOfTheCompactText) {
  // Texts cover integer bounds and one past the unsigned maximum, negative zero, exponent forms,
  // escapes, control characters, non-ASCII text, and nesting.
  const std::vector<std::string> texts = {
      "null",
      "true",
      "false",
      "0",
      "-1",
      "7",
      "-9223372036854775808",
      "9223372036854775807",
      "18446744073709551615",
      "18446744073709551616",
      "0.0",
      "-0.0",
      "0.1",
      "1.5",
      "100.0",
      "1e16",
      "12345678901234567.5",
      "1e300",
      "5e-324",
      "-1.7976931348623157e308",
      "2.5e-7",
      R"("")",
      R"("plain")",
      R"("q\" b\\ s\/ n\n t\t r\r bf\b\f")",
      R"("\u0001\u001f\u007f")",
      R"("Zoë – 日本 😀")",
      R"("\u00e9\ud83d\ude00")",
      "[]",
      "{}",
      "[[],{},[[]]]",
      R"({"b":[1,{"é\n":null}],"a":{"c":"x"}})",
      R"({"appointments":[{"id":"a1","price":0,"deposit":12.75}],"settings":{}})",
  };
  for (const std::string& text : texts) {
    // The measure is compared with dump() of the parsed value, not with the input text, because
    // dump normalises escapes and number forms.
    const json value = json::parse(text);
    EXPECT_EQ(compact_json_size(value), value.dump().size()) << text;
  }
}

// Whole numbers with a fraction part of zero, as amounts come back from the
// store, are measured without writing them; around the switch to the
// exponent form too.
TEST(CompactJsonSize, WholeNumbersWithAFractionMeasureWhatIsWritten) {
  std::vector<double> numbers = {0.0, -0.0, 1.0, -5.0, 1500.0, 123456.0, 4503599627370496.0,
                                 9007199254740992.0, 1e20, -1e300};
  // Adds each power of ten from 1 to 1e17 with its neighbours ±1, both signs. At the large powers
  // power + 1 may equal power as a double, and such duplicates are harmless.
  for (double power = 1; power <= 1e17; power *= 10) {
    for (const double near : {power - 1, power, power + 1}) {
      numbers.push_back(near);
      numbers.push_back(-near);
    }
  }
  for (const double number : numbers) {
    const json value = number;
    // Guards against a value stored as an integer, which would skip the floating-point path under
    // test.
    ASSERT_TRUE(value.is_number_float());
    EXPECT_EQ(compact_json_size(value), value.dump().size()) << value.dump();
  }
}

TEST(CompactJsonSize, NonFiniteNumbersAreWrittenAsNull) {
  // dump() writes infinity and NaN as null, so each must measure 4 bytes.
  const json value = {std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(compact_json_size(value), value.dump().size());
}

TEST(CompactJsonSize, RefusesTextsThatAreNotUtf8WithTheWritersText) {
  // Each ill-formed string is tried both as a member value and as an object key.
  const std::vector<std::string> ill_formed = {
      "\xC3",              // cut off
      "\xC0\x80",          // overlong NUL
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "ok\xFF",
  };
  for (const std::string& text : ill_formed) {
    EXPECT_EQ(compact_json_size(json{{"business", text}}).error().text(), kInvalidUtf8Text);
    EXPECT_EQ(compact_json_size(json{{text, 1}}).error().text(), kInvalidUtf8Text);
  }
}

// The same depth the stored-file writer takes, so that every measured
// document can also be written to a file and back.
TEST(CompactJsonSize, AllowsTheWritersDepthAndRefusesDeeperWithoutCrashing) {
  // Depth kMaxStoredDepth must both measure exactly and be writable by to_stored_json; one level
  // deeper is refused by both.
  const json deepest = nested_arrays(kMaxStoredDepth);
  EXPECT_EQ(compact_json_size(deepest), deepest.dump().size());
  EXPECT_TRUE(to_stored_json(deepest).has_value());

  const json too_deep = nested_arrays(kMaxStoredDepth + 1);
  EXPECT_EQ(compact_json_size(too_deep).error().text(), kTooDeepText);
  EXPECT_FALSE(to_stored_json(too_deep).has_value());

  // 300,000 nested arrays must be refused with kTooDeepText rather than crashing the measure.
  const json far_too_deep = json::parse(std::string(300'000, '[') + std::string(300'000, ']'));
  EXPECT_EQ(compact_json_size(far_too_deep).error().text(), kTooDeepText);
}

// ---------------------------------------------------------------------------
// The margin for documents read back from the store

// The widest record the store gives back for one collection: every column
// key at its default (amounts as "0.0"), every extension key null. Amounts
// may come back up to kLongestNumber bytes long.
struct StoredRecordForm {
  std::string collection;
  json widest;
  // How many amount members the record has; each one is stored as "0.0" in the widest form.
  int amounts;
};

constexpr std::size_t kLongestNumber = 24;  // "-1.2345678901234567e-308"

std::vector<StoredRecordForm> widest_stored_records() {
  return {
      {"appointments", json::parse(R"({"id":"","clientId":"","client":"","contact":"","service":"",
          "staff":"","date":"","time":"","duration":60,"price":0.0,"deposit":0.0,
          "status":"Confirmed","notes":"","phone":null,"email":null,"nic":null,
          "gender":null,"addressLine1":null,"addressLine2":null,"city":null,"postalCode":null})"),
       2},
      {"clients", json::parse(R"({"id":"","name":"","contact":"","notes":"","cardCode":"",
          "regular":false,"passCode":null,"barcodeCode":null,"phone":null,"email":null,
          "nic":null,"gender":null,"addressLine1":null,"addressLine2":null,"city":null,
          "postalCode":null})"),
       0},
      {"staff", json::parse(R"({"id":"","name":"","role":"","color":"#6366f1","active":false,
          "employeeCode":null,"photo":null,"availability":null})"),
       0},
      {"services", json::parse(R"({"id":"","name":"","category":"","duration":60,"price":0.0,
          "pricingMode":null,"baseDuration":null,"basePrice":null})"),
       1},
  };
}

TEST(StoredDocumentSizeLimit, EachRecordsAllowanceCoversTheWidestFormTheStoreBuilds) {
  for (const StoredRecordForm& form : widest_stored_records()) {
    // Each amount written as "0.0" (3 bytes) may come back up to kLongestNumber bytes.
    // Appointments, with 2 amounts, therefore add 2 * 21 = 42 bytes to their dumped size.
    const std::size_t widest =
        form.widest.dump().size() + static_cast<std::size_t>(form.amounts) * (kLongestNumber - 3);
    EXPECT_LE(widest, kStoredRecordAllowance) << form.collection;
  }
  // Members the store adds to the whole document are counted once, against
  // kStoredDocumentAllowance.
  const std::string added_members = R"(,"roleColors":{},"roles":[],"waitlist":[])";
  EXPECT_LE(added_members.size(), kStoredDocumentAllowance);
}

TEST(StoredDocumentSizeLimit, GrowsWithRecordsAndTheSecondCopyOfEachPassCode) {
  // 2 appointments, 2 clients and 1 staff make 5 records, while services as a string count none.
  // The cardCode "abc" adds its quoted length of 5 bytes; the numeric cardCode adds nothing.
  json document = {{"appointments", json::array({json::object(), json::object()})},
                   {"clients", json::array({{{"cardCode", "abc"}}, {{"cardCode", 5}}})},
                   {"staff", json::array({json::object()})},
                   {"services", "not a list"}};
  EXPECT_EQ(stored_document_size_limit(document), kStorageLimitBytes + kStoredDocumentAllowance +
                                                      5 * kStoredRecordAllowance +
                                                      std::string(R"("abc")").size());
  // A document with no collections gets just the base limit plus the document allowance.
  EXPECT_EQ(stored_document_size_limit(json::array()),
            kStorageLimitBytes + kStoredDocumentAllowance);
}


// ---------------------------------------------------------------------------
// The canonical size

std::size_t canonical(const json& document) { return canonical_document_size(document).value(); }

TEST(CanonicalDocumentSize, LeavesOutOnlyWhatTheStoreAddsOnItsOwn) {
  // This document carries none of the store's own defaults, so its canonical size equals its
  // compact size.
  const json sent = json::parse(R"({"settings":{"note":null},"appointments":[{"id":"a",
      "price":12.5,"deposit":3.5,"duration":45,"status":"Pending","notes":"n","phone":"1"}],
      "clients":[{"id":"c","passCode":"p","cardCode":"old","regular":true}],
      "staff":[{"id":"s","active":false,"availability":{"days":[]}}],
      "services":[{"id":"v","price":0.5}],"roles":["Stylist"],"extra":0})");
  EXPECT_EQ(canonical(sent), compact_json_size(sent).value());
  // Nulls under keys the store drops are the sender's: they count.
  json unknown_nulls = sent;
  unknown_nulls["appointments"][0]["colour"] = nullptr;
  unknown_nulls["clients"][0]["nickname"] = nullptr;
  EXPECT_EQ(canonical(unknown_nulls), compact_json_size(unknown_nulls).value());

  // padded adds what the store fills in on its own, all left out of the measure. These are default
  // columns, the deposit 3.0 measured as 3, a client whose cardCode repeats its passCode, and
  // empty roleColors and waitlist. The result must equal the compact size of lean, which holds
  // none of them.
  json padded = sent;
  padded["appointments"][0].update(json::parse(R"({"client":"","duration":45,"status":"Pending",
      "email":null,"notes":"n"})"));
  padded["appointments"][0]["deposit"] = 3.0;
  padded["clients"].push_back(json::parse(R"({"id":"d","passCode":"q","cardCode":"q",
      "regular":false,"notes":"","name":""})"));
  padded["staff"][0].update(json::parse(R"({"color":"#6366f1","role":""})"));
  padded["services"][0].update(json::parse(R"({"duration":60,"price":0.5,"category":""})"));
  padded.update(json::parse(R"({"roleColors":{},"waitlist":[]})"));
  json lean_addition = json::parse(R"({"id":"d","passCode":"q"})");
  json lean = sent;
  lean["clients"].push_back(lean_addition);
  lean["appointments"][0]["deposit"] = 3;
  EXPECT_EQ(canonical(padded), compact_json_size(lean).value());
}

TEST(CanonicalDocumentSize, NeverExceedsTheCompactSizeAndFailsAsItDoes) {
  // Odd shapes (a bare string, collections that are not arrays, extreme prices) must never measure
  // above the compact size.
  for (const char* text : {R"({})", R"([])", R"("text")", R"({"clients":"none","staff":[1,null]})",
                           R"({"services":[{"price":1e300},{"price":-0.0},{"price":1e17}]})"}) {
    const json document = json::parse(text);
    EXPECT_LE(canonical(document), compact_json_size(document).value()) << text;
  }
  // A lone 0xFF byte makes the canonical measure fail with the same text as compact_json_size.
  const json broken = {{"clients", json::array({{{"name", std::string(1, '\xff')}}})}};
  ASSERT_FALSE(canonical_document_size(broken).has_value());
  EXPECT_EQ(canonical_document_size(broken).error().text(),
            compact_json_size(broken).error().text());
}

// label names the case in test output; document is the JSON text that is saved.
struct TakenIn {
  const char* label;
  const char* document;
};

void PrintTo(const TakenIn& c, std::ostream* out) { *out << c.label; }

class StoredForm : public testing::TestWithParam<TakenIn> {};

// Whatever form a document comes in, the store's form of it (and the pages'
// form, which leaves out its nulls) measures no more, so it can be saved
// again under the same limit; and stored_document_size measures that form
// exactly before anything is stored.
TEST_P(StoredForm, MeasuresNoMoreThanTheDocumentTakenIn) {
  const testing_support::TempFolder folder;
  const std::filesystem::path database = folder.path() / "bookings.db";
  const json sent = json::parse(GetParam().document);
  // After a save and a load, stored_document_size of both the sent and the loaded document must
  // equal the loaded dump's length.
  ASSERT_TRUE(save_document(database, sent));
  const json loaded = load_document(database).value().value();
  EXPECT_EQ(stored_document_size(sent).value(), loaded.dump().size());
  EXPECT_EQ(stored_document_size(loaded).value(), loaded.dump().size());

  // The reloaded form must not grow canonically, removing its nulls must not change it, and saving
  // it again must give it back unchanged.
  EXPECT_LE(canonical(loaded), canonical(sent));
  EXPECT_EQ(canonical(without_null_members(loaded)), canonical(loaded));
  ASSERT_TRUE(save_document(database, loaded));
  EXPECT_EQ(load_document(database).value().value(), loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, StoredForm,
    testing::Values(
        TakenIn{"records with only their ids",
                R"({"settings":{},"appointments":[{"id":"a"}],"clients":[{"id":"c"}],
                    "staff":[{"id":"s"}],"services":[{"id":"v"}]})"},
        TakenIn{"every column at its default, written out",
                R"({"settings":{},"appointments":[{"id":"a","client":"","duration":60,
                    "price":0,"deposit":0.0,"status":"Confirmed","notes":""}],
                    "clients":[{"id":"c","cardCode":"","regular":false}],
                    "staff":[{"id":"s","color":"#6366f1","active":true}],
                    "services":[{"id":"v","duration":60,"price":0}],
                    "roles":[],"roleColors":{},"waitlist":[]})"},
        TakenIn{"amounts whole, with a fraction, large and negative",
                R"({"settings":{},"appointments":[{"id":"a","price":10,"deposit":12.5},
                    {"id":"b","price":12345678901234567,"deposit":99999999999999999},
                    {"id":"c","price":-7,"deposit":1e-7}],"clients":[],"staff":[],
                    "services":[{"id":"v","price":18446744073709551615}]})"},
        TakenIn{"pass codes current, legacy and both",
                R"({"settings":{},"appointments":[],"clients":[{"id":"a","passCode":"P1"},
                    {"id":"b","cardCode":"C2"},{"id":"c","passCode":"P3","cardCode":"C3"},
                    {"id":"d","passCode":"","cardCode":"C4"},{"id":"e","passCode":7,
                    "cardCode":"C5"}],"staff":[],"services":[]})"},
        TakenIn{"values of another type and keys the store does not keep",
                R"({"settings":{},"appointments":[{"id":"a","client":5,"status":null,
                    "phone":null,"colour":"red"}],"clients":[{"id":"c","regular":1}],
                    "staff":[{"id":"s","active":"yes","photo":null}],"services":[],
                    "other":{"kept":false}})"},
        TakenIn{"customer details and extras",
                R"({"settings":{"business":"Salon"},"appointments":[{"id":"a","phone":"1",
                    "email":"e@x"}],"clients":[{"id":"c","city":"Kandy","barcodeCode":"b"}],
                    "staff":[{"id":"s","availability":{"days":[1,2.0]}}],
                    "services":[{"id":"v","pricingMode":"duration","baseDuration":30,
                    "basePrice":0}],"roles":["Stylist"],"roleColors":{"Stylist":"#fff"},
                    "waitlist":[{"id":"w","phone":null}]})"},
        TakenIn{"the extension record's members of other types, or none",
                R"({"settings":{"hours":[]},"appointments":[],"clients":[],"staff":[],
                    "services":[],"roles":null,"waitlist":{"a":1}})"},
        TakenIn{"texts that are escaped or not ASCII",
                R"({"settings":{"note":"tab\tquote\""},"appointments":[{"id":"\u00e9\n",
                    "notes":"\u0001\ud83d\ude00","email":"\"q\""}],"clients":[],
                    "staff":[{"id":"s","name":"K\u00e4the","photo":"data:\/\/x"}],
                    "services":[]})"}));

TEST(StoredDocumentSize, ARecordSentWithItsIdAloneComesBackManyTimesLarger) {
  const json one_client = json::parse(R"({"settings":{},"appointments":[],"clients":[{"id":"0"}],
      "staff":[],"services":[]})");
  const json none = json::parse(R"({"settings":{},"appointments":[],"clients":[],
      "staff":[],"services":[]})");
  // Subtracting the empty document leaves only what the one client adds: 10 bytes sent become 230
  // stored.
  const std::size_t client = stored_document_size(one_client).value() -
                             stored_document_size(none).value();
  EXPECT_EQ(std::string(R"({"id":"0"})").size(), 10u);
  EXPECT_EQ(client, 230u);

  // An ill-formed byte in a member fails with compact_json_size's text rather than a size.
  const json broken = {{"clients", json::array({{{"id", "c"}, {"city", std::string(1, '\xff')}}})}};
  ASSERT_FALSE(stored_document_size(broken).has_value());
  EXPECT_EQ(stored_document_size(broken).error().text(),
            compact_json_size(broken).error().text());
}

}  // namespace
}  // namespace orvane
