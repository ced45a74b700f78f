// Where tests point the portal client: a connection mapping and an extra
// certificate authority, handed over in-process. The shipped program always
// uses the defaults (no mapping, the system's certificate store, the full
// time limit); nothing here is read from a file, a variable or a flag.
//
// A mapping changes only where the connection goes. The address the client
// asks for, the Host header and the certificate's host-name check all stay
// those of the portal, so the fakes are reached through the same TLS rules as
// the real portal.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The whole exchange, from connecting until the reply body has been read.
inline constexpr std::chrono::milliseconds kPortalTimeLimit{20'000};

// Connections meant for host:port go to address:address_port instead; the
// TLS peer is still checked against `host`.
struct ConnectTo {
  std::string host;
  std::uint16_t port = 0;
  std::string address;
  std::uint16_t address_port = 0;

  friend bool operator==(const ConnectTo&, const ConnectTo&) = default;
};

struct NetworkSeams {
  std::vector<ConnectTo> connect_to;
  // A PEM file of certificate authorities trusted instead of the system's.
  std::optional<std::filesystem::path> ca_file;
  // Shortened only by tests that wait for the limit to run out.
  std::chrono::milliseconds time_limit = kPortalTimeLimit;

  friend bool operator==(const NetworkSeams&, const NetworkSeams&) = default;
};

}  // namespace orvane
