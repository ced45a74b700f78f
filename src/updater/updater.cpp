/*
 * Finds, downloads and installs update packages over https, stoppable through a std::stop_token.
 * prepare fills the endpoint's placeholders once and parses the public key. check fetches and
 * reads the release description. download fetches the package and verifies it before returning it.
 * install verifies the package again and then replaces the executable. verify checks the minisign
 * signature first; only then does it trust the comment's version and processor, and last it checks
 * the package's ELF header. Each transfer gets a handle whose progress callback ends it once a
 * stop is requested.
 */
#include "updater/updater.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <stop_token>
#include <utility>

#include "config/product_version.h"
#include "portal/https_transfer.h"
#include "portal/portal_endpoints.h"
#include "portal/verified_https.h"
#include "text/base64.h"
#include "updater/executable_swap.h"
#include "updater/package_processor.h"

namespace orvane {
namespace {

constexpr long kOkStatus = 200;
constexpr long kNoUpdateStatus = 204;
// The value put in for "{{target}}" in the endpoint.
constexpr std::string_view kTarget = "linux";

constexpr std::array<const char*, 1> kCheckHeaders = {"Accept: application/json"};
constexpr std::array<const char*, 1> kPackageHeaders = {"Accept: application/octet-stream"};

struct Reason {
  long status;
  const char* phrase;
};
// status_with_reason searches this table in order; any status not in it is shown as a bare number.
constexpr std::array<Reason, 17> kReasons = {{{301, "Moved Permanently"},
                                              {302, "Found"},
                                              {303, "See Other"},
                                              {307, "Temporary Redirect"},
                                              {308, "Permanent Redirect"},
                                              {400, "Bad Request"},
                                              {401, "Unauthorized"},
                                              {403, "Forbidden"},
                                              {404, "Not Found"},
                                              {408, "Request Timeout"},
                                              {410, "Gone"},
                                              {429, "Too Many Requests"},
                                              {500, "Internal Server Error"},
                                              {501, "Not Implemented"},
                                              {502, "Bad Gateway"},
                                              {503, "Service Unavailable"},
                                              {504, "Gateway Timeout"}}};

// The search resumes after the inserted value, so a value that contains the placeholder is not
// expanded again. With "a/{{arch}}/b" and "x86_64", the match at 2 is replaced and the search
// resumes at 8.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// A connection that stalls for the request time-out ends the package
// transfer; the whole transfer has the longer package limit.
Status limit_stalls(VerifiedHttps& https, std::chrono::milliseconds timeout) {
  FirstCurlError check;
  CURL* easy = https.easy.get();
  // The stall limit is below 1 byte per second for the time-out in whole seconds: 30000 ms gives
  // 30 s. A time-out under 1000 ms still gives 1 s, because of std::max.
  const long timeout_ms = static_cast<long>(timeout.count());
  check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms));
  check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L));
  check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeout_ms / 1000)));
  // If any of the options could not be set, the handle is not used and the curl error becomes a
  // client-failure message.
  if (check.code != CURLE_OK) return fail(std::string(kClientFailurePrefix) + curl_easy_strerror(check.code));
  return {};
}

// Asked by libcurl during a transfer, about once a second even while
// nothing arrives; a non-zero answer ends the transfer.
int end_when_stopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // `stop` is the std::stop_token whose address was set as CURLOPT_XFERINFODATA.
  return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

// A verified handle whose transfer ends once `stop` is requested; `stop`
// must outlive the transfer.
Result<std::unique_ptr<VerifiedHttps>> stoppable_https(const NetworkSeams& network,
                                                       std::chrono::milliseconds time_limit,
                                                       std::span<const char* const> headers,
                                                       std::stop_token& stop) {
  auto https = verified_https(network, time_limit, headers);
  if (!https) return fail(https.error());
  FirstCurlError check;
  CURL* easy = (*https)->easy.get();
  check(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, end_when_stopped));
  // The caller's token is stored by address. In check and download, the token is their by-value
  // parameter, which lives until the transfer has returned.
  check(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &stop));
  // Without this, libcurl never calls the progress function, and a stop could not end the
  // transfer.
  check(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
  if (check.code != CURLE_OK) return fail(std::string(kClientFailurePrefix) + curl_easy_strerror(check.code));
  return https;
}

}  // namespace

std::string status_with_reason(long status) {
  for (const Reason& reason : kReasons) {
    if (reason.status == status) return std::to_string(status) + " " + reason.phrase;
  }
  return std::to_string(status);
}

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view version) {
  std::string address(endpoint);
  replace_all(address, "{{target}}", target);
  replace_all(address, "{{arch}}", arch);
  replace_all(address, "{{current_version}}", version);
  return address;
}

