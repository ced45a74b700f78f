// The owner session's state: who is signed in, which business folder is
// open, and the sign-in throttle. auth/owner_session.h holds the operations
// on it; the application keeps one behind its session lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane {

// The picture of the last Google sign-in and the normalised e-mail it
// belongs to.
struct ProfilePicture {
  std::string email;
  std::string picture;
};

// Who is signed in and which business folder is open; guarded by the session
// lock and never stored. The throttle lives here, so one counter serves the
// whole process whatever e-mail is typed; it is read against the app's
// monotonic clock.
struct OwnerSession {
  std::filesystem::path workspace_dir;  // the open workspace folder
  std::filesystem::path root_dir;       // the data folder; never changes
  std::optional<std::string> signed_in_email;  // as stored in the account; none: signed out
  std::optional<ProfilePicture> profile_picture;
  std::optional<std::chrono::steady_clock::time_point> locked_until;  // end of a lock-out
  bool signed_in_with_google = false;
  std::uint8_t failed_attempts = 0;  // since the last reset of the throttle
  // The normalised e-mail that the last Google sign-in verified and found
  // without a workspace: the only one whose workspace setup may follow.
  std::optional<std::string> google_setup_email;
};

// Signed out, with the data folder open, no lock-out: how every start leaves
// the session.
inline OwnerSession signed_out_session(const std::filesystem::path& data_dir) {
  OwnerSession session;
  session.workspace_dir = data_dir;
  session.root_dir = data_dir;
  return session;
}

}  // namespace orvane
