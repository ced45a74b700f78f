// Results across module boundaries: a value or one user-facing error text.
// Where a caller must tell failures apart, the error carries a kind beside
// its text, and the caller asks the kind, never the text.
#pragma once

#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace orvane {

// The failures some caller handles differently; all others are kOther.
enum class ErrorKind {
  kOther,
  // A record of a workspace's database that is not the JSON the store writes.
  kDamagedStore,
  // A page call nested deeper than kMaxCallDepth (text/call_json.h).
  kCallTooDeep,
};

// An error's text, which it is (every string operation reads it), with its
// kind beside it. It is made from a text implicitly, so that fail("text"), a
// returned std::unexpected<std::string> and `ok ? "text" : result.error()`
// work as they did when an error was its text alone.
class Error : public std::string {
 public:
  constexpr Error(const char* text) : std::string{text} {}
  constexpr Error(std::string text, ErrorKind kind = ErrorKind::kOther)
      : std::string{std::move(text)}, kind_(kind) {}

  constexpr ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_ = ErrorKind::kOther;
};

// GoogleTest's printer, found by name: an error prints as its text, not as a
// list of its characters.
inline void PrintTo(const Error& error, std::ostream* out) { *out << std::string_view(error); }

template <class T>
using Result = std::expected<T, Error>;

// Success without a value, or an error.
using Status = Result<void>;

// An error of kind kOther. The const char* form keeps fail("text") from
// choosing between a text and an Error.
inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}
inline std::unexpected<std::string> fail(const char* text) {
  return std::unexpected<std::string>(text);
}

inline std::unexpected<Error> fail(std::string text, ErrorKind kind) {
  return std::unexpected<Error>(Error(std::move(text), kind));
}

// Passes an error on with its kind.
inline std::unexpected<Error> fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}

}  // namespace orvane
