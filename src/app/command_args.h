// The JSON arguments of one command call: the types a command row can list,
// and the decoding of a page's arguments object into typed values.
//
// Decoding walks the row in order and stops at the first key that is missing
// or of the wrong type, answering the invalid-args text for that key. Keys the
// row does not list are ignored. Once decoded, every key of the row can be read
// through the accessor of its type without failing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "text/call_json.h"

namespace orvane {

// `bytes` is a JSON array of integers 0 to 255, or the binary value the
// call's reader (text/call_json.h) made of one, or a dense byte argument that
// a desktop layer carried beside the call's text; `any` is any JSON value,
// null included, a binary value given back as its array. A record is `any`:
// its command's reader judges its type, the whole value's as its fields'. A
// dense byte argument is bytes and nothing else: given for any other type,
// it is refused as bytes.
enum class ArgType { string, boolean, bytes, any };

struct ArgSpec {
  std::string key;
  ArgType type;
  // For `bytes`: the most the argument may hold. A desktop layer asks it of a
  // dense argument's named size before it reads a byte (see
  // check_dense_arguments); the command's own check holds the same limit.
  std::size_t max_bytes = 0;

  bool operator==(const ArgSpec&) const = default;
};

// The invalid-args text, invalid_args_text(), is text/call_json.h's.

// "command <command> missing required key <key>"
std::string missing_key_text(std::string_view command, std::string_view key);

class CommandArgs {
 public:
  CommandArgs() = default;

  // Accessors for keys of the command's row, each with the row's type. Asking
  // for a key the row does not list, or with another type, is a programming
  // error and throws std::logic_error (the dispatcher turns it into an error
  // answer).
  const std::string& string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const std::vector<std::uint8_t>& bytes(std::string_view key) const;
  // The same bytes, shared: a command that keeps a large file past its
  // handler's return (an export) holds it without a copy.
  std::shared_ptr<const std::vector<std::uint8_t>> shared_bytes(std::string_view key) const;
  const nlohmann::json& any(std::string_view key) const;

 private:
  friend Result<CommandArgs> decode_command_args(std::string_view command,
                                                 std::span<const ArgSpec> row,
                                                 nlohmann::json args);

  // Objects and `any` values are both kept as JSON; the type tells them apart.
  using Value = std::variant<std::string, bool, nlohmann::json,
                             std::shared_ptr<const std::vector<std::uint8_t>>>;
  struct Entry {
    std::string key;
    ArgType type;
    Value value;
  };

  const Value& find(std::string_view key, ArgType type) const;

  std::vector<Entry> entries_;
};

// Judges the dense byte arguments (text/call_json.h) that a call of `command`
// names, against its `row`, before any of their bytes is read: the
// invalid-args text of the first key the row lists with another type or not
// at all, of a key named twice, or of a size above the argument's max_bytes.
// So a call names at most as many as the row takes. The work is linear in the
// names (each is compared with the row, never with the others).
Status check_dense_arguments(std::string_view command, std::span<const ArgSpec> row,
                             std::span<const DenseBytes> named);

// Decodes `args` (the page's arguments object) against `row`, moving values
// out of it. A value that is not a JSON object counts as an empty object.
Result<CommandArgs> decode_command_args(std::string_view command,
                                        std::span<const ArgSpec> row,
                                        nlohmann::json args);

}  // namespace orvane
