#include "storage/compact_size.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/files/nested_json.h"
#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::nested_arrays;

// Every value the writer can meet must measure exactly what dump() writes.
TEST(CompactJsonSize, EqualsTheLengthOfTheCompactText) {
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
  for (double power = 1; power <= 1e17; power *= 10) {
    for (const double near : {power - 1, power, power + 1}) {
      numbers.push_back(near);
      numbers.push_back(-near);
    }
  }
  for (const double number : numbers) {
    const json value = number;
    ASSERT_TRUE(value.is_number_float());
    EXPECT_EQ(compact_json_size(value), value.dump().size()) << value.dump();
  }
}

TEST(CompactJsonSize, NonFiniteNumbersAreWrittenAsNull) {
  const json value = {std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(compact_json_size(value), value.dump().size());
}

TEST(CompactJsonSize, RefusesTextsThatAreNotUtf8WithTheWritersText) {
  const std::vector<std::string> ill_formed = {
      "\xC3",              // cut off
      "\xC0\x80",          // overlong NUL
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "ok\xFF",
  };
  for (const std::string& text : ill_formed) {
    EXPECT_EQ(compact_json_size(json{{"business", text}}).error(), kInvalidUtf8Text);
    EXPECT_EQ(compact_json_size(json{{text, 1}}).error(), kInvalidUtf8Text);
  }
}

// The same depth the stored-file writer takes, so that every measured
// document can also be written to a file and back.
TEST(CompactJsonSize, AllowsTheWritersDepthAndRefusesDeeperWithoutCrashing) {
  const json deepest = nested_arrays(kMaxStoredDepth);
  EXPECT_EQ(compact_json_size(deepest), deepest.dump().size());
  EXPECT_TRUE(to_stored_json(deepest).has_value());

  const json too_deep = nested_arrays(kMaxStoredDepth + 1);
  EXPECT_EQ(compact_json_size(too_deep).error(), kTooDeepText);
  EXPECT_FALSE(to_stored_json(too_deep).has_value());

  const json far_too_deep = json::parse(std::string(300'000, '[') + std::string(300'000, ']'));
  EXPECT_EQ(compact_json_size(far_too_deep).error(), kTooDeepText);
}

// ---------------------------------------------------------------------------
// The margin for documents read back from the store

// The widest record the store gives back for one collection: every column
// key at its default (amounts as "0.0"), every extension key null. Amounts
// may come back up to kLongestNumber bytes long.
struct StoredRecordForm {
  std::string collection;
  json widest;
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
    const std::size_t widest =
        form.widest.dump().size() + static_cast<std::size_t>(form.amounts) * (kLongestNumber - 3);
    EXPECT_LE(widest, kStoredRecordAllowance) << form.collection;
  }
  const std::string added_members = R"(,"roleColors":{},"roles":[],"waitlist":[])";
  EXPECT_LE(added_members.size(), kStoredDocumentAllowance);
}

TEST(StoredDocumentSizeLimit, GrowsWithRecordsAndTheSecondCopyOfEachPassCode) {
  json document = {{"appointments", json::array({json::object(), json::object()})},
                   {"clients", json::array({{{"cardCode", "abc"}}, {{"cardCode", 5}}})},
                   {"staff", json::array({json::object()})},
                   {"services", "not a list"}};
  EXPECT_EQ(stored_document_size_limit(document), kStorageLimitBytes + kStoredDocumentAllowance +
                                                      5 * kStoredRecordAllowance +
                                                      std::string(R"("abc")").size());
  EXPECT_EQ(stored_document_size_limit(json::array()),
            kStorageLimitBytes + kStoredDocumentAllowance);
}

}  // namespace
}  // namespace orvane