Result<Updater> Updater::prepare(const UpdaterSettings& settings, const NetworkSeams& network) {
  // The endpoint is checked before its placeholders are filled, so a value put in cannot change
  // its scheme.
  if (!settings.endpoint.starts_with("https://")) return fail("The update endpoint is not an https address.");
  Result<MinisignPublicKey> key = parse_minisign_public_key(settings.public_key);
  if (!key) return fail(key.error());
  // The address is filled once, with this build's processor name and product version; check reuses
  // it.
  return Updater(fill_endpoint(settings.endpoint, kTarget, kProcessorName, kProductVersion), *key, network);
}

Result<std::optional<UpdateRelease>> Updater::check(std::stop_token stop) const {
  auto https = stoppable_https(network_, network_.time_limit, kCheckHeaders, stop);
  if (!https) return fail(https.error());
  const HttpsTransfer reply =
      perform_https_transfer(**https, check_address_, std::nullopt, kMaxReleaseReplyBytes);
  // Stopping is tested first, so a transfer that the callback ended reports closing, not a broken
  // connection.
  if (stop.stop_requested()) return fail(kStoppedForClosingText);
  if (!reply.head_received) return fail(kUnreachableUpdateServerPrefix + reply.error);
  // Only 200 and 204 pass; a redirect is refused with its phrase, such as "302 Found".
  if (reply.status != kOkStatus && reply.status != kNoUpdateStatus) {
    return fail(kUpdateServerStatusPrefix + status_with_reason(reply.status));
  }
  // too_large marks a body cut at kMaxReleaseReplyBytes, as distinct from a transfer that broke.
  if (!reply.body_complete) {
    if (reply.too_large) return fail(std::string(kInvalidReleaseReplyPrefix) + "it is too large.");
    return fail(kUnreachableUpdateServerPrefix + reply.error);
  }
  // A 204 reaches read_release_reply, which turns it into no release.
  return read_release_reply(reply.status, reply.body, kProductSemanticVersion);
}

Result<PackageBytes> Updater::download(const UpdateRelease& release, const DownloadProgress& progress,
                                       std::stop_token stop) const {
  // The address is checked again here, so any UpdateRelease given to download is held to https.
  if (!release.package_url.starts_with("https://")) {
    return fail(std::string(kInvalidReleaseReplyPrefix) + "\"url\" is not an https address.");
  }
  auto https = stoppable_https(network_, kPackageTransferLimit, kPackageHeaders, stop);
  if (!https) return fail(https.error());
  // Stall limits come on top of the longer whole-transfer limit kPackageTransferLimit.
  if (Status limited = limit_stalls(**https, network_.time_limit); !limited) return fail(limited.error());
  // The package grows in the transfer's buffer and is handed on in it.
  auto reply = perform_https_transfer<PackageBytes>(**https, release.package_url, std::nullopt,
                                                    kMaxPackageBytes, progress);
  // What came in of a stopped download goes with `reply`.
  if (stop.stop_requested()) return fail(kStoppedForClosingText);
  if (!reply.head_received) return fail(kDownloadBrokenPrefix + reply.error);
  // Any 2xx status is accepted here, while check needs exactly 200 or 204.
  if (reply.status < 200 || reply.status > 299) {
    return fail(kDownloadStatusPrefix + status_with_reason(reply.status));
  }
  if (!reply.body_complete) {
    if (reply.too_large) return fail(kPackageTooLargeText);
    return fail(kDownloadBrokenPrefix + reply.error);
  }
  // Verification comes before returning, so a caller is never handed unverified bytes.
  if (Status verified = verify(release, reply.body); !verified) return fail(verified.error());
  return std::move(reply.body);
}

Status Updater::install(const UpdateRelease& release, std::span<const std::uint8_t> package,
                        const std::filesystem::path& target) const {
  // The package is verified again before the executable is replaced, whatever bytes the caller
  // passes in.
  if (Status verified = verify(release, package); !verified) return verified;
  return replace_executable(target, package);
}

Status Updater::verify(const UpdateRelease& release, std::span<const std::uint8_t> package) const {
  // Order matters: base64, then parsing, then the signature check; the trusted comment is read
  // only after the signature holds.
  const std::optional<std::string> file = decode_base64(release.signature);
  if (!file) return fail(kBadSignatureFormText);
  Result<MinisignSignature> signature = parse_minisign_signature(*file);
  if (!signature) return fail(signature.error());
  if (Status verified = verify_minisign(key_, *signature, package); !verified) return verified;
  // Only a verified comment says anything about the version and the
  // processor.
  if (!trusted_comment_names_version(signature->trusted_comment, release.version)) {
    return fail(signed_for_another_version_text(release.version));
  }
  if (!trusted_comment_names_processor(signature->trusted_comment, kProcessorName)) {
    return fail(signed_for_another_processor_text());
  }
  // Even a correctly signed package must also carry an ELF header for this processor.
  return check_program_for_this_processor(package);
}

}  // namespace orvane
