/*
 * Hands one answer from a reply function to a waiting thread. open makes a Slot and a Responder
 * that every copy of the returned Reply shares. Answering stores the result in the slot under the
 * board's mutex and wakes all waiters. wait sleeps on the same condition variable until its slot
 * is filled or the board is closed.
 */
#include "platform/headless/reply_waiters.h"

#include <string>
#include <utility>

namespace orvane {

struct ReplyWaiters::Board {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
};

class ReplyWaiters::Slot {
 public:
  std::optional<Result<JsonAnswer>> answer;  // guarded by the board's mutex
};

// Held only by the copies of one reply function: it answers when called, and
// answers kNoAnswerText when the last copy goes without having been called.
class ReplyWaiters::Responder {
 public:
  Responder(std::shared_ptr<Board> board, std::shared_ptr<Slot> slot)
      : board_(std::move(board)), slot_(std::move(slot)) {}
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  // The destructor runs when the last Reply copy goes; if an answer was already stored, this does
  // nothing.
  ~Responder() { answer(fail(std::string(kNoAnswerText))); }

  void answer(Result<JsonAnswer> result) {
    {
      std::lock_guard lock(board_->mutex);
      // Only the first answer is kept.
      if (slot_->answer) return;
      slot_->answer = std::move(result);
    }
    board_->changed.notify_all();
  }

 private:
  std::shared_ptr<Board> board_;
  std::shared_ptr<Slot> slot_;
};

ReplyWaiters::ReplyWaiters() : board_(std::make_shared<Board>()) {}

ReplyWaiters::Pending ReplyWaiters::open() {
  auto slot = std::make_shared<Slot>();
  auto responder = std::make_shared<Responder>(board_, slot);
  Reply reply = [responder](Result<JsonAnswer> result) {
    responder->answer(std::move(result));
  };
  return Pending{std::move(reply), std::move(slot)};
}

Result<JsonAnswer> ReplyWaiters::wait(const std::shared_ptr<Slot>& slot) {
  std::unique_lock lock(board_->mutex);
  board_->changed.wait(lock, [&] { return slot->answer.has_value() || board_->closed; });
  // An answer already stored wins over close_all, even if both happened before the waiter woke.
  if (slot->answer) return std::move(*slot->answer);
  return fail(std::string(kStoppingText));
}

void ReplyWaiters::close_all() {
  {
    std::lock_guard lock(board_->mutex);
    board_->closed = true;
  }
  board_->changed.notify_all();
}

}  // namespace orvane
