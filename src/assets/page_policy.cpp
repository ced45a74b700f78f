/*
 * Adds script and style hash sources to a content security policy by parsing it into directives,
 * editing them and writing them back. parse_policy and split_words build the Directive list.
 * add_sources edits it once for scripts and once for styles, and write_policy joins it again.
 * Directive order and unknown directives are kept, and only the spacing is rewritten.
 */
#include "assets/page_policy.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace orvane {
namespace {

constexpr std::string_view kSelfSource = "'self'";

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::string_view trim(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t\r\n\f";
  const std::size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // Only a plain space separates words. Runs of spaces give no empty words, and a tab inside a
  // directive stays part of a word.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  // An empty policy and empty pieces, as in "a;;b" or after a trailing ";", add no directive.
  while (start <= policy.size()) {
    const std::size_t end = std::min(policy.find(';', start), policy.size());
    std::vector<std::string> words = split_words(trim(policy.substr(start, end - start)));
    if (!words.empty()) {
      Directive directive{std::move(words.front()), {}};
      directive.sources.assign(std::make_move_iterator(words.begin() + 1),
                               std::make_move_iterator(words.end()));
      directives.push_back(std::move(directive));
    }
    start = end + 1;
  }
  return directives;
}

// Names match exactly, so only the first directive of that name is edited and a differently cased
// one is ignored. A missing directive is appended at the end.
Directive& directive_named(std::vector<Directive>& directives, std::string_view name) {
  const auto found = std::find_if(directives.begin(), directives.end(),
                                  [&](const Directive& d) { return d.name == name; });
  if (found != directives.end()) return *found;
  return directives.emplace_back(Directive{std::string(name), {}});
}

void add_sources(std::vector<Directive>& directives, std::string_view name,
                 std::span<const HashSource> sources, HashKind kind) {
  const auto of_kind = [kind](const HashSource& source) { return source.kind == kind; };
  // Without a source of this kind the directive is neither created nor given 'self'.
  if (std::none_of(sources.begin(), sources.end(), of_kind)) return;
  Directive& directive = directive_named(directives, name);
  // 'self' is added once, ahead of this call's hashes, unless the exact text is already there. The
  // hashes follow in the order given.
  if (std::find(directive.sources.begin(), directive.sources.end(), kSelfSource) ==
      directive.sources.end()) {
    directive.sources.emplace_back(kSelfSource);
  }
  for (const HashSource& source : sources) {
    if (of_kind(source)) directive.sources.emplace_back(source.text);
  }
}

std::string write_policy(const std::vector<Directive>& directives) {
  std::string policy;
  for (const Directive& directive : directives) {
    if (!policy.empty()) policy.append("; ");
    policy.append(directive.name);
    for (const std::string& source : directive.sources) {
      policy.push_back(' ');
      policy.append(source);
    }
  }
  return policy;
}

}  // namespace

std::string widen_policy(std::string_view policy, std::span<const HashSource> sources) {
  std::vector<Directive> directives = parse_policy(policy);
  // Example: "default-src 'self'" with one script hash becomes "default-src 'self'; script-src
  // 'self' <hash>".
  add_sources(directives, "script-src", sources, HashKind::kScript);
  add_sources(directives, "style-src", sources, HashKind::kStyle);
  return write_policy(directives);
}

}  // namespace orvane
