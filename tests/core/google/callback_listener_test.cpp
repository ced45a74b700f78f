/*
 * Drives google_callback_listener over real HTTP. Each test starts a LoopbackListener on a free
 * port, moves it into an async task running the listener, sends requests to the port and then
 * reads the future's result. Every request gets the success or failure page. Only a request that
 * parse_callback_query judges to be this sign-in's redirect ends the wait; a stray gets the
 * failure page and the wait goes on. The tests also check that the port can be bound again after
 * the wait ends by code, error, timeout or stop request.
 */
#include "google/callback_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "core/error_text.h"
#include "core/google/fake_browser.h"
#include "core/google/sign_in_state.h"
#include "core/google/unused_port.h"
#include "google/callback_page.h"
#include "google/callback_query.h"

namespace orvane {
namespace {

using testing_support::BrowserVisit;
using testing_support::error_text;
using testing_support::unused_loopback_port;
using testing_support::visit;
using namespace std::chrono_literals;

using testing_support::kS;
using testing_support::kState;
// A redirect for kState whose code needs no decoding, so the result it ends the wait with is
// 4/0AbC exactly.
const std::string kGoodCallback = std::string("/callback?state=") + kState + "&code=4/0AbC";

// One wait on a listener of a free port, run as the blocking pool would.
class CallbackWait : public ::testing::Test {
 protected:
  // port_ is read before the listener is moved into the task, because from then on the task owns
  // it. The lambda captures limits by copy, so the limits live as long as the wait.
  void start(CallbackWaitLimits limits = wait_limits(60s, 500ms)) {
    Result<std::unique_ptr<LoopbackListener>> listener = LoopbackListener::start(unused_loopback_port());
    ASSERT_TRUE(listener.has_value());
    port_ = (*listener)->port();
    result_ = std::async(std::launch::async, [listener = std::move(*listener), limits]() mutable {
      return google_callback_listener(std::move(listener), kState, limits);
    });
  }

  std::optional<BrowserVisit> send(const std::string& target, const std::string& method = "GET") {
    return visit(port_, target, method);
  }

  // Binding the port again is how the tests show that the listener let it go. The probe listener
  // is a temporary and is dropped at once.
  bool port_is_free() const { return LoopbackListener::start(port_).has_value(); }

  std::uint16_t port_ = 0;
  std::future<Result<std::string>> result_;
};

// The expected headers and body come from kCallbackHeaders and render_callback_page, so these
// tests follow the page module and hold no fixed copy of the page.
void expect_page(const std::optional<BrowserVisit>& answer, bool success) {
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, success ? 200 : 400);
  for (const auto& [name, value] : kCallbackHeaders) {
    EXPECT_EQ(answer->header(std::string(name)), value) << name;
  }
  EXPECT_EQ(answer->body, render_callback_page(success));
}

TEST_F(CallbackWait, TheRedirectEndsTheWaitWithTheCodeAndTheSuccessPage) {
  start();
  // The code arrives escaped ('%2F' and '+') and before the state, and the result is the decoded
  // code. Pair order and escaping are therefore both covered.
  expect_page(send("/callback?code=4%2F0Ab+C&state=" + std::string(kState)), true);
  EXPECT_EQ(result_.get(), "4/0Ab C");
  EXPECT_TRUE(port_is_free());
}

struct StrayCase {
  std::string name;
  std::string method;
  std::string target;
};

class StrayRequest : public CallbackWait, public ::testing::WithParamInterface<StrayCase> {};

// A HEAD answer has no body, so only its 400 status is checked for it. After any stray, the good
// callback must still end the wait with its code.
TEST_P(StrayRequest, IsAnsweredWithTheFailurePageAndTheWaitGoesOn) {
  start();
  const std::optional<BrowserVisit> stray = send(GetParam().target, GetParam().method);
  if (GetParam().method == "HEAD") {
    ASSERT_TRUE(stray.has_value());
    EXPECT_EQ(stray->status, 400);
    EXPECT_EQ(stray->body, "");
  } else {
    expect_page(stray, false);
  }
  expect_page(send(kGoodCallback), true);
  EXPECT_EQ(result_.get(), "4/0AbC");
}

// kState + 1 skips the state's first character and 'x' takes its place. The wrong state keeps the
// same length and differs only at the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrayRequest,
    ::testing::Values(
        StrayCase{"Favicon", "GET", "/favicon.ico"},
        StrayCase{"WrongState", "GET", "/callback?state=x" + std::string(kState + 1) + "&code=c"},
        StrayCase{"RepeatedState", "GET", "/callback?" + kS + "&" + kS + "&code=c"},
        StrayCase{"MissingState", "GET", "/callback?code=c"},
        StrayCase{"StateNotUtf8", "GET", "/callback?state=%FF&code=c"},
        StrayCase{"OtherCase", "GET", "/Callback?" + kS + "&code=c"},
        StrayCase{"TrailingSlash", "GET", "/callback/?" + kS + "&code=c"},
        StrayCase{"Post", "POST", "/callback?" + kS + "&code=c"},
        StrayCase{"Put", "PUT", "/callback?" + kS + "&code=c"},
        StrayCase{"Head", "HEAD", "/callback?" + kS + "&code=c"}),
    [](const auto& case_info) { return case_info.param.name; });

