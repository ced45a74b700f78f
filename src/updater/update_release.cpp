#include "updater/update_release.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using nlohmann::json;

constexpr long kNoContentStatus = 204;
constexpr std::string_view kVersionWordPrefix = "version:";
constexpr std::string_view kProcessorWordPrefix = "arch:";
constexpr std::string_view kWordSeparators = " \t";

std::unexpected<Error> invalid(std::string_view what) {
  return fail(kInvalidReleaseReplyPrefix + std::string(what));
}

// The member `name` when it is text; nothing when it is absent or another type.
std::optional<std::string> text_member(const json& reply, const char* name) {
  const auto found = reply.find(name);
  if (found == reply.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  // Each word is a run of non-separators: "version:1.0.1\tarch:x86_64 " gives two words, and blank
  // text gives none. For the last word find_first_of returns npos, which std::min clamps to the
  // text's size.
  for (std::size_t start = text.find_first_not_of(kWordSeparators); start != std::string_view::npos;) {
    const std::size_t end = std::min(text.find_first_of(kWordSeparators, start), text.size());
    words.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(kWordSeparators, end);
  }
  return words;
}

// Whether exactly one word of `comment` begins with `prefix`, and it is
// `prefix` followed by `value`.
bool comment_names(std::string_view comment, std::string_view prefix, std::string_view value) {
  const std::vector<std::string_view> words = words_of(comment);
  // Counting prefixed words rejects "version:1.0.1 version:2.0.0" even though one word matches.
  // Matching the whole word rejects "version:1.0.10" when 1.0.1 is offered.
  const auto prefixed =
      std::ranges::count_if(words, [&](std::string_view word) { return word.starts_with(prefix); });
  const std::string named = std::string(prefix) + std::string(value);
  return prefixed == 1 && std::ranges::find(words, named) != words.end();
}

}  // namespace

bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version) {
  return comment_names(trusted_comment, kVersionWordPrefix, version);
}

bool trusted_comment_names_processor(std::string_view trusted_comment, std::string_view processor) {
  return comment_names(trusted_comment, kProcessorWordPrefix, processor);
}

std::string signed_for_another_version_text(std::string_view version) {
  return "The update package's signature is not for version " + std::string(version) + ".";
}

Result<std::optional<UpdateRelease>> read_release_reply(long status, std::string_view body,
                                                        const SemanticVersion& installed) {
  if (status == kNoContentStatus) return std::optional<UpdateRelease>();
  // With exceptions off, malformed JSON yields a discarded value instead of throwing.
  const json reply = json::parse(body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return invalid("it is not a JSON object.");

  const std::optional<std::string> version = text_member(reply, "version");
  if (!version) return invalid("\"version\" is missing or not text.");
  const Result<SemanticVersion> parsed = parse_semantic_version(*version);
  if (!parsed) return invalid("\"version\" is not a version.");
  // An equal or older version is no release, not an error, and it returns before notes, url and
  // signature are looked at, so those members go unchecked in that case.
  if (compare_precedence(*parsed, installed) <= 0) return std::optional<UpdateRelease>();

  const auto notes = reply.find("notes");
  if (notes != reply.end() && !notes->is_null() && !notes->is_string()) {
    return invalid("\"notes\" is not text.");
  }
  const std::optional<std::string> url = text_member(reply, "url");
  if (!url || !url->starts_with("https://") || url->size() == 8) {
    return invalid("\"url\" is not an https address.");
  }
  const std::optional<std::string> signature = text_member(reply, "signature");
  if (!signature || signature->empty()) return invalid("\"signature\" is missing or not text.");

  // The version is kept as the offered text, not in its parsed form, because the trusted comment
  // must name exactly this text.
  return UpdateRelease{.version = *version,
                       .notes = notes != reply.end() && notes->is_string() ? notes->get<std::string>() : "",
                       .package_url = *url,
                       .signature = *signature};
}

}  // namespace orvane
