// Stored JSON texts of the database and the checks before storing.
#include "db/stored_json.h"

#include <utility>
#include <vector>

#include "db/json_value_builder.h"
#include "files/json_file.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

using nlohmann::json;

// Parser events that check what parse_stored_record checks (the parser itself
// refuses text that is not valid UTF-8) and build only one member of the
// top-level object.
class MemberReader {
 public:
  explicit MemberReader(std::string_view key) : key_(key) {}

  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;

  json take_member() { return std::move(member_); }

  // The parser's event interface.
  bool null() { return leaf(json(nullptr)); }
  bool boolean(bool value) { return leaf(json(value)); }
  bool number_integer(json::number_integer_t value) { return leaf(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return leaf(json(value)); }
  bool number_float(json::number_float_t value, const json::string_t&) {
    return leaf(json(value));
  }
  bool string(json::string_t& value) { return leaf(json(std::move(value))); }
  bool binary(json::binary_t& value) { return leaf(json(std::move(value))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    if (builder_.active()) {
      builder_.key(std::move(name));
    } else if (depth_ == 1 && name == key_) {
      builder_.begin(member_);  // a later copy of the key replaces the value
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  bool leaf(json&& value) {
    if (builder_.active()) builder_.leaf(std::move(value));
    return true;
  }

  bool open(json&& container) {
    if (depth_ == kMaxStoredDepth) return false;
    ++depth_;
    if (builder_.active()) builder_.open(std::move(container));
    return true;
  }

  bool close() {
    --depth_;
    if (builder_.active()) builder_.close();
    return true;
  }

  std::string_view key_;
  int depth_ = 0;  // containers open around the next event
  json member_;
  JsonValueBuilder builder_;
};

}  // namespace

Status check_storable(const json& value) {
  // Walked with an explicit stack, so that the check itself never recurses.
  std::vector<std::pair<const json*, int>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (node->is_string()) {
      if (!is_valid_utf8(node->get_ref<const json::string_t&>())) return fail(kInvalidUtf8Text);
      continue;
    }
    if (!node->is_structured()) continue;
    if (depth == kMaxStoredDepth) return fail(kTooDeepText);
    for (auto child = node->cbegin(); child != node->cend(); ++child) {
      if (node->is_object() && !is_valid_utf8(child.key())) return fail(kInvalidUtf8Text);
      pending.emplace_back(&*child, depth + 1);
    }
  }
  return {};
}

std::optional<json> parse_stored_record(std::string_view text) {
  json value = json::parse(text, /*cb=*/nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !check_storable(value)) return std::nullopt;
  return value;
}

std::optional<json> parse_stored_member(std::string_view text, std::string_view key) {
  MemberReader reader(key);
  if (!json::sax_parse(text, &reader)) return std::nullopt;
  return reader.take_member();
}

}  // namespace orvane
