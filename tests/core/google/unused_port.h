// A loopback port for a test to hand the sign-in flow, which starts its own
// listener there. The port is picked below the kernel's range for ports it
// hands out itself: a port taken from that range (bind to port 0) and
// closed again can go at once to another test's listener or connection,
// and the flow then finds it in use.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>

namespace orvane::testing_support {

// The first port the kernel hands out itself; 32768 when it cannot be read.
inline int first_kernel_chosen_port() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int first = 0;
  return range >> first && first > 1024 ? first : 32768;
}

inline bool loopback_port_is_bindable(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// A port nobody listens on now, outside the kernel's own range; 0 when
// none was found.
inline std::uint16_t unused_loopback_port() {
  static std::mt19937 pick{std::random_device{}()};
  const int first_unprivileged = 1025;
  std::uniform_int_distribution<int> ports(first_unprivileged, first_kernel_chosen_port() - 1);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const auto port = static_cast<std::uint16_t>(ports(pick));
    if (loopback_port_is_bindable(port)) return port;
  }
  return 0;
}

}  // namespace orvane::testing_support
