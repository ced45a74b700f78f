// The JSON writer: one buffer, no recursion, runs of plain characters copied
// whole.
#include "text/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "files/json_file.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr std::size_t kIndentStep = 2;
constexpr std::string_view kHexDigits = "0123456789abcdef";

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The library's escapes: short forms where JSON has them, \u00xx with
// lower-case digits for the other control characters.
void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      out += "\\u00";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0Fu];
  }
}

template <class Number>
void append_number(std::string& out, Number number) {
  std::array<char, 24> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), end);
}

// A value with no children of its own to write.
Status append_leaf(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      out += "null";
      return {};
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return {};
    case json::value_t::number_integer:
      append_number(out, value.get<std::int64_t>());
      return {};
    case json::value_t::number_unsigned:
      append_number(out, value.get<std::uint64_t>());
      return {};
    case json::value_t::string:
      return append_json_string(out, value.get_ref<const json::string_t&>());
    case json::value_t::number_float:
      append_json_number(out, value.get<double>());
      return {};
    default:
      // Binary values, which no JSON text holds, in the library's own layout.
      out += value.dump();
      return {};
  }
}

class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonForm form) : out_(out), pretty_(form == JsonForm::kPretty) {}

  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  Status write(const json& root) {
    if (Status begun = begin_value(root); !begun) return begun;
    while (!open_.empty()) {
      if (Status next = write_next(); !next) return next;
    }
    return {};
  }

 private:
  // An array or object whose children are being written.
  struct Open {
    const json* container;
    json::object_t::const_iterator next_member;
    std::size_t next_element;
    bool first;
  };

  // Writes a leaf or an empty container whole; opens any other container.
  Status begin_value(const json& value) {
    if (!value.is_structured()) return append_leaf(out_, value);
    if (open_.size() == static_cast<std::size_t>(kMaxStoredDepth)) return fail(kTooDeepText);
    const bool object = value.is_object();
    if (value.empty()) {
      out_ += object ? "{}" : "[]";
      return {};
    }
    out_ += object ? '{' : '[';
    const auto members =
        object ? value.get_ref<const json::object_t&>().cbegin() : json::object_t::const_iterator();
    open_.push_back({&value, members, 0, true});
    return {};
  }

  // The next child of the innermost open container, or its end.
  Status write_next() {
    Open& open = open_.back();
    const bool object = open.container->is_object();
    const bool more =
        object ? open.next_member != open.container->get_ref<const json::object_t&>().cend()
               : open.next_element < open.container->size();
    if (!more) {
      line_break(open_.size() - 1);
      out_ += object ? '}' : ']';
      open_.pop_back();
      return {};
    }
    if (!open.first) out_ += ',';
    open.first = false;
    line_break(open_.size());
    const json* child = nullptr;
    if (object) {
      if (Status key = append_json_string(out_, open.next_member->first); !key) return key;
      out_ += pretty_ ? ": " : ":";
      child = &open.next_member->second;
      ++open.next_member;
    } else {
      child = &(*open.container)[open.next_element++];
    }
    // May open a container, which moves `open`.
    return begin_value(*child);
  }

  void line_break(std::size_t depth) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(depth * kIndentStep, ' ');
  }

  std::string& out_;
  const bool pretty_;
  std::vector<Open> open_;
};

}  // namespace

Status append_json_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) return fail(kInvalidUtf8Text);
  append_valid_json_string(out, text);
  return {};
}

void append_valid_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain_from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (!needs_escape(c)) continue;
    out.append(text.substr(plain_from, at - plain_from));
    append_escape(out, c);
    plain_from = at + 1;
  }
  out.append(text.substr(plain_from));
  out += '"';
}

void append_json_number(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  // The library's own shortest round-trip form, as its writer calls it: the
  // same digits and layout without a writer and a text per number.
  std::array<char, 64> digits{};
  char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), end);
}

Status append_json_text(std::string& out, const json& value, JsonForm form) {
  return JsonWriter(out, form).write(value);
}

}  // namespace orvane
