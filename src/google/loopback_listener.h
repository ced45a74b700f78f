// A small HTTP/1.1 listener on 127.0.0.1 that hands each request it reads to
// one consumer and sends back whatever that consumer answers.
//
// Promises:
// - Bound to 127.0.0.1 exactly, never shared: the port is bound without
//   port reuse, so while the listener lives no other socket (of this or any
//   other process) can listen on it.
// - Binding happens in start(); requests that arrive before the consumer
//   asks for them wait in a queue, so a browser may be sent to the port as
//   soon as start() has returned.
// - Requests are taken one at a time, in order of arrival; each is answered
//   by its PendingRequest, so two requests never interleave their answers.
// - Destruction stops the server and frees the port; requests still queued
//   get a bare 503 without a page.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace orvane {

inline constexpr const char* kLoopbackAddress = "127.0.0.1";

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // not sent in answer to HEAD
};

// One request taken from the listener. Answer it once; one dropped
// unanswered gets a bare 503.
class PendingRequest {
 public:
  struct Exchange;

  explicit PendingRequest(std::shared_ptr<Exchange> exchange);
  PendingRequest(PendingRequest&&) noexcept = default;
  PendingRequest& operator=(PendingRequest&&) noexcept = delete;
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest();

  const std::string& method() const;
  // The request target exactly as sent: the path followed by the query.
  const std::string& target() const;

  // Hands the answer to the connection; sending errors are ignored.
  void answer(HttpReply reply);

 private:
  std::shared_ptr<Exchange> exchange_;
};

class LoopbackListener {
 public:
  // Binds 127.0.0.1:`port` (0: a free port the system picks) and starts
  // reading requests. Fails with a short description when the port cannot
  // be bound or the server cannot start.
  static Result<std::unique_ptr<LoopbackListener>> start(std::uint16_t port);

  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  // Every PendingRequest taken must be answered or dropped first.
  ~LoopbackListener();

  std::uint16_t port() const;

  // The next request, waiting at most `timeout`; none when no request came
  // in that time; an error when the server has stopped on its own.
  Result<std::optional<PendingRequest>> next_request(std::chrono::milliseconds timeout);

 private:
  struct State;

  explicit LoopbackListener(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace orvane
