/*
 * Implements the per-user single-instance claim with a flock()ed lock file and a Unix stream
 * socket beside it. claim_single_instance() creates the private folder, takes the lock and only
 * then replaces and binds the socket. hand_over_to_running_copy() connects, checks that the
 * socket's owner and the peer are this user, sends the NUL-separated message, half-closes and
 * waits for "OK". claim_or_hand_over() alternates the two until one succeeds or its deadline
 * passes. PrimaryInstance owns the lock and socket descriptors and runs one listener thread,
 * stopped through an eventfd, that serves accepted connections one at a time.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "files/path_descriptor.h"
#include "files/private_folders.h"
#include "files/unique_fd.h"

namespace orvane {
namespace {

using SteadyClock = std::chrono::steady_clock;

// decode_handover() checks this prefix, and a message without it is dropped.
constexpr std::string_view kHandoverMagic = "orvane-handover/1";
// Its size is also the sender's read limit, so a longer answer counts as no confirmation.
constexpr std::string_view kAcknowledgement = "OK";
// Used both between connect attempts and between whole claim-or-hand-over rounds.
constexpr auto kConnectRetryPause = std::chrono::milliseconds(50);

std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Clamps at 0 once the deadline has passed, so poll() then only checks readiness without blocking.
int remaining_ms(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, SteadyClock::time_point deadline) {
  // After EINTR, poll runs again with the time still left; a time-out or any other error answers
  // false.
  for (;;) {
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    const int ready = ::poll(&entry, 1, remaining_ms(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Reads until the peer closes its side. Nothing when the peer sends more than
// `limit` bytes or is not done by the deadline.
std::optional<std::string> read_until_eof(int fd, std::size_t limit, SteadyClock::time_point deadline) {
  std::string data;
  char buffer[4096];
  for (;;) {
    if (!wait_ready(fd, POLLIN, deadline)) return std::nullopt;
    // MSG_DONTWAIT keeps recv from blocking even on the sender's blocking socket; all waiting
    // happens in wait_ready() against the one deadline.
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // Zero bytes means the peer shut down or closed its side, the only way a message ends; an
    // empty result is a valid answer.
    if (got == 0) return data;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return std::nullopt;
    }
    data.append(buffer, static_cast<std::size_t>(got));
    // Checked after appending, so exactly `limit` bytes pass: with limit 2, "OK" is accepted and
    // "OKX" fails.
    if (data.size() > limit) return std::nullopt;
  }
}

bool send_all(int fd, std::string_view data, SteadyClock::time_point deadline) {
  while (!data.empty()) {
    if (!wait_ready(fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would end
    // the process.
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    // After a partial send, the unsent rest goes out in the next round.
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // sun_path must also hold the terminating NUL, so the path has to be strictly shorter than the
  // array.
  if (text.size() >= sizeof address.sun_path) {
    return fail("The single-instance socket path is too long: " + text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Creates the folder and the missing ones above it (mode 0700 whatever the
// umask) when it is missing; an existing folder is used as it is.
Status ensure_folder(const std::filesystem::path& folder) {
  if (Status made = make_private_folders(folder); !made) {
    return fail("Unable to create the folder " + folder.string() + ": " + made.error().text());
  }
  return {};
}

std::unexpected<Error> other_users(const std::string& text) {
  return fail(text, ErrorKind::kOtherUsersCopy);
}

// An exclusively locked lock file of this user's, or an invalid descriptor
// when another open file description holds the lock.
Result<UniqueFd> lock_file(const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a symbolic link at the lock path; a missing file is created with mode 0600.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return fail(errno_text("Unable to open " + path.string()));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(errno_text("Unable to look at " + path.string()));
  // The check runs on the opened descriptor, so it covers the file actually opened: a regular file
  // owned by the effective user.
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return other_users("The lock file " + path.string() + " is not this user's own.");
  }
  // The lock is non-blocking. EWOULDBLOCK means another copy holds it and answers an invalid
  // descriptor rather than an error; EINTR tries again.
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return UniqueFd();
    if (errno != EINTR) return fail(errno_text("Unable to lock " + path.string()));
  }
  return fd;
}

// Gives the socket file bound at `path` mode 0600 before anyone can connect
// (listen comes after). A socket descriptor's fchmod leaves the file as it
// is, so the file is held as a path only, checked to be a socket of this
// user's, and changed through that hold rather than through its name.
Status make_socket_file_private(const std::filesystem::path& path) {
  const UniqueFd file = open_path_only(AT_FDCWD, path.c_str());
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0) {
    return fail(errno_text("Unable to look at " + path.string()));
  }
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
    return fail("The single-instance socket " + path.string() + " is not a socket of this user's.");
  }
  if (!change_mode_through(file.get(), 0600)) {
    return fail(errno_text("Unable to set the mode of " + path.string()));
  }
  return {};
}

Result<UniqueFd> listen_on(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  // We hold the lock, so a socket file here is a dead copy's leftover.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return fail(errno_text("Unable to remove the old socket " + path.string()));
  }
  // SOCK_NONBLOCK lets the listener's accept4 return at once if a client left between poll and
  // accept.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return fail(errno_text("Unable to create the socket for " + path.string()));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return fail(errno_text("Unable to bind " + path.string()));
  }
  if (Status made_private = make_socket_file_private(path); !made_private) {
    return fail(made_private.error());
  }
  // Up to 8 pending connections wait in the backlog while the listener serves one at a time.
  if (::listen(fd.get(), 8) != 0) return fail(errno_text("Unable to listen on " + path.string()));
  return fd;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // SO_PEERCRED gives the peer's credentials from connection time; a failed query counts as
  // another user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::geteuid();
}

// Before anything is sent on `fd`, connected to `path`: the socket file and
// the process listening on it must both be this user's.
Status check_running_copy(const std::filesystem::path& path, int fd) {
  struct stat info {};
  // A failed lstat is not an error here; only a file found with another owner fails, and the peer
  // check still follows.
  if (::lstat(path.c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
    return other_users("The single-instance socket " + path.string() + " is not this user's own.");
  }
  if (!peer_is_same_user(fd)) {
    return other_users("The copy listening on " + path.string() + " runs as another user.");
  }
  return {};
}

// Reads one hand-over from an accepted connection, offers it to
// `on_handover` and confirms it when taken.
void serve_handover(int fd, std::chrono::milliseconds timeout,
                    const PrimaryInstance::HandoverCallback& on_handover) {
  // A connection from another user is closed without anything being read.
  if (!peer_is_same_user(fd)) return;
  const auto deadline = SteadyClock::now() + timeout;
  std::optional<std::string> message = read_until_eof(fd, kMaxHandoverBytes, deadline);
  if (!message) return;
  std::optional<Handover> handover = decode_handover(*message);
  if (!handover) return;
  bool taken = false;
  try {
    // The answer goes out only when the callback returns true, so a declining or throwing callback
    // leaves the sender without "OK".
    taken = on_handover(std::move(*handover));
  } catch (...) {
    // A failed callback must not end the listener: the next start still
    // deserves an answer.
  }
  // A fresh deadline for the reply, so a slow sender does not use up the time to answer; a failed
  // send is ignored, and the sender then sees no confirmation.
  if (taken) send_all(fd, kAcknowledgement, SteadyClock::now() + timeout);
}

// A connection to the socket at `path`, retried while nobody listens yet
// (the running copy may hold the lock but not have bound its socket).
Result<UniqueFd> connect_until(const std::filesystem::path& path, SteadyClock::time_point give_up) {
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  for (;;) {
    // Each attempt uses a new socket rather than reusing one whose connect failed.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return fail(errno_text("Unable to create a socket to reach " + path.string()));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      return fd;
    }
    // Stops before a pause that would go past give_up: with 1000 ms and 50 ms pauses, that is
    // about 20 attempts.
    if (SteadyClock::now() + kConnectRetryPause > give_up) {
      return fail(errno_text("The running copy could not be reached on " + path.string()));
    }
    std::this_thread::sleep_for(kConnectRetryPause);
  }
}

std::filesystem::path file_in(const std::filesystem::path& folder, std::string_view identifier,
                              std::string_view suffix) {
  return folder / (std::string(identifier) + std::string(suffix));
}

}  // namespace

// stat follows links, so a link to a suitable folder passes; a folder the group or others can
// write to fails even when this user owns it.
bool is_private_folder_of_user(const std::filesystem::path& folder) {
  struct stat info {};
  return folder.is_absolute() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A working folder /w and arguments a, b give the magic, NUL, "/w", NUL, "a", NUL, "b", NUL.
std::string encode_handover(const Handover& handover) {
  std::string message(kHandoverMagic);
  message.push_back('\0');
  message += handover.working_folder.native();
  message.push_back('\0');
  for (const std::string& argument : handover.arguments) {
    message += argument;
    message.push_back('\0');
  }
  return message;
}

// Requiring a trailing NUL means every find below succeeds, so no field runs on unterminated to
// the end.
std::optional<Handover> decode_handover(std::string_view message) {
  if (!message.starts_with(kHandoverMagic) || message.size() <= kHandoverMagic.size() ||
      message[kHandoverMagic.size()] != '\0' || !message.ends_with('\0')) {
    return std::nullopt;
  }
  message.remove_prefix(kHandoverMagic.size() + 1);
  std::vector<std::string> fields;
  while (!message.empty()) {
    const std::size_t end = message.find('\0');
    fields.emplace_back(message.substr(0, end));
    message.remove_prefix(end + 1);
  }
  // Rejects the magic plus NUL with nothing after it, which passes the checks above but carries no
  // working folder.
  if (fields.empty()) return std::nullopt;
  Handover handover;
  handover.working_folder = std::move(fields.front());
  handover.arguments.assign(std::make_move_iterator(fields.begin() + 1),
                            std::make_move_iterator(fields.end()));
  return handover;
}

// The listener thread and the event that tells it to stop.
struct PrimaryInstance::Listener {
  UniqueFd stop_event;
  std::thread thread;
};

// Takes ownership of the raw lock and socket descriptors that claim_single_instance() released.
PrimaryInstance::PrimaryInstance(int lock_fd, int socket_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), socket_fd_(socket_fd), socket_path_(std::move(socket_path)) {}

PrimaryInstance::~PrimaryInstance() {
  stop_listening();
  ::close(socket_fd_);
  ::unlink(socket_path_.c_str());
  ::close(lock_fd_);
}

void PrimaryInstance::start_listening(HandoverCallback on_handover,
                                      std::chrono::milliseconds connection_timeout) {
  // A second call returns without replacing the callback or the timeout.
  if (listener_) return;
  UniqueFd stop_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // If no eventfd can be made, no listener is started.
  if (!stop_event.valid()) return;
  // The lambda captures the raw descriptor numbers; both stay open until stop_listening() has
  // joined the thread.
  const int listen_fd = socket_fd_;
  const int stop_fd = stop_event.get();
  listener_ = std::make_unique<Listener>();
  listener_->stop_event = std::move(stop_event);
  listener_->thread = std::thread([listen_fd, stop_fd, on_handover = std::move(on_handover),
                                   connection_timeout] {
    for (;;) {
      pollfd entries[2] = {{.fd = listen_fd, .events = POLLIN, .revents = 0},
                           {.fd = stop_fd, .events = POLLIN, .revents = 0}};
      // After EINTR, both revents keep their initial 0, so the loop polls again; any other poll
      // error ends the thread.
      if (::poll(entries, 2, -1) < 0 && errno != EINTR) return;
      // The stop event wins over a pending connection, and since it is never read it stays
      // readable.
      if (entries[1].revents != 0) return;
      if (entries[0].revents == 0) continue;
      UniqueFd connection(::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      // A failed accept, such as EAGAIN when the client has already left, only returns to the
      // poll.
      if (!connection.valid()) continue;
      serve_handover(connection.get(), connection_timeout, on_handover);
    }
  });
}

void PrimaryInstance::stop_listening() {
  if (!listener_) return;
  const std::uint64_t one = 1;
  // The write makes the eventfd readable so the thread's poll returns; joining comes before the
  // Listener and its eventfd are destroyed.
  [[maybe_unused]] const ssize_t written = ::write(listener_->stop_event.get(), &one, sizeof one);
  listener_->thread.join();
  listener_.reset();
}

Result<std::unique_ptr<PrimaryInstance>> claim_single_instance(std::string_view identifier,
                                                               const std::filesystem::path& folder) {
  if (Status made = ensure_folder(folder); !made) return fail(made.error());
  Result<UniqueFd> lock = lock_file(file_in(folder, identifier, ".lock"));
  if (!lock) return fail(lock.error());
  // A lock held by another copy answers nullptr rather than an error.
  if (!lock->valid()) return nullptr;
  const std::filesystem::path socket_path = file_in(folder, identifier, ".sock");
  // The socket is set up only once the lock is held, which is why listen_on() may remove an
  // existing socket file.
  Result<UniqueFd> socket = listen_on(socket_path);
  if (!socket) return fail(socket.error());
  // release() hands both descriptors over; on any earlier failure, the UniqueFd closes the lock
  // descriptor and the lock is released.
  return std::unique_ptr<PrimaryInstance>(
      new PrimaryInstance(lock->release(), socket->release(), socket_path));
}

Status hand_over_to_running_copy(std::string_view identifier, const std::filesystem::path& folder,
                                 const Handover& handover, HandoverTimings timings) {
  const auto started = SteadyClock::now();
  const auto deadline = started + timings.deadline;
  const std::filesystem::path socket_path = file_in(folder, identifier, ".sock");
  // Connecting is bounded by find_running_copy_for, and sending and the answer by deadline, both
  // counted from `started`.
  Result<UniqueFd> connection = connect_until(socket_path, started + timings.find_running_copy_for);
  if (!connection) return fail(connection.error());
  if (Status checked = check_running_copy(socket_path, connection->get()); !checked) {
    return fail(checked.error());
  }
  const std::string message = encode_handover(handover);
  // The listener would drop a longer message unread, so it is refused before anything is sent.
  if (message.size() > kMaxHandoverBytes) return fail("The command line is too long to hand over.");
  if (!send_all(connection->get(), message, deadline)) {
    return fail("The hand-over could not be sent to " + socket_path.string() + ".");
  }
  ::shutdown(connection->get(), SHUT_WR);
  std::optional<std::string> answer =
      read_until_eof(connection->get(), kAcknowledgement.size(), deadline);
  // No answer, an empty answer from a declining copy and anything other than "OK" all count as no
  // confirmation.
  if (answer != kAcknowledgement) {
    return fail("The running copy on " + socket_path.string() + " did not confirm the hand-over.");
  }
  return {};
}

Result<std::unique_ptr<PrimaryInstance>> claim_or_hand_over(std::string_view identifier,
                                                            const std::filesystem::path& folder,
                                                            const Handover& handover,
                                                            std::string& not_handed,
                                                            HandoverTimings timings) {
  const auto give_up = SteadyClock::now() + timings.deadline;
  for (;;) {
    Result<std::unique_ptr<PrimaryInstance>> claim = claim_single_instance(identifier, folder);
    // An error or a real claim is returned as it is; only nullptr, a busy lock, goes on to a
    // hand-over.
    if (!claim || *claim != nullptr) return claim;
    Status handed = hand_over_to_running_copy(identifier, folder, handover, timings);
    if (handed) return nullptr;
    // Another user's copy ends the loop; any other failure tries the claim again, since the holder
    // may be ending and about to release the lock.
    if (handed.error().kind() == ErrorKind::kOtherUsersCopy) return fail(handed.error());
    // When the next pause would pass give_up, the answer is nullptr with the last failure's text
    // in not_handed, not an error.
    if (SteadyClock::now() + kConnectRetryPause > give_up) {
      not_handed = handed.error().text();
      return nullptr;
    }
    std::this_thread::sleep_for(kConnectRetryPause);
  }
}

}  // namespace orvane
