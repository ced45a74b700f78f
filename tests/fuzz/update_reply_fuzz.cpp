// The update server's reply to the update check: a status and a body read
// into the release to offer, whose signature then goes through the check the
// download makes (base64, the minisign file, the key the program trusts).
//
// Input, as FuzzedDataProvider splits it: from the end, the status (200, 204
// or any other) and which installed version to compare with; the rest is the
// reply body.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "config/semantic_version.h"
#include "text/base64.h"
#include "updater/minisign.h"
#include "updater/update_release.h"
#include "updater/updater.h"

namespace {

using namespace orvane;

constexpr std::array<std::string_view, 4> kInstalledVersions = {"0.0.0", "1.0.0", "1.4.2-beta.3",
                                                                "99999999.0.0"};
constexpr std::string_view kPackage = "orvane update package\n";

void check(bool promise_holds) {
  if (!promise_holds) std::abort();
}

SemanticVersion installed_version(FuzzedDataProvider& provider) {
  const std::size_t which =
      provider.ConsumeIntegralInRange<std::size_t>(0, kInstalledVersions.size());
  if (which == kInstalledVersions.size()) return kProductSemanticVersion;
  return *parse_semantic_version(kInstalledVersions[which]);
}

long reply_status(FuzzedDataProvider& provider) {
  switch (provider.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return 200;
    case 1: return 204;
    default: return provider.ConsumeIntegralInRange<long>(0, 999);
  }
}

// The offered release is newer, fetched over https, and signed; its
// signature goes through the check a download makes.
void check_release(const UpdateRelease& release, const SemanticVersion& installed) {
  const Result<SemanticVersion> version = parse_semantic_version(release.version);
  check(version.has_value() && compare_precedence(*version, installed) > 0);
  check(release.package_url.starts_with("https://") && !release.signature.empty());

  static const Result<MinisignPublicKey> key =
      parse_minisign_public_key(app_config().updater.public_key);
  const std::optional<std::string> file = decode_base64(release.signature);
  if (!file || !key) return;
  const Result<MinisignSignature> signature = parse_minisign_signature(*file);
  if (!signature) return;
  (void)verify_minisign(*key, *signature,
                        std::span(reinterpret_cast<const std::uint8_t*>(kPackage.data()),
                                  kPackage.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const long status = reply_status(provider);
  const SemanticVersion installed = installed_version(provider);
  const std::string body = provider.ConsumeRemainingBytesAsString();

  (void)status_with_reason(status);
  const Result<std::optional<UpdateRelease>> release = read_release_reply(status, body, installed);
  if (!release) {
    check(release.error().text().starts_with(kInvalidReleaseReplyPrefix));
    return 0;
  }
  if (*release) check_release(**release, installed);
  return 0;
}
