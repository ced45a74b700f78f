// Results across module boundaries: a value or one user-facing error text.
// Where a caller must tell failures apart, the error carries a kind beside
// its text, and the caller asks the kind, never the text.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace orvane {

// The failures some caller handles differently; all others are kOther.
enum class ErrorKind {
  kOther,
  // A record of a workspace's database that is not the JSON the store writes.
  kDamagedStore,
  // A page call nested deeper than kMaxCallDepth (text/call_json.h).
  kCallTooDeep,
  // A single-instance lock, socket or listener of another user
  // (platform/single_instance.h).
  kOtherUsersCopy,
  // Saved data that is there but could not be read (files/json_file.h
  // read_failure): neither missing nor damaged.
  kUnreadable,
};

// An error: its user-facing text, read through text(), and its kind, which
// code that must tell failures apart asks. It has no comparison and no
// conversion to or from a text, so no text is compared by accident.
class Error {
 public:
  constexpr explicit Error(std::string text, ErrorKind kind = ErrorKind::kOther)
      : text_(std::move(text)), kind_(kind) {}

  constexpr const std::string& text() const { return text_; }
  constexpr ErrorKind kind() const { return kind_; }

 private:
  std::string text_;
  ErrorKind kind_;
};

template <class T>
using Result = std::expected<T, Error>;

// Success without a value, or an error.
using Status = Result<void>;

// An error with `text`, of kind kOther unless a kind is given.
constexpr std::unexpected<Error> fail(std::string text, ErrorKind kind = ErrorKind::kOther) {
  return std::unexpected<Error>(Error(std::move(text), kind));
}

// Passes an error on, its kind kept.
constexpr std::unexpected<Error> fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}

}  // namespace orvane
