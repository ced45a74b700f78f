// A stand-in for the user's browser in the Google sign-in tests: a plain
// HTTP client that sends requests to the loopback listener on 127.0.0.1.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::testing_support {

struct BrowserVisit {
  int status = 0;
  httplib::Headers headers;
  std::string body;

  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// Sends `method` `target` (sent exactly as given) to 127.0.0.1:`port` on a
// fresh connection; none when no answer came.
inline std::optional<BrowserVisit> visit(std::uint16_t port, const std::string& target,
                                         const std::string& method = "GET",
                                         const std::string& host = "127.0.0.1") {
  httplib::Client client(host, port);
  client.set_url_encode(false);
  client.set_keep_alive(false);
  httplib::Request request;
  request.method = method;
  request.path = target;
  const httplib::Result result = client.send(request);
  if (!result) return std::nullopt;
  return BrowserVisit{result->status, result->headers, result->body};
}

}  // namespace orvane::testing_support
