// Command-line options of the headless test host. The network seams let
// tests point the core's outgoing connections at local fakes, and the
// updater seams give the updater a test key and a file to install to; the
// program itself has no such options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "portal/network_seams.h"
#include "updater/updater_seams.h"

namespace orvane {

struct HeadlessOptions {
  std::uint16_t port = 0;  // 0: any free port
  NetworkSeams seams;  // handed to the core's HTTPS clients
  UpdaterSeams updater;  // handed to the updater
};

inline constexpr std::string_view kHeadlessUsage =
    "usage: orvane-headless [--port N] [--connect-to HOST:PORT:ADDRESS:PORT]... "
    "[--ca-file PATH] [--updater-public-key BASE64] [--install-updates-to PATH]";

// Parses the arguments that follow the program's name. Each option takes its
// value as the next argument; --connect-to may repeat, the others may not.
// The CA file must be an existing regular file and is kept as an absolute
// path. The updater key is a minisign public-key file in base64, as the
// program's configuration holds its own; updates are installed to the given
// absolute path (its folder must exist) and the host keeps running. Errors
// name the argument at fault.
Result<HeadlessOptions> parse_headless_options(std::span<const std::string_view> args);

}  // namespace orvane
