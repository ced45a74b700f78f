/*
 * Decides whether a loopback request is this sign-in's redirect and, if so, pulls out its code.
 * The target is read as an address and its query is form-decoded, then the state, error and code
 * keys are checked in turn. values_of and has_key scan every decoded pair, so a repeated key is
 * seen rather than collapsed.
 */
#include "google/callback_query.h"

#include <optional>
#include <vector>

#include "google/form_encoding.h"
#include "google/web_address.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

// Every value of `key`, in order; one that is not UTF-8 counts as empty, so
// it is never used and still counts towards a repeated key.
std::vector<std::string_view> values_of(const std::vector<FormPair>& pairs, std::string_view key) {
  std::vector<std::string_view> values;
  for (const auto& [name, value] : pairs) {
    // A non-UTF-8 value is kept as empty rather than skipped, so "state=a&state=%FF" still yields
    // two states and fails the single-state check.
    if (name == key) values.push_back(is_valid_utf8(value) ? std::string_view(value) : std::string_view());
  }
  return values;
}

bool has_key(const std::vector<FormPair>& pairs, std::string_view key) {
  for (const auto& pair : pairs) {
    if (pair.first == key) return true;
  }
  return false;
}

}  // namespace

CallbackResult parse_callback_query(std::string_view target, std::string_view expected_state) {
  const std::optional<WebAddress> address =
      parse_web_address("http://127.0.0.1" + std::string(target));
  if (!address) return CallbackError{kInvalidCallbackText};
  if (address->path != kCallbackPath) return CallbackNotOurs{};

  const std::vector<FormPair> pairs = form_decode(address->query.value_or(""));
  const std::vector<std::string_view> states = values_of(pairs, "state");
  // State is checked before error, so a stray request with a wrong or repeated state is ignored
  // and cannot end the sign-in with the cancelled text.
  if (states.size() != 1 || states.front() != expected_state) return CallbackNotOurs{};
  if (has_key(pairs, "error")) return CallbackError{kSignInCancelledText};

  const std::vector<std::string_view> codes = values_of(pairs, "code");
  if (codes.size() != 1 || codes.front().empty()) return CallbackError{kNoAuthorizationCodeText};
  return CallbackCode{std::string(codes.front())};
}

}  // namespace orvane
