/*
 * Waits on the loopback listener in short slices for Google's redirect. Each request is judged
 * against the expected state and answered at once, then either ends the wait or is dropped, until
 * the deadline or a stop request.
 */
#include "google/callback_listener.h"

#include <algorithm>
#include <variant>

#include "google/callback_page.h"

namespace orvane {
namespace {

constexpr int kSuccessStatus = 200;
constexpr int kFailureStatus = 400;

}  // namespace

CallbackResult judge_callback_request(std::string_view method, std::string_view target,
                                      std::string_view expected_state) {
  if (method != "GET") return CallbackNotOurs{};
  return parse_callback_query(target, expected_state);
}

HttpReply callback_reply(bool success) {
  HttpReply reply;
  reply.status = success ? kSuccessStatus : kFailureStatus;
  for (const auto& [name, value] : kCallbackHeaders) {
    reply.headers.emplace_back(std::string(name), std::string(value));
  }
  reply.body = render_callback_page(success);
  return reply;
}

Result<std::string> google_callback_listener(std::unique_ptr<LoopbackListener> listener,
                                             std::string expected_state,
                                             CallbackWaitLimits limits) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limits.deadline;
  while (true) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return fail(kSignInTimedOutText);
    if (limits.stop_requested && limits.stop_requested()) return fail(kSignInInterruptedText);
    // Each wait is the slice or what remains, whichever is shorter: 300 ms when 300 ms are left.
    // The ceil keeps a remainder of 0.4 ms from becoming a zero wait.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    Result<std::optional<PendingRequest>> next = listener->next_request(std::min(limits.slice, remaining));
    if (!next) return fail(kListenerFailedText);
    // No request came within this slice; the deadline and stop checks run again.
    if (!*next) continue;

    PendingRequest& request = **next;
    CallbackResult result =
        judge_callback_request(request.method(), request.target(), expected_state);
    // The reply goes out before the result is looked at, so requests that are not ours still get
    // the 400 page.
    request.answer(callback_reply(std::holds_alternative<CallbackCode>(result)));
    if (auto* code = std::get_if<CallbackCode>(&result)) return std::move(code->code);
    if (auto* error = std::get_if<CallbackError>(&result)) return fail(std::move(error->text));
  }
}

}  // namespace orvane
