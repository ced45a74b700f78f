// The application updater: asks the update endpoint for a newer release,
// downloads its package with progress and verifies the package's minisign
// signature, and installs it by replacing the running executable.
//
// Promises:
// - Every request is https with the peer verified (portal/verified_https.h);
//   the endpoint and the key come from the program's configuration, the
//   connection mapping and CA file only from the in-process seams.
// - A package is handed back, and written, only after its signature held
//   against the trusted key, its trusted comment named the version offered
//   and this processor, and it is a program for this processor
//   (updater/package_processor.h); install checks all again before it
//   writes.
// - A check or download ends soon (about a second) after its stop token is
//   asked to stop, as when the program closes; what came in is dropped.
// - Install writes a temporary file beside the target, starts it for the
//   self-check (updater/self_check.h) and only then renames it into place:
//   the target is the old file or the whole new one, never a mix, and a
//   failed install, or a signed package that cannot start here, leaves it as
//   it was and nothing beside it. The check does not guard against a process
//   of the same user, which can change the staged file before the rename
//   (updater/executable_swap.h).
// Each call blocks its thread for the network; callers keep locks out of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/app_config.h"
#include "portal/network_seams.h"
#include "updater/minisign.h"
#include "updater/update_release.h"

namespace orvane {

// Bounds the check request, and connecting and every stall of the package
// request.
inline constexpr std::chrono::milliseconds kUpdaterRequestTimeout{20'000};
// Bounds the whole package transfer, which may be long on a slow line.
inline constexpr std::chrono::minutes kPackageTransferLimit{30};
inline constexpr std::size_t kMaxReleaseReplyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxPackageBytes = 512u * 1024u * 1024u;

inline constexpr const char* kUnreachableUpdateServerPrefix = "Could not reach the update server: ";
inline constexpr const char* kUpdateServerStatusPrefix = "The update server answered with status: ";
inline constexpr const char* kDownloadStatusPrefix = "Download request failed with status: ";
inline constexpr const char* kDownloadBrokenPrefix = "The update package could not be downloaded: ";
inline constexpr const char* kPackageTooLargeText = "The update package is too large.";
inline constexpr const char* kStoppedForClosingText =
    "The transfer was stopped because the program is closing.";

// Called once per received piece of the package: its length and the total
// announced by the server (nothing when it announced none).
using DownloadProgress =
    std::function<void(std::size_t piece_bytes, std::optional<std::uint64_t> total_bytes)>;

using PackageBytes = std::vector<std::uint8_t>;

class Updater {
 public:
  // An updater for `settings` (endpoint and base64 public key). `network`
  // maps connections and trusts a test CA; its time limit is the request
  // time-out. Fails when the key or the endpoint is not usable.
  static Result<Updater> prepare(const UpdaterSettings& settings, const NetworkSeams& network);

  // The newer release, nothing when there is none, or why the check failed.
  // A stop requested through `stop` ends it with kStoppedForClosingText; the
  // empty token never stops.
  Result<std::optional<UpdateRelease>> check(std::stop_token stop = {}) const;

  // The verified package bytes, or why the download failed. A stop requested
  // through `stop` ends it with kStoppedForClosingText.
  Result<PackageBytes> download(const UpdateRelease& release, const DownloadProgress& progress,
                                std::stop_token stop = {}) const;

  // Verifies `package` against the release's signature again, starts it for
  // the self-check and replaces the file `target` with it (keeping the
  // file's permissions).
  Status install(const UpdateRelease& release, std::span<const std::uint8_t> package,
                 const std::filesystem::path& target) const;

  // The check address: the endpoint with its placeholders filled in.
  const std::string& check_address() const { return check_address_; }

 private:
  Updater(std::string check_address, MinisignPublicKey key, NetworkSeams network)
      : check_address_(std::move(check_address)), key_(key), network_(std::move(network)) {}

  Status verify(const UpdateRelease& release, std::span<const std::uint8_t> package) const;

  std::string check_address_;
  MinisignPublicKey key_;
  NetworkSeams network_;
};

// "404 Not Found": the status code and, where it is a common one, its
// standard reason phrase.
std::string status_with_reason(long status);

// The endpoint with {{target}}, {{arch}} and {{current_version}} replaced.
std::string fill_endpoint(std::string_view endpoint, std::string_view target,
                          std::string_view arch, std::string_view version);

}  // namespace orvane
