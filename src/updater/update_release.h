// The update endpoint's reply and what the program keeps of it.
//
// The endpoint answers 204 (no content) when there is nothing newer, or 200
// with one JSON object:
//   {"version": "1.0.1", "notes": "...", "url": "https://...",
//    "signature": "<base64 of the package's .minisig file>"}
// "notes" may be absent or null. The program offers a release only when its
// version is a semantic version above the installed one, and downloads only
// over https. Notes and version travel on as data; the pages show them as text.
//
// The reply itself is not signed, so the version is only the server's word;
// the signature's trusted comment is, and it names the version the package
// was released as and the processor it was built for (docs/RELEASING.md). A
// package is taken only when that is the version offered, so an older signed
// package cannot pass for a newer one, and this program's processor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/semantic_version.h"

namespace orvane {

struct UpdateRelease {
  std::string version;
  std::string notes;        // empty when the release has none
  std::string package_url;  // always https
  std::string signature;    // base64 of the package's minisign signature file

  friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

inline constexpr const char* kInvalidReleaseReplyPrefix =
    "The update server's reply is not a valid release description: ";

// Whether a trusted comment names `version`: among its words (separated by
// spaces or tabs) exactly one begins with "version:", and it is "version:"
// followed by `version` exactly as offered.
bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version);

// Whether a trusted comment names `processor` the same way: exactly one word
// begins with "arch:", and it is "arch:" followed by `processor`.
bool trusted_comment_names_processor(std::string_view trusted_comment, std::string_view processor);

// The refusal of a package whose trusted comment does not name `version`.
std::string signed_for_another_version_text(std::string_view version);

// The release to offer, nothing when the server has nothing newer than
// `installed`, or kInvalidReleaseReplyPrefix and what is wrong with `body`.
// `status` is 200 or 204; other statuses are the caller's to refuse.
Result<std::optional<UpdateRelease>> read_release_reply(long status, std::string_view body,
                                                        const SemanticVersion& installed);

}  // namespace orvane
