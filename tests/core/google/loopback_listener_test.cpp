#include "google/loopback_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "core/google/fake_browser.h"

namespace orvane {
namespace {

using testing_support::visit;
using namespace std::chrono_literals;

// Another program's listening socket on 127.0.0.1 (port 0: a free one).
class ForeignListener {
 public:
  // Binding to port 0 lets the kernel pick a free port, and getsockname then reads which one it
  // chose. bound_ records whether socket, bind and listen all succeeded, and tests check it before
  // they rely on port_.
  ForeignListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The && chain stops at the first failure, so listen is never called on a socket that did not
    // bind.
    bound_ = socket_ >= 0 &&
             ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(socket_, 1) == 0;
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~ForeignListener() { ::close(socket_); }
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;

  bool bound() const { return bound_; }
  std::uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  bool bound_ = false;
  std::uint16_t port_ = 0;
};

// Starts a listener on port, where 0 lets it choose. On failure it records a test failure with the
// error text and returns nullptr, so callers can ASSERT_NE on the result.
std::unique_ptr<LoopbackListener> start_or_die(std::uint16_t port = 0) {
  Result<std::unique_ptr<LoopbackListener>> listener = LoopbackListener::start(port);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
  // return void.
  EXPECT_TRUE(listener.has_value()) << (listener ? "" : listener.error().text());
  return listener ? std::move(*listener) : nullptr;
}

TEST(LoopbackListener, RefusesAPortAnotherProgramListensOn) {
  ForeignListener other;
  ASSERT_TRUE(other.bound());
  EXPECT_FALSE(LoopbackListener::start(other.port()).has_value());
}

TEST(LoopbackListener, NeverSharesItsPortAndFreesItWhenDestroyed) {
  std::unique_ptr<LoopbackListener> first = start_or_die();
  ASSERT_NE(first, nullptr);
  const std::uint16_t port = first->port();
  EXPECT_NE(port, 0);
  // While first is alive, a second start on its port must fail. After reset the same port must
  // start again, which shows that destruction releases it.
  EXPECT_FALSE(LoopbackListener::start(port).has_value());
  first.reset();
  EXPECT_NE(start_or_die(port), nullptr);
}

TEST(LoopbackListener, ListensOn127001Only) {
  std::unique_ptr<LoopbackListener> listener = start_or_die();
  ASSERT_NE(listener, nullptr);
  // 127.0.0.2 is this machine too; a listener on every address would answer.
  EXPECT_FALSE(visit(listener->port(), "/", "GET", "127.0.0.2").has_value());
}

TEST(LoopbackListener, HandsOverMethodAndTargetAsSentAndSendsTheAnswer) {
  std::unique_ptr<LoopbackListener> listener = start_or_die();
  ASSERT_NE(listener, nullptr);
  // visit blocks until it gets an answer, so it runs on another thread while next_request waits on
  // this one. The 60s is only an upper bound on the wait.
  auto browser = std::async(std::launch::async, [port = listener->port()] {
    // The target mixes an escaped slash, plus signs and a field without a value, to show that it
    // is handed over without decoding.
    return visit(port, "/a%2Fb?x=1+2&y", "PUT");
  });

  Result<std::optional<PendingRequest>> next = listener->next_request(60s);
  ASSERT_TRUE(next.has_value());
  ASSERT_TRUE(next->has_value());
  EXPECT_EQ((*next)->method(), "PUT");
  EXPECT_EQ((*next)->target(), "/a%2Fb?x=1+2&y");
  (*next)->answer({.status = 418, .headers = {{"X-Test", "yes"}}, .body = "teapot"});

  const auto answer = browser.get();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 418);
  EXPECT_EQ(answer->header("X-Test"), "yes");
  EXPECT_EQ(answer->body, "teapot");
}

TEST(LoopbackListener, AnswersNothingWhenNoRequestCame) {
  std::unique_ptr<LoopbackListener> listener = start_or_die();
  ASSERT_NE(listener, nullptr);
  // With 1ms and no visitor, next_request still succeeds but holds no request. An empty optional
  // means the time ran out, not that an error occurred.
  Result<std::optional<PendingRequest>> next = listener->next_request(1ms);
  ASSERT_TRUE(next.has_value());
  EXPECT_FALSE(next->has_value());
}

TEST(LoopbackListener, ARequestDroppedUnansweredGetsNoPage) {
  std::unique_ptr<LoopbackListener> listener = start_or_die();
  ASSERT_NE(listener, nullptr);
  auto browser =
      std::async(std::launch::async, [port = listener->port()] { return visit(port, "/x"); });
  {
    Result<std::optional<PendingRequest>> next = listener->next_request(60s);
    ASSERT_TRUE(next.has_value() && next->has_value());
  }
  const auto answer = browser.get();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 503);
  EXPECT_EQ(answer->body, "");
}

}  // namespace
}  // namespace orvane
