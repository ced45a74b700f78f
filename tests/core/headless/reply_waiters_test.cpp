/*
 * Tests ReplyWaiters, which pairs each opened slot with a reply callable that can be handed to
 * another thread. wait on the slot returns the first answer given, an error when the reply is
 * dropped unanswered, or a stopping error once close_all has run. Answers already given stay
 * readable after the close.
 */
#include "platform/headless/reply_waiters.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ReplyWaiters, AnAnswerFromAnotherThreadReachesTheWaiter) {
  ReplyWaiters waiters;
  auto pending = waiters.open();
  // The reply is moved into the thread and called there, and the jthread joins when the test ends.
  std::jthread replier([reply = std::move(pending.reply)] { reply(nlohmann::json{{"n", 1}}); });
  auto answer = waiters.wait(pending.slot);
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(answer->value(), (nlohmann::json{{"n", 1}}));
}

TEST(ReplyWaiters, OnlyTheFirstAnswerCounts) {
  ReplyWaiters waiters;
  auto pending = waiters.open();
  pending.reply(fail("Command nope not found"));
  // The second answer arrives after the first and is ignored.
  pending.reply(nlohmann::json("late"));
  auto answer = waiters.wait(pending.slot);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "Command nope not found");
}

TEST(ReplyWaiters, AReplyDroppedUnansweredEndsTheWait) {
  ReplyWaiters waiters;
  auto pending = waiters.open();
  // Assigning nullptr destroys the moved callable without calling it, and that alone must release
  // the waiter.
  std::jthread dropper([reply = std::move(pending.reply)]() mutable { reply = nullptr; });
  auto answer = waiters.wait(pending.slot);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), kNoAnswerText);
}

TEST(ReplyWaiters, ClosingEndsWaitsNowAndLaterButNotAnswered) {
  ReplyWaiters waiters;
  auto answered = waiters.open();
  answered.reply(nlohmann::json(true));
  auto waiting = waiters.open();
  Result<JsonAnswer> during = nlohmann::json();
  {
    // The block joins the waiter before during is read, and close_all may run before or after wait
    // starts, so both orders must end with kStoppingText.
    std::jthread waiter([&] { during = waiters.wait(waiting.slot); });
    waiters.close_all();
  }
  ASSERT_FALSE(during.has_value());
  EXPECT_EQ(during.error().text(), kStoppingText);

  auto later = waiters.open();
  EXPECT_EQ(waiters.wait(later.slot).error().text(), kStoppingText);
  // A slot answered before the close still gives its answer.
  EXPECT_EQ(waiters.wait(answered.slot)->value(), nlohmann::json(true));
  // Answering after the close is harmless.
  waiting.reply(nlohmann::json(1));
}

}  // namespace
}  // namespace orvane
