// The JSON text of one page call, read in one pass.
//
// A call carries its arguments in the member "args" of its top object. A page
// hands a whole file over as one of those arguments: a JSON array with one
// number per byte. Read as a JSON tree, every number is a value of 16 bytes
// or more, so 50 MB of file cost seconds and gigabytes; such an array is read
// here straight into a binary value instead, one byte per element.
//
// Promises:
// - The answer equals nlohmann::json::parse(text), except that an array that
//   is a direct member of the top object's "args" object and holds only
//   integers 0 to 255 (no fraction, no exponent) is a binary value of those
//   bytes. An array with any other element is read as an ordinary array.
// - A text that is not one JSON value fails with the library's description.
// - A text with arrays and objects nested deeper than kMaxCallDepth fails
//   with kCallTooDeepText (ErrorKind::kCallTooDeep) as soon as the reader
//   gets there. Copying, writing or comparing a value recurses once per
//   level, so no deeper value is ever handed on; no document that a command
//   keeps comes near the limit.
// - Nothing recurses, so no nesting exhausts the stack.
//
// Dense byte arguments. A desktop layer may also carry a byte argument beside
// the call's text, densely: the GTK layer as the bodies of requests that
// follow the call (WebKit's script messages carry text, and a typed array only
// as an object of numbers), the headless host as raw bytes after the text in
// the same request. Such a call
// names them in its top object's member "bytes", an array of [key, size]
// pairs in the order their bytes follow; the layer reads each straight into
// one buffer of that size and puts it into "args" as a binary value of
// subtype kDenseBytesSubtype. The dispatcher takes it only where a command's
// argument is bytes, and takes it there exactly as the array of its numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr int kMaxCallDepth = 1024;
inline constexpr const char* kCallTooDeepText = "the call is nested too deeply";

// The most a call may hold: a report of 50,000,000 bytes as an array of
// numbers (at most three digits and a comma a byte) and the rest of the call.
// Dense byte arguments may add up to as much, so a file too large for its
// command is refused by the command's own check in either form.
inline constexpr std::size_t kMaxCallBytes = 4 * std::size_t{50'000'000} + (std::size_t{1} << 20);

inline constexpr std::uint64_t kDenseBytesSubtype = 1;

Result<nlohmann::json> parse_call_json(std::string_view text);

// `value` with a binary value turned back into the array of its bytes, for a
// reader that wants the JSON the page sent.
nlohmann::json as_plain_json(nlohmann::json value);

// "invalid args `<key>` for command `<command>`: <reason>": the answer to an
// argument that cannot be read, from the dispatcher or from a layer that
// reads a dense byte argument.
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason);

// One dense byte argument as its call names it.
struct DenseBytes {
  std::string key;
  std::size_t size;

  bool operator==(const DenseBytes&) const = default;
};

// The most dense byte arguments one call may name; no command takes more
// than one file. A call naming more is refused before its names are
// compared, so checking them stays a fixed amount of work.
inline constexpr std::size_t kMaxDenseArguments = 8;

// Takes the member "bytes" out of `call` (an object) and answers the byte
// arguments it names; none without it. The reason why not when it is not an
// array of [key, size] pairs, names more than kMaxDenseArguments, names a key
// twice or one that "args" already holds (or "args" is not an object), or
// the sizes add up to more than kMaxCallBytes.
Result<std::vector<DenseBytes>> take_dense_bytes(nlohmann::json& call);

// Puts `bytes` into a call's arguments under `key`, marked dense; `args` that
// are null become an object.
void attach_dense_bytes(nlohmann::json& args, const std::string& key,
                        std::vector<std::uint8_t> bytes);

// The buffer of one dense byte argument while its bytes arrive, filled from
// end to end. Its memory is asked for once, at the size the call named (which
// its command's limit has bounded before), and is never moved; only what has
// arrived is ever touched, so a call that names more than it sends holds what
// it sent, not what it named.
class ArrivingBytes {
 public:
  // The buffer of `size` bytes; the reason why not when that much memory
  // cannot be had.
  static Result<ArrivingBytes> make(std::size_t size);

  std::size_t size() const { return size_; }
  std::size_t filled() const { return filled_; }
  std::size_t rest() const { return size_ - filled_; }

  // Takes as much of `data` as fits in the rest; answers how much.
  std::size_t append(std::span<const std::uint8_t> data);
  // Room for at most `most` more bytes, never past the size named, for a
  // reader to fill; keep() then keeps as many of them as it filled.
  std::span<std::uint8_t> room(std::size_t most);
  void keep(std::size_t used);

  // The bytes, once rest() is 0.
  std::vector<std::uint8_t> take() &&;

 private:
  std::vector<std::uint8_t> bytes_;  // capacity: size_, asked for at once
  std::size_t size_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace orvane
