// A strict reader of absolute http and https addresses: the loopback
// redirect address, the callback's request target and profile-picture
// addresses are read with it.
//
// It takes the plain form such addresses have and refuses the rest rather
// than guess what an unusual spelling means:
// - the scheme is "http" or "https" in any case, followed by "//";
// - no byte is a control character, a space or DEL, and the authority holds
//   no backslash, no "[" and no "%";
// - the host is non-empty and made of letters, digits, "-", "." and "_",
//   with no empty label but an optional trailing dot; a host whose last
//   label is all digits must be a dotted-decimal IPv4 address;
// - the port is decimal digits and at most 65535.
// What it accepts it normalises as browsers do: scheme and host in lower
// case, the scheme's default port dropped, "." and ".." path segments
// resolved, an empty path written "/", bytes above 0x7E and the few
// characters browsers escape percent-encoded in path, query and fragment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct WebAddress {
  std::string scheme;                    // "http" or "https"
  std::optional<std::string> user_info;  // what stood before an "@", if one did
  std::string host;                      // lower case
  std::optional<std::uint16_t> port;     // none when absent or the scheme's default
  std::string path;                      // begins with "/"
  std::optional<std::string> query;      // without its "?"
  std::optional<std::string> fragment;   // without its "#"
};

// The address, or none when `text` is outside the form described above.
std::optional<WebAddress> parse_web_address(std::string_view text);

// The normalised address: scheme "://" [user info "@"] host [":" port] path
// ["?" query] ["#" fragment].
std::string to_text(const WebAddress& address);

}  // namespace orvane