struct EndingCase {
  std::string name;
  std::string target;
  std::string text;
};

class EndingRequest : public CallbackWait, public ::testing::WithParamInterface<EndingCase> {};

// Each of these targets has the right path and state but is unusable, so the wait ends with that
// request's error text and does not go on.
TEST_P(EndingRequest, EndsTheWaitWithItsTextAndTheFailurePage) {
  start();
  expect_page(send(GetParam().target), false);
  EXPECT_EQ(error_text(result_.get()), GetParam().text);
  EXPECT_TRUE(port_is_free());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingRequest,
    ::testing::Values(
        EndingCase{"AccessDenied", "/callback?" + kS + "&error=access_denied&code=c",
                   kSignInCancelledText},
        EndingCase{"EmptyError", "/callback?error=&" + kS, kSignInCancelledText},
        EndingCase{"NoCode", "/callback?" + kS, kNoAuthorizationCodeText},
        EndingCase{"EmptyCode", "/callback?" + kS + "&code=", kNoAuthorizationCodeText},
        EndingCase{"TwoCodes", "/callback?" + kS + "&code=a&code=b", kNoAuthorizationCodeText},
        EndingCase{"CodeNotUtf8", "/callback?" + kS + "&code=%FF%FE", kNoAuthorizationCodeText},
        EndingCase{"UnreadableTarget", ":99999/callback?" + kS + "&code=c",
                   kInvalidCallbackText}),
    [](const auto& case_info) { return case_info.param.name; });

// After the 200ms deadline the result is the timeout text and nothing listens on the port, so a
// later callback gets no answer at all.
TEST_F(CallbackWait, NothingBeforeTheDeadlineTimesOutAndFreesThePort) {
  start(wait_limits(200ms, 50ms));
  EXPECT_EQ(error_text(result_.get()), kSignInTimedOutText);
  EXPECT_TRUE(port_is_free());
  EXPECT_FALSE(send(kGoodCallback).has_value());
}

TEST_F(CallbackWait, AStopRequestEndsTheWaitAsInterruptedAndFreesThePort) {
  // The flag sits behind a shared_ptr because the stop_requested callback is copied into the task
  // along with limits. The 10s bound keeps a wait that ignored the flag from hanging the test.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  CallbackWaitLimits limits = wait_limits(60s, 50ms);
  limits.stop_requested = [stop] { return stop->load(); };
  start(limits);
  stop->store(true);
  ASSERT_EQ(result_.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(error_text(result_.get()), kSignInInterruptedText);
  EXPECT_TRUE(port_is_free());
}

// With a 1s deadline and 50ms between strays, about twenty strays fit before it, and the loop
// stops once the result is ready. A good callback is sent only if the wait is somehow still
// running, and it would then end the wait with a code and fail the check.
TEST_F(CallbackWait, StrayRequestsDoNotMoveTheDeadline) {
  start(wait_limits(1s, 50ms));
  // Far more strays than fit before the deadline: a wait whose deadline
  // moved with them would still be running when they stop.
  for (int stray = 0; stray < 100 && result_.wait_for(0s) != std::future_status::ready; ++stray) {
    send("/favicon.ico");
    std::this_thread::sleep_for(50ms);
  }
  if (result_.wait_for(0s) != std::future_status::ready) send(kGoodCallback);
  EXPECT_EQ(error_text(result_.get()), kSignInTimedOutText);
}

}  // namespace
}  // namespace orvane
