// The storable form of a copy taken over by the store: each value a save
// would refuse becomes the closest value a column keeps, and nothing else
// changes.
#include "storage/storable_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/storage/booking_documents.h"
#include "storage/document_validation.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::outcome;
using testing_support::patched;
using testing_support::valid_document;

// One member of the valid document, at `pointer`, is set to `sent`. The whole document must come
// back with `stored` in that place and otherwise unchanged.
struct StorableCase {
  std::string name;
  std::string pointer;
  std::optional<json> sent;    // none: the member is removed
  std::optional<json> stored;  // none: the member is left out
};

// Names a failing case by its name rather than by its values.
void PrintTo(const StorableCase& c, std::ostream* out) { *out << c.name; }

class StorableValue : public testing::TestWithParam<StorableCase> {};

// Compared as text, so that 10 and 10.0 differ.
TEST_P(StorableValue, TakesTheClosestFormAColumnKeepsAndChangesNothingElse) {
  const StorableCase& c = GetParam();
  // patched with nullopt removes the member, so the same helper builds both the input and the
  // expected form.
  const Result<json> form = storable_form(patched(valid_document(), c.pointer, c.sent));
  ASSERT_TRUE(form.has_value()) << form.error().text();
  // Whole-document text comparison proves both that the one value took its form and that nothing
  // else moved.
  EXPECT_EQ(form->dump(), patched(valid_document(), c.pointer, c.stored).dump());
  // Every form must now pass the save check, so the migration's result can be saved.
  EXPECT_EQ(outcome(validate_document_to_save(*form)), "ok");
}

// Readable text numbers, spaces and exponents included, become numbers: prices floating ("1e3"
// becomes 1000.0), durations whole and rounded to nearest (30.5 becomes 31, "44.4" becomes 44). A
// price already whole, like 1500, keeps its integer form. Values that read as no finite number are
// removed, as is a duration one past the signed 64-bit maximum. Non-text ids become their JSON
// text (17 becomes "17", {} becomes "{}"). Missing or null ids get "imported-1". Waitlist entries
// and fields that are no column, like a client's duration, stay as sent.
INSTANTIATE_TEST_SUITE_P(
    , StorableValue,
    testing::Values(
        StorableCase{"PriceAsText", "/appointments/0/price", "10", 10.0},
        StorableCase{"PriceTextWithSpacesAndFraction", "/appointments/0/price", " 12.5 ", 12.5},
        StorableCase{"DepositAsText", "/appointments/0/deposit", "-250", -250.0},
        StorableCase{"ServicePriceWithExponent", "/services/0/price", "1e3", 1000.0},
        StorableCase{"WholePriceStaysAsItIs", "/appointments/0/price", 1500, 1500},
        StorableCase{"PriceAWord", "/appointments/0/price", "ten", std::nullopt},
        StorableCase{"PriceEmptyText", "/appointments/0/price", "", std::nullopt},
        StorableCase{"PriceInfiniteAsText", "/appointments/0/price", "inf", std::nullopt},
        StorableCase{"DepositABoolean", "/appointments/0/deposit", true, std::nullopt},
        StorableCase{"ServicePriceAnArray", "/services/1/price", json::array(), std::nullopt},
        StorableCase{"DurationAsText", "/appointments/0/duration", "30", 30},
        StorableCase{"DurationWholeButWrittenWithFraction", "/appointments/0/duration",
                     json::parse("30.0"), 30},
        StorableCase{"DurationWithFractionRoundsToNearest", "/appointments/0/duration", 30.5, 31},
        StorableCase{"ServiceDurationTextWithFraction", "/services/0/duration", "44.4", 44},
        StorableCase{"DurationNegativeStays", "/appointments/0/duration", -30, -30},
        StorableCase{"DurationNullStays", "/appointments/0/duration", json(), json()},
        StorableCase{"DurationAWord", "/appointments/0/duration", "long", std::nullopt},
        StorableCase{"DurationBeyondTheSignedRange", "/services/0/duration",
                     json::parse("9223372036854775808"), std::nullopt},
        StorableCase{"AppointmentIdANumber", "/appointments/0/id", 1, "1"},
        StorableCase{"ClientIdANumber", "/clients/0/id", 17, "17"},
        StorableCase{"EmployeeIdAnObject", "/staff/0/id", json::object(), "{}"},
        StorableCase{"ServiceIdTrue", "/services/1/id", true, "true"},
        StorableCase{"AppointmentIdMissing", "/appointments/0/id", std::nullopt, "imported-1"},
        StorableCase{"ClientIdNull", "/clients/0/id", json(), "imported-1"},
        StorableCase{"EmployeeIdMissing", "/staff/0/id", std::nullopt, "imported-1"},
        StorableCase{"ServiceIdNull", "/services/0/id", json(), "imported-1"},
        StorableCase{"ClientDurationNotAColumn", "/clients/0/duration", "long", "long"},
        StorableCase{"WaitingEntryKeptWhole", "/waitlist/0/duration", "30", "30"},
        StorableCase{"WaitingEntryWithoutId", "/waitlist/0/id", std::nullopt, std::nullopt}),
    [](const auto& case_info) { return case_info.param.name; });

// Given ids count upward, skipping every id the collection already holds. Temp gets imported-2
// because imported-1 is taken, null gets imported-4 because imported-3 is taken, 2 becomes "2",
// and Late gets imported-5.
TEST(StorableForm, GivenIdsAvoidEveryIdOfTheCollection) {
  json document = valid_document();
  document["staff"] = json::parse(
      R"([{"id": "imported-1"}, {"name": "Temp"}, {"id": null}, {"id": 2}, {"id": "imported-3"},
          {"name": "Late"}])");
  document["clients"].push_back({{"name", "Other"}});

  const Result<json> form = storable_form(document);
  ASSERT_TRUE(form.has_value()) << form.error().text();
  std::vector<std::string> ids;
  for (const json& employee : (*form)["staff"]) ids.push_back(employee["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"imported-1", "imported-2", "imported-4", "2",
                                           "imported-3", "imported-5"}));
  // Each collection has ids of its own.
  EXPECT_EQ((*form)["clients"][1]["id"], "imported-1");
}

class RecordNotAnObject : public testing::TestWithParam<const char*> {};

// One record that is not an object, in any of the four record collections, fails the whole form
// with kInvalidBookingDataText rather than being skipped.
TEST_P(RecordNotAnObject, HasNoStorableForm) {
  json document = valid_document();
  document[GetParam()].push_back("a record");
  const Result<json> form = storable_form(document);
  ASSERT_FALSE(form.has_value());
  EXPECT_EQ(form.error().text(), kInvalidBookingDataText);
}

INSTANTIATE_TEST_SUITE_P(Collections, RecordNotAnObject,
                         testing::Values("appointments", "clients", "staff", "services"));

// A top-level array, a staff that is an object rather than an array, and a waitlist of non-records
// all come back unchanged rather than refused.
TEST(StorableForm, LeavesWhatIsNoCollectionOfRecordsAlone) {
  for (const json& document :
       {json::array({1, 2}), json::parse(R"({"staff": {"id": 1}, "waitlist": ["x", null]})")}) {
    const Result<json> form = storable_form(document);
    ASSERT_TRUE(form.has_value()) << form.error().text();
    EXPECT_EQ(form->dump(), document.dump());
  }
}

}  // namespace
}  // namespace orvane
