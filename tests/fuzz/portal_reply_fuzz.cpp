// The account portal's replies as the client reads them, with no socket:
// a status and a body for one of the four portal requests, judged by the
// request rule they share, and an accepted Google exchange reply read on into
// the user, whose profile picture comes from a fetch that answers the rest
// of the input: its head lines read as the transfer reads them, and its body.
//
// Input, as FuzzedDataProvider splits it: from the end, the request (0 to 3),
// the reply status, the picture answer's status and whether its body came
// whole; from the front, the picture's head lines and body as random-length
// texts, and the rest is the portal's reply body.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "files/json_file.h"
#include "google/google_sign_in.h"
#include "google/profile_picture.h"
#include "portal/https_transfer.h"
#include "portal/portal_endpoints.h"
#include "portal/portal_reply.h"
#include "text/utf8_text.h"

namespace {

using namespace orvane;

constexpr std::array<const PortalEndpoint*, 4> kEndpoints = {
    &kCloudSignInEndpoint, &kCloudSignUpEndpoint, &kRegistrationEndpoint,
    &kGoogleExchangeEndpoint};
constexpr int kLargestStatus = 999;
constexpr std::size_t kMaxHeadBytes = 4096;

void check(bool promise_holds) {
  if (!promise_holds) std::abort();
}

struct PortalInput {
  const PortalEndpoint* endpoint = nullptr;
  long status = 0;
  PictureResponse picture;
  std::string body;
};

// The heads as the transfer hands them over: line by line, each with its
// end, an interim head and its blank line before the final one.
ReplyHeadReader read_heads(std::string_view text) {
  ReplyHeadReader head;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    (void)head.read_line(text.substr(0, length));
    text.remove_prefix(length);
  }
  return head;
}

PortalInput split(FuzzedDataProvider& provider) {
  PortalInput input;
  const auto endpoint = provider.ConsumeIntegralInRange<std::size_t>(0, kEndpoints.size() - 1);
  input.endpoint = kEndpoints[endpoint];
  input.status = provider.ConsumeIntegralInRange<long>(0, kLargestStatus);
  input.picture.status = provider.ConsumeIntegralInRange<long>(0, kLargestStatus);
  input.picture.body_complete = provider.ConsumeBool();
  const ReplyHeadReader head = read_heads(provider.ConsumeRandomLengthString(kMaxHeadBytes));
  input.picture.declared_length = head.declared_length;
  input.picture.content_type = head.content_type;
  input.picture.body = provider.ConsumeRandomLengthString(kMaxPictureBytes + 1);
  input.body = provider.ConsumeRemainingBytesAsString();
  return input;
}

// The user the sign-in goes on with: an e-mail, and a picture that is either
// a data address of a picture type or the https address it came from.
void read_google_user(const nlohmann::json& reply, const PictureResponse& picture) {
  const PictureFetcher fetch = [&picture](const std::string&) -> Result<PictureResponse> {
    if (picture.status == 0) return fail("no answer");
    return picture;
  };
  const Result<GoogleUser> user = google_user_from_reply(reply, fetch, kGoogleProfilePictureDomain);
  if (!user) return;
  check(!user->email.empty());
  if (user->picture) {
    check(user->picture->starts_with("data:image/") || user->picture->starts_with("https://"));
  }
  check(to_stored_json(to_json(*user)).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const PortalInput input = split(provider);
  const Result<nlohmann::json> reply =
      judge_portal_reply(*input.endpoint, input.status, input.body);
  if (!reply) {
    // A refusal's own text is passed on as the portal wrote it, even empty.
    check(is_valid_utf8(reply.error().text()));
    return 0;
  }
  // Every accepted reply can be kept and written back out.
  check(to_stored_json(*reply).has_value());
  if (input.endpoint == &kGoogleExchangeEndpoint) read_google_user(*reply, input.picture);
  return 0;
}
