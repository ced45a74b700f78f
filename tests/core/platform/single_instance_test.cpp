/*
 * Tests the single-instance guard. `claim_single_instance` takes a lock file in a runtime folder
 * and returns a `PrimaryInstance` that owns a Unix socket, or null when another copy holds the
 * lock. `start_listening` passes each received `Handover` to a callback, and a true return
 * confirms it to the sender. `hand_over_to_running_copy` sends a `Handover` and waits for that
 * confirmation within `HandoverTimings`. `claim_or_hand_over` combines the two while a declining
 * copy ends. The tests also cover file modes, leftovers of a crashed copy, files or listeners of
 * another user, garbage on the socket and the message format.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/other_user.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The identifier names the files in the folder: the tests expect "<identifier>.lock" and
// "<identifier>.sock".
constexpr std::string_view kIdentifier = "com.example.guarded";

// Short timings keep the "nobody answers" cases quick; the behaviour under
// test does not depend on the exact values.
constexpr HandoverTimings kQuick{.find_running_copy_for = 300ms, .deadline = 3s};

// A private folder under /tmp: socket paths must stay short.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/orvane-si-XXXXXX";
    // `mkdtemp` replaces the X's in the pattern's own buffer, which is why the pattern lives in a
    // writable string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The overload that takes an error code keeps the destructor from throwing if removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Copying is deleted because two copies would both remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Collects what the listener hands on, for a test thread to wait for.
class Inbox {
 public:
  PrimaryInstance::HandoverCallback callback() {
    // Each hand-over is stored under the lock and waiters are notified. Returning true confirms
    // the hand-over to the sender.
    return [this](Handover handover) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(handover));
      changed_.notify_all();
      return true;
    };
  }
  std::vector<Handover> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Waits at most 10 seconds and returns a copy of everything received, which may be fewer than
    // `count`. A missing hand-over therefore fails the comparison instead of hanging the test, and
    // `wait_for(0)` returns at once.
    changed_.wait_for(lock, 10s, [&] { return received_.size() >= count; });
    return received_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Handover> received_;
};

Handover sample_handover() {
  // The arguments include a space, an empty argument and non-ASCII text, so encoding and decoding
  // must keep each one intact.
  return {.arguments = {"/usr/bin/orvane-bookings", "--flag", "with space", "", "Zoë ✓"},
          .working_folder = "/home/someone/Documents"};
}

// Connects to `socket_path`, sends `bytes` and closes; answers what came back.
std::string send_raw(const fs::path& socket_path, std::string_view bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zero-initialised, and copying at most `sizeof sun_path - 1` bytes leaves a
  // terminating NUL.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // `MSG_NOSIGNAL` turns a write to a closed peer into an error instead of SIGPIPE. Shutting the
    // write side gives the listener end-of-file, and reading then continues until the listener
    // closes. If connect fails, the answer stays empty.
    [[maybe_unused]] ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char buffer[64];
    ssize_t got = 0;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return answer;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// Where the copy that claims `folder` listens.
fs::path socket_in(const TempFolder& folder) { return folder.path() / "com.example.guarded.sock"; }

// The failure of a hand-over that the copy listening in `folder` took but
// never confirmed.
std::string not_confirmed_in(const TempFolder& folder) {
  return "The running copy on " + socket_in(folder).string() + " did not confirm the hand-over.";
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  std::unique_ptr<PrimaryInstance> claim_first() {
    // A failed claim is reported and becomes null, so the caller's own checks fail rather than the
    // helper crashing.
    auto claim = claim_single_instance(kIdentifier, folder_.path());
    EXPECT_TRUE(claim.has_value()) << claim.error().text();
    EXPECT_NE(claim->get(), nullptr);
    return claim ? std::move(*claim) : nullptr;
  }

  TempFolder folder_;
  Inbox inbox_;
};

// ---------------------------------------------------------------------------
// Who is first

TEST_F(SingleInstanceTest, FirstClaimWinsAndASecondFindsItTaken) {
  auto first = claim_first();
  auto second = claim_single_instance(kIdentifier, folder_.path());
  ASSERT_TRUE(second.has_value()) << second.error().text();
  // A copy already holding the lock is not an error: the Result holds a null pointer.
  EXPECT_EQ(*second, nullptr);
}

TEST_F(SingleInstanceTest, ReleasedClaimCanBeTakenAgain) {
  // Destroying the first claim releases the lock, so a second claim in the same folder succeeds.
  claim_first().reset();
  EXPECT_NE(claim_first(), nullptr);
}

TEST_F(SingleInstanceTest, OtherIdentifiersDoNotInterfere) {
  auto first = claim_first();
  auto other = claim_single_instance("com.example.other", folder_.path());
  ASSERT_TRUE(other.has_value()) << other.error().text();
  EXPECT_NE(*other, nullptr);
}

TEST_F(SingleInstanceTest, SimultaneousClaimsLeaveExactlyOneFirst) {
  constexpr int kContenders = 8;
  std::vector<std::unique_ptr<PrimaryInstance>> claims(kContenders);
  std::atomic<int> errors = 0;
  std::vector<std::thread> threads;
  // Eight threads race for the same lock. None may get an error, and exactly one may come back
  // non-null.
  for (int i = 0; i < kContenders; ++i) {
    threads.emplace_back([&, i] {
      auto claim = claim_single_instance(kIdentifier, folder_.path());
      if (!claim) ++errors;
      else claims[static_cast<std::size_t>(i)] = std::move(*claim);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(std::count_if(claims.begin(), claims.end(), [](auto& c) { return c != nullptr; }), 1);
}

TEST_F(SingleInstanceTest, CreatesAMissingFolderPrivately) {
  const fs::path nested = folder_.path() / "runtime";
  auto claim = claim_single_instance(kIdentifier, nested);
  ASSERT_TRUE(claim.has_value()) << claim.error().text();
  // A folder the claim creates gets 0700, and the lock file and socket get 0600.
  EXPECT_EQ(mode_of(nested), 0700u);
  EXPECT_EQ(mode_of(nested / "com.example.guarded.lock"), 0600u);
  EXPECT_EQ(mode_of((*claim)->socket_path()), 0600u);
}

// Also the folders above it that are missing, whatever the umask: one that
// takes the owner's search bit (0177) would leave them unusable, and 000
// would leave the socket open to everyone.
TEST_F(SingleInstanceTest, CreatesMissingFoldersPrivatelyUnderAnyUmask) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0177}}) {
    const fs::path above = folder_.path() / ("umask-" + std::to_string(mask));
    // The umask is restored right after the claim and before any assertion can return, so a
    // failing case does not leave the process's umask changed.
    const mode_t previous = ::umask(mask);
    auto claim = claim_single_instance(kIdentifier, above / "runtime");
    ::umask(previous);
    ASSERT_TRUE(claim.has_value()) << claim.error().text();
    EXPECT_EQ(mode_of(above), 0700u) << std::oct << mask;
    EXPECT_EQ(mode_of(above / "runtime"), 0700u) << std::oct << mask;
    EXPECT_EQ(mode_of(above / "runtime" / "com.example.guarded.lock"), 0600u) << std::oct << mask;
    EXPECT_EQ(mode_of(above / "runtime" / "com.example.guarded.sock"), 0600u) << std::oct << mask;
  }
}

TEST_F(SingleInstanceTest, ReleaseRemovesTheSocketFile) {
  auto first = claim_first();
  const fs::path socket = first->socket_path();
  ASSERT_TRUE(fs::exists(socket));
  // Destroying the `PrimaryInstance` removes its socket file along with the claim.
  first.reset();
  EXPECT_FALSE(fs::exists(socket));
}

TEST_F(SingleInstanceTest, FolderThatCannotBeUsedIsAnError) {
  const fs::path blocker = folder_.path() / "not-a-folder";
  // A regular file where the runtime folder's parent should be makes the claim fail, with an error
  // naming that path.
  std::ofstream(blocker) << "x";
  auto claim = claim_single_instance(kIdentifier, blocker / "runtime");
  ASSERT_FALSE(claim.has_value());
  EXPECT_THAT(claim.error().text(), ::testing::HasSubstr("not-a-folder"));
}

TEST_F(SingleInstanceTest, OverlongSocketPathIsAnError) {
  // A 120-character folder name alone exceeds the size of `sun_path` (108 bytes on Linux), so the
  // socket path cannot be bound.
  const fs::path deep = folder_.path() / std::string(120, 'd');
  auto claim = claim_single_instance(kIdentifier, deep);
  ASSERT_FALSE(claim.has_value());
  EXPECT_THAT(claim.error().text(), ::testing::HasSubstr("too long"));
}

// ---------------------------------------------------------------------------
// Leftovers of a crashed copy

// What a copy that died without cleaning up leaves at the socket path.
enum class Leftover { kDeadSocket, kPlainFile };

class LeftoverTest : public SingleInstanceTest,
                     public ::testing::WithParamInterface<Leftover> {
 protected:
  void leave_behind(const fs::path& socket_path) {
    // A plain file is one leftover. Otherwise a socket is bound and closed without listening, so
    // connecting to it is refused.
    if (GetParam() == Leftover::kPlainFile) {
      std::ofstream(socket_path) << "junk";
      return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket file stays, with nobody behind it
  }
};

TEST_P(LeftoverTest, NeverBlocksTheNextStart) {
  const fs::path socket_path = folder_.path() / "com.example.guarded.sock";
  // A stale lock file with content is left beside the socket leftover, and the claim must still
  // succeed over both.
  std::ofstream(folder_.path() / "com.example.guarded.lock") << "stale";
  leave_behind(socket_path);

  auto first = claim_first();
  ASSERT_NE(first, nullptr);
  first->start_listening(inbox_.callback());
  // The hand-over reaches the new listener, which shows the leftover at the socket path was
  // replaced.
  EXPECT_TRUE(hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick));
  EXPECT_EQ(inbox_.wait_for(1), std::vector<Handover>{sample_handover()});
}

INSTANTIATE_TEST_SUITE_P(Leftovers, LeftoverTest,
                         ::testing::Values(Leftover::kDeadSocket, Leftover::kPlainFile),
                         [](const auto& param_info) {
                           return param_info.param == Leftover::kDeadSocket ? "DeadSocket"
                                                                             : "PlainFile";
                         });

// ---------------------------------------------------------------------------
// The hand-over

TEST_F(SingleInstanceTest, HandOverReachesTheRunningCopy) {
  auto first = claim_first();
  first->start_listening(inbox_.callback());
  // The default timings are used here, unlike the `kQuick` cases.
  const Status sent = hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover());
  EXPECT_TRUE(sent) << sent.error().text();
  EXPECT_EQ(inbox_.wait_for(1), std::vector<Handover>{sample_handover()});
}

TEST_F(SingleInstanceTest, SeveralHandOversAreAllDelivered) {
  auto first = claim_first();
  first->start_listening(inbox_.callback());
  Handover a{.arguments = {"one"}, .working_folder = "/a"};
  Handover b{.arguments = {"two"}, .working_folder = "/b"};
  EXPECT_TRUE(hand_over_to_running_copy(kIdentifier, folder_.path(), a, kQuick));
  EXPECT_TRUE(hand_over_to_running_copy(kIdentifier, folder_.path(), b, kQuick));
  // Both hand-overs arrive, in the order they were sent.
  EXPECT_EQ(inbox_.wait_for(2), (std::vector<Handover>{a, b}));
}

TEST_F(SingleInstanceTest, WithoutARunningCopyTheHandOverFails) {
  const Status sent =
      hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick);
  ASSERT_FALSE(sent);
  // The error carries the system's reason for the failed connect, because no socket file exists.
  EXPECT_EQ(sent.error().text(), "The running copy could not be reached on " +
                                     socket_in(folder_).string() + ": No such file or directory");
}

TEST_F(SingleInstanceTest, LockHolderThatDoesNotListenIsGivenUpOn) {
  auto first = claim_first();  // bound but never answering
  const Status sent = hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(),
                                                {.find_running_copy_for = 300ms, .deadline = 500ms});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().text(), not_confirmed_in(folder_));
}

TEST_F(SingleInstanceTest, ListenerThatStartsLateIsStillFound) {
  auto first = claim_first();
  PrimaryInstance* running = first.get();
  // The listener starts 100 ms after the sender begins, which is within the time the sender keeps
  // looking for a running copy.
  std::thread late_start([&] {
    std::this_thread::sleep_for(100ms);
    running->start_listening(inbox_.callback());
  });
  const Status sent = hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover());
  late_start.join();
  EXPECT_TRUE(sent) << sent.error().text();
}

TEST_F(SingleInstanceTest, StoppedListenerNoLongerCallsBack) {
  auto first = claim_first();
  first->start_listening(inbox_.callback());
  // After `stop_listening` the socket no longer answers, and the callback is never called.
  first->stop_listening();
  EXPECT_FALSE(hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(),
                                         {.find_running_copy_for = 200ms, .deadline = 500ms}));
  EXPECT_TRUE(inbox_.wait_for(0).empty());
}

TEST_F(SingleInstanceTest, OverlongCommandLineIsRefusedBySender) {
  auto first = claim_first();
  first->start_listening(inbox_.callback());
  // A single argument already as long as `kMaxHandoverBytes`, with the magic and folder on top, is
  // too large, and the sender refuses before sending.
  Handover huge{.arguments = {std::string(kMaxHandoverBytes, 'x')}, .working_folder = "/"};
  EXPECT_FALSE(hand_over_to_running_copy(kIdentifier, folder_.path(), huge, kQuick));
}

TEST_F(SingleInstanceTest, ThrowingCallbackDeclinesAndKeepsTheListenerAlive) {
  auto first = claim_first();
  std::atomic<int> calls = 0;
  // The first call throws and the second returns true. The first hand-over fails unconfirmed, the
  // second succeeds, and two calls prove the listener survived the throw.
  first->start_listening([&](Handover) {
    if (++calls == 1) throw std::runtime_error("callback failed");
    return true;
  });
  EXPECT_FALSE(hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick));
  EXPECT_TRUE(hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick));
  // Listening stops before `calls` is read, so no callback can still be running during the check.
  first->stop_listening();
  EXPECT_EQ(calls, 2);
}

TEST_F(SingleInstanceTest, DeclinedHandOverIsNotConfirmed) {
  auto first = claim_first();
  first->start_listening([](Handover) { return false; });
  const Status sent = hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().text(), not_confirmed_in(folder_));
}

// ---------------------------------------------------------------------------
// A start while the running copy is ending

TEST_F(SingleInstanceTest, WithoutARunningCopyTheStartClaimsAtOnce) {
  std::string not_handed;
  // With nobody holding the lock, the start claims at once, and `not_handed` stays empty.
  auto claim = claim_or_hand_over(kIdentifier, folder_.path(), sample_handover(), not_handed, kQuick);
  ASSERT_TRUE(claim.has_value()) << claim.error().text();
  EXPECT_NE(claim->get(), nullptr);
  EXPECT_EQ(not_handed, "");
}

TEST_F(SingleInstanceTest, StartTakenByTheRunningCopyEndsThere) {
  auto first = claim_first();
  first->start_listening(inbox_.callback());
  std::string not_handed;
  auto claim = claim_or_hand_over(kIdentifier, folder_.path(), sample_handover(), not_handed, kQuick);
  ASSERT_TRUE(claim.has_value()) << claim.error().text();
  // A null claim with an empty `not_handed` means the running copy took the command line, so this
  // start should end.
  EXPECT_EQ(claim->get(), nullptr);
  EXPECT_EQ(not_handed, "");
  EXPECT_EQ(inbox_.wait_for(1).size(), 1u);
}

TEST_F(SingleInstanceTest, StartDeclinedByAnEndingCopyRunsOnceThatCopyIsGone) {
  auto ending = claim_first();
  // This copy declines every hand-over until it is destroyed at 300 ms. `claim_or_hand_over` keeps
  // trying and then claims the freed lock.
  ending->start_listening([](Handover) { return false; });
  std::thread end_of_copy([&] {
    std::this_thread::sleep_for(300ms);
    ending.reset();
  });
  std::string not_handed;
  auto claim = claim_or_hand_over(kIdentifier, folder_.path(), sample_handover(), not_handed, kQuick);
  end_of_copy.join();
  ASSERT_TRUE(claim.has_value()) << claim.error().text();
  EXPECT_NE(claim->get(), nullptr) << not_handed;
}

TEST_F(SingleInstanceTest, CopyThatKeepsDecliningIsGivenUpOnAtTheDeadline) {
  auto first = claim_first();
  first->start_listening([](Handover) { return false; });
  std::string not_handed;
  // A copy that keeps declining makes `claim_or_hand_over` stop at the 600 ms deadline. It returns
  // a null claim, so this start does not run, and `not_handed` holds the unconfirmed text.
  auto claim = claim_or_hand_over(kIdentifier, folder_.path(), sample_handover(), not_handed,
                                  {.find_running_copy_for = 200ms, .deadline = 600ms});
  ASSERT_TRUE(claim.has_value()) << claim.error().text();
  EXPECT_EQ(claim->get(), nullptr);
  EXPECT_EQ(not_handed, not_confirmed_in(folder_));
}

// ---------------------------------------------------------------------------
// Only a copy of the same user

struct PrivateFolderCase {
  std::string name;
  mode_t mode;
  bool other_owner;  // handed to another user (root only)
  bool usable;
};

// Makes gtest print the case's name instead of its raw bytes.
void PrintTo(const PrivateFolderCase& c, std::ostream* out) { *out << c.name; }

class RuntimeFolderTest : public SingleInstanceTest,
                          public ::testing::WithParamInterface<PrivateFolderCase> {};

// A runtime folder that others can write to (a shared one, mode 1777) would
// let another user's process hold the lock and take the hand-over.
TEST_P(RuntimeFolderTest, IsUsedOnlyWhenItIsTheUsersAlone) {
  const PrivateFolderCase& c = GetParam();
  if (c.other_owner && !testing_support::running_as_root()) {
    GTEST_SKIP() << "only root can hand a folder to another user";
  }
  const fs::path runtime = folder_.path() / "runtime";
  fs::create_directory(runtime);
  // The mode is set explicitly because `create_directory` applies the process umask.
  ASSERT_EQ(::chmod(runtime.c_str(), c.mode), 0);
  if (c.other_owner) {
    ASSERT_EQ(::chown(runtime.c_str(), testing_support::kOtherUserId, testing_support::kOtherGroupId), 0);
  }
  EXPECT_EQ(is_private_folder_of_user(runtime), c.usable);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RuntimeFolderTest,
    ::testing::Values(PrivateFolderCase{"Private", 0700, false, true},
                      PrivateFolderCase{"ReadableByOthers", 0755, false, true},
                      PrivateFolderCase{"SharedWithStickyBit", 01777, false, false},
                      PrivateFolderCase{"WritableByTheGroup", 0770, false, false},
                      PrivateFolderCase{"WritableByOthers", 0702, false, false},
                      PrivateFolderCase{"AnotherUsers", 0700, true, false}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(RuntimeFolder, AMissingOrRelativeOrFileIsNotUsed) {
  // A missing path, a relative path and a regular file are all refused.
  EXPECT_FALSE(is_private_folder_of_user("/nonexistent/orvane-runtime"));
  EXPECT_FALSE(is_private_folder_of_user("relative/runtime"));
  EXPECT_FALSE(is_private_folder_of_user("/etc/hostname"));
}

// Another user's process that holds the lock and listens on the socket (its
// files are this user's, as in a folder both can write to): the starting
// copy checks the listener's user before it sends anything, and runs
// unguarded rather than hand its command line over.
TEST_F(SingleInstanceTest, NothingIsSentToAListenerOfAnotherUser) {
  if (!testing_support::running_as_root()) GTEST_SKIP() << "only root can play another user";
  const fs::path socket_path = folder_.path() / "com.example.guarded.sock";
  const fs::path lock_path = folder_.path() / "com.example.guarded.lock";
  // The child binds the socket and takes an exclusive `flock` as this user, then switches user
  // before `listen`. It reports each stage as a line for the parent to read.
  testing_support::ChildProcess other([&](const testing_support::ChildProcess::Send& send) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
    // The listener's user is taken when it listens: bound as this user,
    // listening as the other one.
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::flock(lock, LOCK_EX) != 0 || !testing_support::become_other_user() ||
        ::listen(listener, 1) != 0) {
      send("not listening");
      return;
    }
    send("listening");
    pollfd waiting{.fd = listener, .events = POLLIN, .revents = 0};
    // Waits up to 5 seconds for a connection, then counts the bytes read until end-of-file or 5
    // seconds of silence.
    if (::poll(&waiting, 1, 5000) != 1) return send("nobody connected");
    const int connection = ::accept(listener, nullptr, nullptr);
    std::size_t received = 0;
    char buffer[256];
    for (pollfd reading{.fd = connection, .events = POLLIN, .revents = 0};
         ::poll(&reading, 1, 5000) == 1;) {
      const ssize_t got = ::read(connection, buffer, sizeof buffer);
      if (got <= 0) break;
      received += static_cast<std::size_t>(got);
    }
    send("received " + std::to_string(received) + " bytes");
  });
  ASSERT_EQ(other.next_line(), "listening");

  std::string not_handed;
  auto claim = claim_or_hand_over(kIdentifier, folder_.path(), sample_handover(), not_handed, kQuick);

  // The starter connected but sent nothing, and the claim fails with `kOtherUsersCopy` and a text
  // naming the socket.
  EXPECT_EQ(other.next_line(), "received 0 bytes");
  ASSERT_FALSE(claim.has_value());
  EXPECT_EQ(claim.error().kind(), ErrorKind::kOtherUsersCopy);
  EXPECT_EQ(claim.error().text(), "The copy listening on " + socket_path.string() + " runs as another user.");
}

// The lock file and the socket must be this user's own: one of another
// user's ends the claim, or the hand-over before anything is sent.
TEST_F(SingleInstanceTest, ALockFileOfAnotherUserIsNotClaimed) {
  if (!testing_support::running_as_root()) GTEST_SKIP() << "only root can hand a file to another user";
  const fs::path lock_path = folder_.path() / "com.example.guarded.lock";
  // An empty lock file is created and then handed to the other user.
  std::ofstream(lock_path) << "";
  ASSERT_EQ(::chown(lock_path.c_str(), testing_support::kOtherUserId, testing_support::kOtherGroupId), 0);

  auto claim = claim_single_instance(kIdentifier, folder_.path());

  ASSERT_FALSE(claim.has_value());
  EXPECT_EQ(claim.error().kind(), ErrorKind::kOtherUsersCopy);
  EXPECT_EQ(claim.error().text(), "The lock file " + lock_path.string() + " is not this user's own.");
}

TEST_F(SingleInstanceTest, NothingIsSentThroughASocketFileOfAnotherUser) {
  if (!testing_support::running_as_root()) GTEST_SKIP() << "only root can hand a file to another user";
  auto first = claim_first();
  first->start_listening(inbox_.callback());
  // `lchown` changes the owner of the socket file itself without following a link.
  ASSERT_EQ(::lchown(first->socket_path().c_str(), testing_support::kOtherUserId,
                     testing_support::kOtherGroupId), 0);

  const Status sent = hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick);

  // The hand-over is refused with `kOtherUsersCopy` because the socket file is another user's.
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().kind(), ErrorKind::kOtherUsersCopy);
  first.reset();  // stops the listener: whatever it took is in the inbox
  EXPECT_TRUE(inbox_.wait_for(0).empty());
}

// ---------------------------------------------------------------------------
// Garbage on the socket

struct GarbageCase {
  std::string name;
  std::string bytes;
};

std::vector<GarbageCase> garbage_cases() {
  using namespace std::string_literals;
  // Each case breaks the format differently: no bytes, another magic, missing folder or
  // terminator, the magic without its NUL, a body past `kMaxHandoverBytes`, and raw bytes.
  return {
      {"Empty", ""},
      {"PlainText", "hello there\n"},
      {"ForeignMagic", "orvane-handover/2\0/\0x\0"s},
      {"MagicWithoutFolder", "orvane-handover/1\0"s},
      {"MissingTerminator", "orvane-handover/1\0/home\0arg"s},
      {"MagicPrefixOnly", "orvane-handover/1"},
      {"Oversized", "orvane-handover/1\0/\0"s + std::string(kMaxHandoverBytes, 'a') + "\0"s},
      {"BinaryNoise", std::string("\xff\xfe\x00\x01\x80", 5)},
  };
}

class GarbageTest : public SingleInstanceTest,
                    public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(GarbageTest, IsIgnoredAndTheListenerKeepsServing) {
  auto first = claim_first();
  first->start_listening(inbox_.callback());
  // Garbage gets no reply, since an empty answer means no confirmation was sent. The following
  // real hand-over proves the listener kept serving.
  EXPECT_EQ(send_raw(first->socket_path(), GetParam().bytes), "");
  EXPECT_TRUE(hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick));
  EXPECT_EQ(inbox_.wait_for(1), std::vector<Handover>{sample_handover()});
}

INSTANTIATE_TEST_SUITE_P(Garbage, GarbageTest, ::testing::ValuesIn(garbage_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(SingleInstanceTest, StalledSenderTimesOutWithoutBlockingOthers) {
  auto first = claim_first();
  // The second argument limits how long the listener waits on one connection, here 200 ms.
  first->start_listening(inbox_.callback(), 200ms);
  // Connects, sends half a message and never closes its side.
  const int stalled = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, first->socket_path().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(stalled, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // 17 is the magic's length without its NUL, so the message is never complete and the socket
  // stays open.
  ASSERT_GT(::send(stalled, "orvane-handover/1", 17, MSG_NOSIGNAL), 0);

  // The real hand-over must still be confirmed within the 3 second deadline of `kQuick` while the
  // stalled connection is open.
  EXPECT_TRUE(hand_over_to_running_copy(kIdentifier, folder_.path(), sample_handover(), kQuick));
  EXPECT_EQ(inbox_.wait_for(1), std::vector<Handover>{sample_handover()});
  ::close(stalled);
}

// ---------------------------------------------------------------------------
// The message format

TEST(HandoverMessageTest, RoundTripsEveryArgument) {
  const std::vector<Handover> cases = {
      sample_handover(),
      {.arguments = {}, .working_folder = "/"},
      {.arguments = {"", ""}, .working_folder = ""},
      {.arguments = {"\xff\xfe not utf-8"}, .working_folder = "/tmp/\xc3("},
  };
  for (const Handover& handover : cases) {
    EXPECT_EQ(decode_handover(encode_handover(handover)), handover);
  }
}

TEST(HandoverMessageTest, StartsWithTheMagicAndEndsWithNul) {
  using namespace std::string_literals;
  // The format is the magic, then the working folder, then each argument, every field followed by
  // a NUL.
  EXPECT_EQ(encode_handover({.arguments = {"a", "b"}, .working_folder = "/w"}),
            "orvane-handover/1\0/w\0a\0b\0"s);
}

}  // namespace
}  // namespace orvane
