/*
 * Parses the headless host's arguments as name and value pairs. It refuses an unknown name, a name
 * with no value after it, and a second use of any option except --connect-to. Each value goes
 * through a parser that returns a Result, and its error text is passed on with the option named.
 */
#include "platform/headless/headless_options.h"

#include <charconv>
#include <system_error>

#include "updater/minisign.h"

namespace orvane {
namespace {

// from_chars takes no sign and stops at the first non-digit. "8080" gives 8080, while "80a" (which
// stops early), "65536" (too large), "" and "-1" are refused. "0" passes only with allow_zero.
Result<std::uint16_t> parse_port(std::string_view text, bool allow_zero) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value > 65535 ||
      (value == 0 && !allow_zero)) {
    return fail("not a port number: \"" + std::string(text) + "\"");
  }
  return static_cast<std::uint16_t>(value);
}

// Always yields at least one part: "a:80:b:443" gives four parts, "" gives one empty part, and
// "a::" gives "a", "" and "". When no colon remains, colon - start wraps around and substr clamps
// it to the rest of the text.
std::vector<std::string_view> split_on_colons(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) return parts;
    start = colon + 1;
  }
}

Result<ConnectTo> parse_connect_to(std::string_view text) {
  const std::string bad = "--connect-to \"" + std::string(text) + "\": ";
  std::vector<std::string_view> parts = split_on_colons(text);
  // Any address containing colons yields more than four parts and is refused. Empty port parts are
  // refused later by parse_port.
  if (parts.size() != 4 || parts[0].empty() || parts[2].empty()) {
    return fail(bad + "expected HOST:PORT:ADDRESS:PORT");
  }
  // Both ports are parsed first, and the first one's error is reported first.
  auto port = parse_port(parts[1], false);
  auto address_port = parse_port(parts[3], false);
  if (!port) return fail(bad + port.error().text());
  if (!address_port) return fail(bad + address_port.error().text());
  return ConnectTo{std::string(parts[0]), *port, std::string(parts[2]), *address_port};
}

Result<std::filesystem::path> parse_ca_file(std::string_view text) {
  std::error_code error;
  // is_regular_file follows links, so a link to a regular file passes.
  std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(text), error);
  if (text.empty() || error || !std::filesystem::is_regular_file(path, error)) {
    return fail("--ca-file \"" + std::string(text) + "\": not an existing file");
  }
  return path;
}

Result<std::string> parse_public_key(std::string_view text) {
  // The key is only validated; the text is kept exactly as given.
  if (!parse_minisign_public_key(text)) {
    return fail("--updater-public-key: not a minisign public-key file in base64");
  }
  return std::string(text);
}

Result<std::filesystem::path> parse_install_target(std::string_view text) {
  const std::filesystem::path path(text);
  std::error_code error;
  // The target itself need not exist. "/tmp/app" passes if "/tmp" is a folder, but "/tmp/" has no
  // filename and "app" is not absolute.
  if (!path.is_absolute() || !path.has_filename() ||
      !std::filesystem::is_directory(path.parent_path(), error)) {
    return fail("--install-updates-to \"" + std::string(text) +
                "\": not an absolute path in an existing folder");
  }
  return path;
}

// Sets `slot` once from `value`; the second time names the option.
template <class T, class Parse>
Status set_once(std::optional<T>& slot, std::string_view name, std::string_view value, Parse parse) {
  // The repeat is reported before the second value is parsed, even if that value is malformed.
  if (slot) return fail(std::string(name) + " given twice");
  auto parsed = parse(value);
  if (!parsed) return fail(parsed.error());
  slot = std::move(*parsed);
  return {};
}

}  // namespace

Result<HeadlessOptions> parse_headless_options(std::span<const std::string_view> args) {
  HeadlessOptions options;
  bool port_seen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    if (name != "--port" && name != "--connect-to" && name != "--ca-file" &&
        name != "--updater-public-key" && name != "--install-updates-to") {
      return fail("unknown argument \"" + std::string(name) + "\"");
    }
    // For example, a lone "--port" at the end is refused here.
    if (i + 1 == args.size()) return fail(std::string(name) + " needs a value");
    std::string_view value = args[++i];

    if (name == "--port") {
      // port is a plain number whose default 0 is also a valid value, so a separate flag tracks
      // repeats.
      if (port_seen) return fail("--port given twice");
      auto port = parse_port(value, true);
      if (!port) return fail("--port: " + port.error().text());
      options.port = *port;
      port_seen = true;
    } else if (name == "--connect-to") {
      auto rule = parse_connect_to(value);
      if (!rule) return fail(rule.error());
      options.seams.connect_to.push_back(std::move(*rule));
    } else if (name == "--ca-file") {
      if (Status set = set_once(options.seams.ca_file, name, value, parse_ca_file); !set) {
        return fail(set.error());
      }
    } else if (name == "--updater-public-key") {
      if (Status set = set_once(options.updater.public_key, name, value, parse_public_key); !set) {
        return fail(set.error());
      }
    } else if (Status set = set_once(options.updater.install_to, name, value, parse_install_target);
               !set) {
      return fail(set.error());
    }
  }
  // Options not given keep their defaults: port 0 (any free port), no connect rules and no
  // optional values set.
  return options;
}

}  // namespace orvane
