// Carries a page call's answer from whichever thread gives it to the HTTP
// thread that waits for it.
//
// Every wait ends: with the answer; with kNoAnswerText when every copy of the
// reply function is gone without answering (a lost call cannot hang its
// request); or with kStoppingText once close_all() was called, so that the
// server's threads can be joined while commands are still running.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/json_answer.h"
#include "base/result.h"

namespace orvane {

inline constexpr std::string_view kNoAnswerText = "The command ended without an answer.";
inline constexpr std::string_view kStoppingText = "The host is stopping.";

class ReplyWaiters {
 public:
  using Reply = std::function<void(Result<JsonAnswer>)>;

  // Where one answer lands; owned jointly by the waiter and the reply.
  class Slot;

  struct Pending {
    Reply reply;  // the first call counts; later ones are ignored
    std::shared_ptr<Slot> slot;
  };

  ReplyWaiters();
  ReplyWaiters(const ReplyWaiters&) = delete;
  ReplyWaiters& operator=(const ReplyWaiters&) = delete;

  // A new reply function and the slot to wait on.
  Pending open();

  // Blocks until the slot's answer comes or close_all() is called.
  Result<JsonAnswer> wait(const std::shared_ptr<Slot>& slot);

  // Ends every wait, now and later, with kStoppingText.
  void close_all();

 private:
  struct Board;
  class Responder;

  std::shared_ptr<Board> board_;  // shared: replies may outlive the waiters
};

}  // namespace orvane
