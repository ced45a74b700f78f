/*
 * Writes and reads HTML form encoding on top of the shared percent coder. The set of bytes to
 * escape is built once from the unreserved list. Encoding and decoding both pass
 * PercentForm::kForm, the form variant. form_decode splits and decodes pairs without checking
 * their text, which leaves UTF-8 checks to its callers.
 */
#include "google/form_encoding.h"

#include "text/percent_coding.h"

namespace orvane {
namespace {

bool stays_unencoded(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '*' || c == '-' || c == '.' || c == '_';
}

EscapedBytes form_escaped_bytes() {
  EscapedBytes escaped;
  for (std::size_t byte = 0; byte < escaped.size(); ++byte) {
    // Bytes 0x80 and up never fall in the ranges, whether char is signed or not, so they are
    // always marked for escaping.
    escaped.set(byte, !stays_unencoded(static_cast<char>(byte)));
  }
  return escaped;
}

}  // namespace

std::string form_encode(std::string_view text) {
  // Initialised once, on the first call, even when callers race, and then shared by all later
  // calls.
  static const EscapedBytes kEscaped = form_escaped_bytes();
  return percent_encode(text, kEscaped, PercentForm::kForm);
}

std::string form_encode_pairs(const std::vector<FormPair>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += form_encode(key);
    out.push_back('=');
    out += form_encode(value);
  }
  return out;
}

std::vector<FormPair> form_decode(std::string_view query) {
  std::vector<FormPair> pairs;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view piece = query.substr(0, end);
    // With no further "&", the rest is emptied so the loop ends after this piece.
    query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    // Pieces from "&&" or from a leading or trailing "&" are empty and skipped, so "a&&b" gives
    // exactly two pairs.
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    const std::string_view key = piece.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
    pairs.emplace_back(percent_decode(key, PercentForm::kForm),
                       percent_decode(value, PercentForm::kForm));
  }
  return pairs;
}

}  // namespace orvane
