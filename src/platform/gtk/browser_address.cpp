/*
 * Judges an address before it goes to the system browser. The scheme must be http or https in any
 * case, the length at most kMaxAddressLength, no byte may be a space or control character, and a
 * host must follow "://".
 */
#include "platform/gtk/browser_address.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orvane {
namespace {

constexpr std::size_t kMaxAddressLength = 8192;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char expected, char actual) {
           // Only the text's byte is lowered, so every prefix must be written in lower case.
           return std::tolower(static_cast<unsigned char>(actual)) == expected;
         });
}

// What follows "scheme://": the host ends at the first "/", "?" or "#".
bool has_host(std::string_view rest) {
  return !rest.empty() && rest.find_first_of("/?#") != 0;
}

bool is_space_or_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

}  // namespace

Status check_browser_address(std::string_view url) {
  static constexpr std::array<std::string_view, 2> kSchemes = {"http://", "https://"};
  const auto scheme = std::find_if(kSchemes.begin(), kSchemes.end(), [&](std::string_view s) {
    return starts_with_ignoring_case(url, s);
  });
  if (scheme == kSchemes.end()) return fail("Only http and https addresses can be opened.");
  // Length and bytes are checked over the whole address, scheme included.
  if (url.size() > kMaxAddressLength || std::ranges::any_of(url, is_space_or_control) ||
      !has_host(url.substr(scheme->size()))) {
    return fail("The address is not a valid web address.");
  }
  return {};
}

}  // namespace orvane
