// HTML form encoding (application/x-www-form-urlencoded), the way the
// authorisation address is written and the callback's query is read.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

using FormPair = std::pair<std::string, std::string>;

// A space becomes "+"; A-Z a-z 0-9 and "*" "-" "." "_" stay; every other byte
// becomes "%" and two upper-case hexadecimal digits.
std::string form_encode(std::string_view text);

// Each pair as form_encode(key) "=" form_encode(value), joined by "&", in
// the given order.
std::string form_encode_pairs(const std::vector<FormPair>& pairs);

// Splits on "&" (empty pieces skipped), then each piece at its first "="
// (none: the value is empty); in keys and values "+" is a space and "%"
// with two hexadecimal digits is that byte. Any other "%" stays as it is.
// The decoded bytes are returned as they are, valid UTF-8 or not.
std::vector<FormPair> form_decode(std::string_view query);

}  // namespace orvane
