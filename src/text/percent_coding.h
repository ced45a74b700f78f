// Percent escapes ("%" and two hexadecimal digits standing for one byte), the
// one decoder and the one encoder that the pages' request paths, the sign-in
// address and the sign-in callback's query share. Web addresses and HTML
// forms differ only in "+": a form writes a space as "+".
#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace orvane {

enum class PercentForm {
  kAddress,  // "+" is a plus sign
  kForm,     // application/x-www-form-urlencoded: "+" is a space
};

// `text` with each "%" followed by two hexadecimal digits (either case)
// turned into that byte; any other "%" stays as written. In kForm, "+" is a
// space. The bytes come back as they are, valid UTF-8 or not.
std::string percent_decode(std::string_view text, PercentForm form);

// The bytes that percent_encode writes as escapes, by byte value.
using EscapedBytes = std::bitset<256>;

// `text` with each byte in `escaped` written as "%" and two upper-case
// hexadecimal digits; other bytes stay. In kForm a space is written "+",
// whether or not `escaped` holds it.
std::string percent_encode(std::string_view text, const EscapedBytes& escaped, PercentForm form);

}  // namespace orvane
