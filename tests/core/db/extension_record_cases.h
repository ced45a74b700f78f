// Stored extension records of every shape a reader must read as the
// library's parser would: as a save writes them, other shapes, members,
// entries and keys given twice, damaged text and the depth limit. Each
// reader's suite runs them against its own reference.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orvane::testing_support {

// One stored record: name labels the case in test names, and record is the exact text stored or
// parsed.
struct RecordCase {
  std::string name;
  std::string record;
};

// Inline because two test files include this header; prints only the name.
inline void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

// Builds a fresh vector on each call, so each suite takes its own copy through ValuesIn. The ids
// a1 to a3, c1, s1 and v1 line up with the records each suite loads, so some entries land on a
// record and others, like a9, on none.
inline std::vector<RecordCase> extension_record_cases() {
  // DeepestStorable and TooDeep are built from repeated brackets at run time. The depth each one
  // tests is set by its count, 509 or 600, and the two must stay on either side of the depth
  // limit.
  return {
      {"AsASaveWritesIt",
       R"({"appointmentMeta":{"a1":{"phone":"1","email":null},"a9":{"phone":"9"}},)"
       R"("clientMeta":{"c1":{"passCode":"p","barcodeCode":null,"city":"Kandy"}},)"
       R"("roleColors":{"Owner":"#fff"},"roles":["Owner"],"serviceMeta":)"
       R"({"v1":{"pricingMode":"duration","baseDuration":30,"basePrice":1.5}},)"
       R"("staffMeta":{"s1":{"availability":{"days":[{"open":"09:00"}]},)"
       R"("photo":null,"employeeCode":"E1"}},"waitlist":[{"id":"w1"}]})"},
      {"Empty", "{}"},
      {"NotAnObject", R"([{"appointmentMeta": {"a1": {"phone": "1"}}}])"},
      {"UnlistedKeysAndColumnKeys",
       R"({"clientMeta": {"c1": {"name": "Mallory", "notes": 1, "nic": "N"}}})"},
      {"EntriesOfOtherShapes",
       R"({"appointmentMeta": {"a1": [{"phone": "1"}], "a2": "x", "a3": null},)"
       R"( "clientMeta": [], "serviceMeta": 5})"},
      {"EntryTwiceTheLaterWins",
       R"({"appointmentMeta": {"a1": {"phone": "1", "email": "e"},)"
       R"( "a1": {"phone": "2"}, "a2": {"city": "x"}, "a2": 7}})"},
      {"MapTwiceTheLaterWins",
       R"({"appointmentMeta": {"a1": {"phone": "1"}, "a2": {"nic": "n"}},)"
       R"( "roles": [1], "appointmentMeta": {"a2": {"gender": "g"}},)"
       R"( "roles": [2], "clientMeta": {"c1": {"phone": "p"}}, "clientMeta": 0})"},
      {"KeyTwiceInAnEntry",
       R"({"staffMeta": {"s1": {"photo": "a", "photo": {"b": [1, {"c": 2}]}}}})"},
      {"EntryForARepeatedRecordId",
       R"({"staffMeta": {"s1": {"photo": "p", "availability": {"x": 1}}}})"},
      {"ValuesOfEveryType",
       R"({"serviceMeta": {"v1": {"pricingMode": [true, false, null],)"
       R"( "baseDuration": -7, "basePrice": 2.50}},)"
       R"( "appointmentMeta": {"a3": {"city": "\u00e9\"\\\u0002", "nic": 1e400}}})"},
      {"WholeMembersOfAnyType",
       R"({"roles": "x", "roleColors": [1, {"a": null}], "waitlist": 3.25})"},
      {"NestedLookAlikes",
       R"({"other": {"appointmentMeta": {"a1": {"phone": "no"}}},)"
       R"( "waitlist": [{"appointmentMeta": {"a1": {"phone": "no"}}}]})"},
      {"Damaged", R"({"appointmentMeta": {"a1": {"phone": "1"}})"},
      {"TrailingText", "{} []"},
      {"TooDeep", R"({"waitlist": )" + std::string(600, '[') + std::string(600, ']') + "}"},
      {"DeepestStorable", R"({"staffMeta": {"s1": {"availability": )" + std::string(509, '[') +
                              std::string(509, ']') + "}}}"},
  };
}

}  // namespace orvane::testing_support
