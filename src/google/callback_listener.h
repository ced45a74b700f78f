// The wait for Google's redirect on the loopback listener: requests are
// taken one at a time and answered with the result page until this
// sign-in's redirect arrives or time runs out.
//
// google_callback_listener blocks its thread for up to the deadline plus one
// slice; run it on the blocking pool, never on a worker or the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "google/callback_query.h"
#include "google/loopback_listener.h"

namespace orvane {

inline constexpr const char* kSignInTimedOutText = "Google sign-in timed out. Please try again.";
inline constexpr const char* kListenerFailedText = "Callback listener failed";
inline constexpr const char* kSignInInterruptedText = "Google sign-in was interrupted.";

struct CallbackWaitLimits {
  // From the start of the wait, on the monotonic clock. Requests that are
  // not this sign-in's redirect do not move it.
  std::chrono::milliseconds deadline = std::chrono::seconds(120);
  // Longest single wait for a request, so the deadline is noticed in time.
  std::chrono::milliseconds slice = std::chrono::milliseconds(500);
  // Asked once per slice; true ends the wait as interrupted (the program is
  // ending and must not stay alive for a browser that may never come back).
  std::function<bool()> stop_requested;
};

inline CallbackWaitLimits wait_limits(std::chrono::milliseconds deadline,
                                      std::chrono::milliseconds slice) {
  CallbackWaitLimits limits;
  limits.deadline = deadline;
  limits.slice = slice;
  return limits;
}

// How one request taken from the listener settles the sign-in: a GET as
// parse_callback_query reads its target; any other method is not ours.
CallbackResult judge_callback_request(std::string_view method, std::string_view target,
                                      std::string_view expected_state);

// The page answer for a request: 200 and the success page when it brought
// the code, else 400 and the failure page; the five headers of
// callback_page.h either way.
HttpReply callback_reply(bool success);

// Takes requests from `listener` until one settles the sign-in:
// - a GET that parse_callback_query reads as this sign-in's code: the code;
// - a GET it reads as an error: that error text;
// - the listener failing: kListenerFailedText;
// - nothing settling before the deadline: kSignInTimedOutText;
// - limits.stop_requested answering true: kSignInInterruptedText.
// Every request taken is answered (callback_reply); requests of another
// method, and GETs that are not ours, are answered and then ignored.
// The listener is closed, and its port freed, before this returns.
Result<std::string> google_callback_listener(std::unique_ptr<LoopbackListener> listener,
                                             std::string expected_state,
                                             CallbackWaitLimits limits = {});

}  // namespace orvane
