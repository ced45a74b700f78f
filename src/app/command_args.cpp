/*
 * Decodes a page's arguments object into typed entries that follow a command row, and hands them
 * back by key and type. decode_command_args walks the row in order and moves each value into a
 * variant entry. The accessors then look the entry up by key and throw logic_error when the key or
 * the type is wrong. describe and mismatch build the error texts, and check_dense_arguments
 * screens dense byte arguments by name and size before any of their bytes is read.
 */
#include "app/command_args.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "text/call_json.h"

namespace orvane {

namespace {

using Json = nlohmann::json;

// Longer strings are named by kind only, so a mistaken document does not end
// up inside an error text.
constexpr std::size_t kShownValueLimit = 40;
// The upper bound for each element when bytes arrive as a JSON array of integers.
constexpr std::uint64_t kByteMax = 255;

// Only binary values tagged with kDenseBytesSubtype count as dense; an untagged binary value is a
// byte array from the call's reader and is described as an array.
bool is_dense(const Json& value) {
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == kDenseBytesSubtype;
}

std::string describe(const Json& value) {
  if (is_dense(value)) return "bytes";
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("the boolean ") + (value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + value.dump();
    case Json::value_t::string: {
      // The length is measured on the dumped form, quotes and escapes included, so a 39-character
      // plain string dumps to 41 and is shown only as "a long string"; invalid UTF-8 is replaced
      // instead of throwing.
      std::string shown = value.dump(-1, ' ', false, Json::error_handler_t::replace);
      if (shown.size() > kShownValueLimit) return "a long string";
      return "the string " + shown;
    }
    case Json::value_t::array:
    case Json::value_t::binary:  // a byte array as the call's reader keeps it
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

std::string mismatch(std::string_view expected, const Json& found) {
  return "expected " + std::string(expected) + ", found " + describe(found);
}

bool is_byte(const Json& value) {
  // Unsigned and signed integers are checked apart: -1 fails the signed range, and a float such as
  // 1.0 is never a byte.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= kByteMax;
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    return number >= 0 && number <= static_cast<std::int64_t>(kByteMax);
  }
  return false;
}

Result<std::vector<std::uint8_t>> decode_bytes(Json& value) {
  // The call's reader has already read a well-formed byte array into bytes.
  if (value.is_binary()) {
    // The vector is moved out of the binary value, leaving it empty in args; this is one reason
    // decoding takes args by value.
    return std::move(static_cast<std::vector<std::uint8_t>&>(value.get_binary()));
  }
  if (!value.is_array()) {
    return fail(mismatch("an array of bytes (integers 0 to 255)", value));
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  // Stops at the first bad element; for example, [1, 300] fails with "expected a byte (0 to 255),
  // found the number 300 at index 1".
  for (std::size_t index = 0; index < value.size(); ++index) {
    const Json& element = value[index];
    if (!is_byte(element)) {
      return fail(mismatch("a byte (0 to 255)", element) + " at index " +
                  std::to_string(index));
    }
    // is_byte has already limited the value to 0 through 255, so reading it as uint64 and
    // narrowing keeps it unchanged.
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return bytes;
}

}  // namespace

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " +
         std::string(key);
}

const std::string& CommandArgs::string(std::string_view key) const {
  return std::get<std::string>(find(key, ArgType::string));
}

bool CommandArgs::boolean(std::string_view key) const {
  return std::get<bool>(find(key, ArgType::boolean));
}

const std::vector<std::uint8_t>& CommandArgs::bytes(std::string_view key) const {
  // The reference points into the shared vector, so it lives as long as this CommandArgs keeps the
  // entry.
  return *shared_bytes(key);
}

std::shared_ptr<const std::vector<std::uint8_t>> CommandArgs::shared_bytes(
    std::string_view key) const {
  return std::get<std::shared_ptr<const std::vector<std::uint8_t>>>(find(key, ArgType::bytes));
}

const nlohmann::json& CommandArgs::any(std::string_view key) const {
  return std::get<nlohmann::json>(find(key, ArgType::any));
}

const CommandArgs::Value& CommandArgs::find(std::string_view key,
                                            ArgType type) const {
  // Linear search in row order; the first entry with the key decides, and a wrong type there
  // throws rather than searching on.
  for (const Entry& entry : entries_) {
    if (entry.key != key) continue;
    if (entry.type != type) {
      throw std::logic_error("command argument `" + std::string(key) +
                             "` is read with the wrong type");
    }
    return entry.value;
  }
  throw std::logic_error("command argument `" + std::string(key) +
                         "` is not in the command's row");
}

Status check_dense_arguments(std::string_view command, std::span<const ArgSpec> row,
                             std::span<const DenseBytes> named) {
  // seen is indexed by the spec's position in the row, so naming the same argument twice is
  // caught, and the count of names can never exceed the row's size.
  std::vector<bool> seen(row.size(), false);
  for (const DenseBytes& bytes : named) {
    const auto spec = std::ranges::find(row, bytes.key, &ArgSpec::key);
    if (spec == row.end()) {
      return fail(invalid_args_text(command, bytes.key, "the command takes no such argument"));
    }
    if (spec->type != ArgType::bytes) {
      return fail(invalid_args_text(command, bytes.key, "the argument takes no bytes"));
    }
    const auto place = static_cast<std::size_t>(spec - row.begin());
    if (seen[place]) return fail(invalid_args_text(command, bytes.key, "it is named twice"));
    seen[place] = true;
    // For example, a spec with max_bytes 1024 that is named with size 2048 is refused with both
    // numbers; the default max_bytes of 0 refuses any nonzero size.
    if (bytes.size > spec->max_bytes) {
      return fail(invalid_args_text(command, bytes.key,
                                    "the bytes named, " + std::to_string(bytes.size) +
                                        ", are more than its " + std::to_string(spec->max_bytes)));
    }
  }
  return {};
}

Result<CommandArgs> decode_command_args(std::string_view command,
                                        std::span<const ArgSpec> row,
                                        nlohmann::json args) {
  // Null, arrays and scalars become an empty object, so the first row key is then reported
  // missing.
  if (!args.is_object()) args = Json::object();
  CommandArgs decoded;
  decoded.entries_.reserve(row.size());
  for (const ArgSpec& spec : row) {
    // Only the row's keys are looked up, so extra keys in args are never read.
    auto found = args.find(spec.key);
    if (found == args.end()) {
      return fail(invalid_args_text(command, spec.key,
                                    missing_key_text(command, spec.key)));
    }
    Json& value = *found;
    auto reject = [&](std::string_view reason) {
      return fail(invalid_args_text(command, spec.key, reason));
    };
    CommandArgs::Value typed;
    switch (spec.type) {
      case ArgType::string:
        if (!value.is_string()) return reject(mismatch("a string", value));
        // The string is moved out of args rather than copied.
        typed = std::move(value.get_ref<std::string&>());
        break;
      case ArgType::boolean:
        if (!value.is_boolean()) return reject(mismatch("a boolean", value));
        typed.emplace<bool>(value.get<bool>());
        break;
      case ArgType::bytes: {
        auto bytes = decode_bytes(value);
        if (!bytes) return reject(bytes.error().text());
        // Wrapped in a shared pointer so that shared_bytes can hand it out without a copy.
        typed = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
        break;
      }
      case ArgType::any:
        // Dense bytes are refused for any; a plain binary value passes and goes through
        // as_plain_json.
        if (is_dense(value)) return reject(mismatch("a JSON value", value));
        typed.emplace<nlohmann::json>(as_plain_json(std::move(value)));
        break;
    }
    // Entries keep the row's order, one for each spec.
    decoded.entries_.push_back({spec.key, spec.type, std::move(typed)});
  }
  return decoded;
}

}  // namespace orvane
