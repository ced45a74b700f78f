/*
 * Parses an absolute http or https address into WebAddress parts and writes them back in
 * normalised form. parse_web_address refuses forbidden bytes and cuts the scheme at "://".
 * read_authority then fills user info, port and a lower-case host checked by is_valid_host.
 * Fragment and query are split off before the path, each percent-encoded by browser_encode, and
 * normalise_path resolves dot segments. to_text joins the parts in order.
 */
#include "google/web_address.h"

#include <algorithm>
#include <vector>

#include "text/percent_coding.h"

namespace orvane {
namespace {

constexpr std::uint16_t kHttpDefaultPort = 80;
constexpr std::uint16_t kHttpsDefaultPort = 443;

bool is_forbidden_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Covers NUL through space and DEL; bytes above 0x7F pass this check and are escaped later or
  // refused in the host.
  return byte <= 0x20 || byte == 0x7F;
}

char to_lower_ascii(char c) {
  // ASCII only, so the result does not depend on the locale.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), to_lower_ascii);
  return out;
}

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty pieces are kept: "a//b" gives "a", "", "b", and an empty text gives one empty piece.
// Callers rely on this to spot empty labels and trailing slashes.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

std::optional<std::uint16_t> parse_port(std::string_view digits) {
  if (!is_digits(digits)) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so a long run stops before unsigned overflow. Leading zeros pass,
    // so "0443" reads as 443.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

bool is_ipv4_label(std::string_view label) {
  if (!is_digits(label) || label.size() > 3) return false;
  // Refuses leading zeros such as "010", which other parsers may read as octal; with at most three
  // digits, stoi sees only 0 to 999.
  if (label.size() > 1 && label.front() == '0') return false;
  return std::stoi(std::string(label)) <= 255;
}

bool is_valid_host(std::string_view host) {
  if (host.empty()) return false;
  const bool allowed_bytes = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
  });
  if (!allowed_bytes) return false;
  // One trailing dot is allowed by dropping it before splitting; a second would leave an empty
  // label and fail.
  if (host.back() == '.') host.remove_suffix(1);
  const std::vector<std::string_view> labels = split(host, '.');
  if (std::any_of(labels.begin(), labels.end(), [](auto label) { return label.empty(); })) {
    return false;
  }
  // A last label with any non-digit makes the host a name. Otherwise the host needs exactly four
  // labels of 0 to 255, so "1.2.3" and "example.123" are refused.
  if (!is_digits(labels.back())) return true;
  return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), is_ipv4_label);
}

// Browsers escape these, and every byte above 0x7E, in each part.
constexpr std::string_view kPathEscaped = "\"<>`{}^";
constexpr std::string_view kQueryEscaped = "\"<>'";
constexpr std::string_view kFragmentEscaped = "\"<>`";

EscapedBytes browser_escaped(std::string_view listed) {
  EscapedBytes escaped;
  for (const char c : listed) escaped.set(static_cast<unsigned char>(c));
  // Marks every index from 0x7F up, so DEL and every non-ASCII byte are escaped along with the
  // listed ones.
  for (std::size_t byte = 0x7F; byte < escaped.size(); ++byte) escaped.set(byte);
  return escaped;
}

std::string browser_encode(std::string_view text, std::string_view listed) {
  return percent_encode(text, browser_escaped(listed), PercentForm::kAddress);
}

bool is_single_dot(std::string_view segment) {
  // Also matches the percent-encoded form in either case, as "%2E".
  return segment == "." || lower_ascii(segment) == "%2e";
}

bool is_double_dot(std::string_view segment) {
  const std::string lower = lower_ascii(segment);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// `raw` is empty or begins with "/".
std::string normalise_path(std::string_view raw) {
  if (raw.empty()) return "/";
  // Trace "/a/../b": the segments "a", "..", "b" keep "a", pop it, then keep "b", giving "/b".
  const std::vector<std::string_view> segments = split(raw.substr(1), '/');
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool last = i + 1 == segments.size();
    if (is_double_dot(segments[i])) {
      // ".." at the root is dropped: "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
      // A final dot segment leaves a trailing slash: "/a/b/.." keeps "a", pops "b", adds an empty
      // segment and gives "/a/".
      if (last) kept.emplace_back();
    } else if (is_single_dot(segments[i])) {
      if (last) kept.emplace_back();
    } else {
      kept.push_back(browser_encode(segments[i], kPathEscaped));
    }
  }
  std::string path;
  for (const std::string& segment : kept) path += "/" + segment;
  return path.empty() ? "/" : path;
}

// Fills user info, host and port from the authority; false when it is not
// of the accepted form.
bool read_authority(std::string_view authority, WebAddress& address) {
  if (authority.find_first_of("\\[%") != std::string_view::npos) return false;
  // The last "@" splits, so in "a@b@host" the user info is "a@b" and the host cannot contain "@".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    address.user_info = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  // The last ":" starts the port, and an empty port as in "host:" means none. Any earlier colon
  // stays in the host, where is_valid_host refuses it.
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    if (!digits.empty()) {
      address.port = parse_port(digits);
      if (!address.port) return false;
    }
    authority = authority.substr(0, colon);
  }
  // Relies on parse_web_address having set the scheme before this call.
  const std::uint16_t default_port = address.scheme == "https" ? kHttpsDefaultPort : kHttpDefaultPort;
  if (address.port == default_port) address.port.reset();
  address.host = lower_ascii(authority);
  return is_valid_host(address.host);
}

}  // namespace

std::optional<WebAddress> parse_web_address(std::string_view text) {
  // Checked on the whole text first, so no later step sees spaces or control bytes.
  if (std::any_of(text.begin(), text.end(), is_forbidden_byte)) return std::nullopt;
  const std::size_t separator = text.find("://");
  // Forms with no "://", such as "mailto:x" or "//host/x", fail here.
  if (separator == std::string_view::npos) return std::nullopt;
  WebAddress address;
  address.scheme = lower_ascii(text.substr(0, separator));
  if (address.scheme != "http" && address.scheme != "https") return std::nullopt;
  text.remove_prefix(separator + 3);

  const std::size_t authority_end = text.find_first_of("/?#");
  if (!read_authority(text.substr(0, authority_end), address)) return std::nullopt;
  text = authority_end == std::string_view::npos ? std::string_view{} : text.substr(authority_end);

  // The fragment is split off first because "?" may appear inside it: in "/p#a?b" the fragment is
  // "a?b" and there is no query.
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    address.fragment = browser_encode(text.substr(hash + 1), kFragmentEscaped);
    text = text.substr(0, hash);
  }
  const std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    address.query = browser_encode(text.substr(question + 1), kQueryEscaped);
    text = text.substr(0, question);
  }
  address.path = normalise_path(text);
  return address;
}

std::string to_text(const WebAddress& address) {
  // Appended piece by piece: GCC 12 wrongly warns (-Wrestrict) about
  // `text += piece + "@"` in optimised builds.
  std::string text = address.scheme;
  text += "://";
  if (address.user_info && !address.user_info->empty()) text.append(*address.user_info) += '@';
  text += address.host;
  if (address.port) text.append(":") += std::to_string(*address.port);
  text += address.path;
  if (address.query) text.append("?") += *address.query;
  if (address.fragment) text.append("#") += *address.fragment;
  return text;
}

}  // namespace orvane
