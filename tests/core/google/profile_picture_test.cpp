/*
 * Tests the steps that turn a profile's picture field into an address for a page.
 * picture_candidate accepts only an https address on googleusercontent.com or its subdomains, and
 * returns it normalised. picture_data_address turns a fetched PictureResponse into a base64 data
 * address when its status, length, type and completeness allow it. resolve_profile_picture chains
 * the two through a PictureFetcher and falls back to the normalised address when the fetch or the
 * check fails.
 */
#include "google/profile_picture.h"

#include <gtest/gtest.h>

#include "text/base64.h"

namespace orvane {
namespace {

TEST(PictureCandidate, AcceptsHttpsOnThePictureDomainOnly) {
  // Each pair is a JSON picture value and the candidate expected from it. Accepted cases show the
  // scheme and host lowercased, a root path added and the default port 443 dropped. Refused cases
  // cover plain http, another port, any user info, look-alike hosts, a trailing dot, a missing
  // scheme, and values that are not strings.
  const std::pair<nlohmann::json, std::optional<std::string>> cases[] = {
      {"https://lh3.googleusercontent.com/a/photo=s96-c",
       "https://lh3.googleusercontent.com/a/photo=s96-c"},
      {"https://googleusercontent.com/p", "https://googleusercontent.com/p"},
      {"HTTPS://A.B.GoogleUserContent.com", "https://a.b.googleusercontent.com/"},
      {"https://lh3.googleusercontent.com:443/p", "https://lh3.googleusercontent.com/p"},
      {"http://lh3.googleusercontent.com/p", std::nullopt},
      {"https://lh3.googleusercontent.com:8443/p", std::nullopt},
      {"https://user@lh3.googleusercontent.com/p", std::nullopt},
      {"https://user:pw@lh3.googleusercontent.com/p", std::nullopt},
      {"https://:pw@lh3.googleusercontent.com/p", std::nullopt},
      {"https://example.com/p", std::nullopt},
      {"https://evilgoogleusercontent.com/p", std::nullopt},
      {"https://googleusercontent.com.evil.com/p", std::nullopt},
      {"https://googleusercontent.com./p", std::nullopt},
      {"lh3.googleusercontent.com/p", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
      {42, std::nullopt},
      {nlohmann::json::object({{"url", "https://lh3.googleusercontent.com/p"}}), std::nullopt},
  };
  for (const auto& [picture, candidate] : cases) {
    EXPECT_EQ(picture_candidate(picture), candidate) << picture.dump();
  }
}

// Builds a response that passes every check: status 200, a declared length equal to the body size,
// image/png and a complete body. The tests spoil one field at a time starting from it.
PictureResponse good_png(std::string body = std::string(10'240, 'p')) {
  PictureResponse response;
  response.status = 200;
  response.declared_length = body.size();
  response.content_type = "image/png";
  response.body = std::move(body);
  response.body_complete = true;
  return response;
}

TEST(PictureDataAddress, TurnsAnAcceptableAnswerIntoADataAddress) {
  const PictureResponse response = good_png();
  EXPECT_EQ(picture_data_address(response),
            "data:image/png;base64," + base64_standard(response.body));
  for (const char* type : {"image/jpeg", "image/webp", "image/gif"}) {
    PictureResponse typed = good_png("xyz");
    typed.content_type = type;
    // "xyz" in standard base64 is eHl6, so the expected address is written out by hand here.
    EXPECT_EQ(picture_data_address(typed), std::string("data:") + type + ";base64,eHl6");
  }
}

TEST(PictureDataAddress, AcceptsExactlyTheSizeLimit) {
  EXPECT_TRUE(picture_data_address(good_png(std::string(kMaxPictureBytes, 'x'))).has_value());
  // A body of exactly kMaxPictureBytes passes and one byte more fails, so the limit is inclusive.
  EXPECT_FALSE(picture_data_address(good_png(std::string(kMaxPictureBytes + 1, 'x'))).has_value());
}

TEST(PictureDataAddress, RefusesEveryOtherAnswer) {
  struct Case {
    const char* name;
    void (*spoil)(PictureResponse&);
  };
  const Case cases[] = {
      {"404", [](PictureResponse& r) { r.status = 404; }},
      {"400", [](PictureResponse& r) { r.status = 400; }},
      {"599", [](PictureResponse& r) { r.status = 599; }},
      {"declared too long", [](PictureResponse& r) { r.declared_length = kMaxPictureBytes + 1; }},
      {"no type", [](PictureResponse& r) { r.content_type.reset(); }},
      {"type with parameter", [](PictureResponse& r) { r.content_type = "image/png; q=1"; }},
      {"type in capitals", [](PictureResponse& r) { r.content_type = "Image/PNG"; }},
      {"svg", [](PictureResponse& r) { r.content_type = "image/svg+xml"; }},
      {"html", [](PictureResponse& r) { r.content_type = "text/html"; }},
      {"cut short", [](PictureResponse& r) { r.body_complete = false; }},
      {"empty", [](PictureResponse& r) {
         r.body.clear();
         r.declared_length = 0;
       }},
      {"300000 bytes", [](PictureResponse& r) {
         // With declared_length cleared, this case is refused on the body it carries alone.
         r.body.assign(300'000, 'x');
         r.declared_length.reset();
       }},
  };
  for (const Case& c : cases) {
    PictureResponse response = good_png();
    c.spoil(response);
    EXPECT_FALSE(picture_data_address(response).has_value()) << c.name;
  }
  // Status 302 passes: the status checks shown refuse 400, 404 and 599, but not this redirect
  // status.
  PictureResponse redirect = good_png();
  redirect.status = 302;
  EXPECT_TRUE(picture_data_address(redirect).has_value()) << "a redirect status passes";
}

TEST(ResolveProfilePicture, FetchesCandidatesOnlyAndFallsBackToTheAddress) {
  std::vector<std::string> fetched;
  PictureResponse answer = good_png("png!");
  Result<PictureResponse> outcome = answer;
  // The fetcher records every address it is asked for and returns whatever outcome holds at the
  // time of the call. The test switches between success, 404 and a failure by reassigning outcome.
  const PictureFetcher fetch = [&](const std::string& address) {
    fetched.push_back(address);
    return outcome;
  };
  const nlohmann::json address = "https://LH3.googleusercontent.com/a";
  const std::string normalised = "https://lh3.googleusercontent.com/a";

  // "png!" in base64 is cG5nIQ==.
  EXPECT_EQ(resolve_profile_picture(address, fetch), "data:image/png;base64,cG5nIQ==");
  answer.status = 404;
  outcome = answer;
  EXPECT_EQ(resolve_profile_picture(address, fetch), normalised);
  outcome = fail("could not connect");
  EXPECT_EQ(resolve_profile_picture(address, fetch), normalised);
  // All three fetches went to the normalised, lowercased address, not to the address as given.
  EXPECT_EQ(fetched, std::vector<std::string>(3, normalised));

  // Values that are not candidates give nullopt and trigger no fetch, so the count stays at three.
  EXPECT_EQ(resolve_profile_picture("http://lh3.googleusercontent.com/a", fetch), std::nullopt);
  EXPECT_EQ(resolve_profile_picture(nullptr, fetch), std::nullopt);
  EXPECT_EQ(fetched.size(), 3u) << "no fetch for an address that is not a candidate";
}

}  // namespace
}  // namespace orvane
