// One running copy of the program per user.
//
// The first copy takes an exclusive flock() on "<identifier>.lock" in a
// private folder and listens on the Unix socket "<identifier>.sock" beside
// it. A later copy finds the lock taken, sends its command-line arguments and
// working folder over the socket, and ends. The kernel drops the lock when a
// copy dies, so a socket file left by a crashed copy never blocks the next
// start: the next lock holder simply replaces it. Because the lock, not the
// socket, decides, two copies started at once leave exactly one first copy.
//
// Wire format of one hand-over (the sender closes its side when done):
//   "orvane-handover/1" NUL <working folder> NUL (<argument> NUL)*
// The first copy answers "OK" to a complete hand-over that it took on; an
// ending copy declines by closing without an answer. Anything else on the
// socket (a foreign magic, a missing terminator, more than
// kMaxHandoverBytes, a sender slower than its time-out, a peer of another
// user) is dropped without an answer.
//
// Only a copy of the same user is ever talked to: the lock file and the
// socket must belong to this user, and a later copy sends nothing until the
// kernel has told it that the listening peer runs as this user (SO_PEERCRED).
// Otherwise the claim or the hand-over fails with ErrorKind::kOtherUsersCopy.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane {

// What a second start hands to the running copy.
struct Handover {
  std::vector<std::string> arguments;  // the whole command line, program first
  std::filesystem::path working_folder;

  friend bool operator==(const Handover&, const Handover&) = default;
};

inline constexpr std::size_t kMaxHandoverBytes = 64 * 1024;

// How long a second copy looks for the running one, and how long the whole
// hand-over may take.
struct HandoverTimings {
  std::chrono::milliseconds find_running_copy_for{1000};
  std::chrono::milliseconds deadline{10000};
};

// The message bytes for `handover`. Arguments cannot hold NUL (they come from
// a C command line), so NUL separates them.
std::string encode_handover(const Handover& handover);

// The hand-over in `message`; nothing when it is not a well-formed one.
std::optional<Handover> decode_handover(std::string_view message);

// Whether `folder` may hold the single-instance files as it is: an absolute
// path to an existing folder (a link to one followed) that belongs to this
// user and that neither the group nor others can write to.
bool is_private_folder_of_user(const std::filesystem::path& folder);

// The first copy's claim: the held lock and the listening socket. Destroying
// it stops listening, removes the socket file and releases the lock, in that
// order, so that a later copy never finds a lock holder without a socket
// that it could have reached.
class PrimaryInstance {
 public:
  // Answers whether this copy took the start on; only then is the sender
  // answered, so that a start is never lost to a copy that is ending.
  using HandoverCallback = std::function<bool(Handover)>;

  ~PrimaryInstance();

  PrimaryInstance(const PrimaryInstance&) = delete;
  PrimaryInstance& operator=(const PrimaryInstance&) = delete;

  // Starts answering later copies on a thread of its own. `on_handover` is
  // called on that thread, once per complete hand-over, before the sender is
  // answered; it should only queue work (for example onto the main thread)
  // and wait briefly for it. A callback that throws declines. Connections are
  // served one at a time, each for at most `connection_timeout`. Calling it
  // again has no effect.
  void start_listening(HandoverCallback on_handover,
                       std::chrono::milliseconds connection_timeout = std::chrono::seconds(2));

  // Stops the listener thread and waits for it; no callback runs afterwards.
  void stop_listening();

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  friend Result<std::unique_ptr<PrimaryInstance>> claim_single_instance(
      std::string_view identifier, const std::filesystem::path& folder);
  struct Listener;

  PrimaryInstance(int lock_fd, int socket_fd, std::filesystem::path socket_path);

  int lock_fd_;
  int socket_fd_;
  std::filesystem::path socket_path_;
  std::unique_ptr<Listener> listener_;
};

// Claims the first-copy role for `identifier` in `folder` (created with mode
// 0700 when missing; the lock and socket files are 0600). Answers the claim,
// nullptr when another copy holds it, or an error text when the folder,
// lock or socket cannot be set up or the lock file is another user's.
Result<std::unique_ptr<PrimaryInstance>> claim_single_instance(std::string_view identifier,
                                                               const std::filesystem::path& folder);

// Sends `handover` to the copy that holds the claim for `identifier` in
// `folder`: looks for its socket for `timings.find_running_copy_for`, then
// waits for its answer until `timings.deadline` (counted from the call).
// Answers an error text when the running copy cannot be reached or does not
// confirm, and sends nothing when its socket or the listening process is
// another user's (ErrorKind::kOtherUsersCopy).
Status hand_over_to_running_copy(std::string_view identifier, const std::filesystem::path& folder,
                                 const Handover& handover, HandoverTimings timings = {});

// What a start does: claim the first-copy role, or else hand `handover` to
// the running copy. When that copy declines or cannot be reached (it is
// ending), the claim is tried again until `timings.deadline`, so a start
// during another copy's end still runs. Answers the claim; nullptr when the
// start was handed over or the deadline passed (`not_handed` then says
// why); an error text when the claim cannot be set up at all or the lock
// is held by another user's copy, whom nothing is handed to.
Result<std::unique_ptr<PrimaryInstance>> claim_or_hand_over(std::string_view identifier,
                                                            const std::filesystem::path& folder,
                                                            const Handover& handover,
                                                            std::string& not_handed,
                                                            HandoverTimings timings = {});

}  // namespace orvane
