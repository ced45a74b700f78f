#include "text/call_json.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kArgumentsKey = "args";
constexpr unsigned kByteMax = 255;

// The read position in the text, shared by the JSON library's reader and the
// byte reader: the library reads through CursorIterator one character at a
// time and never ahead of the token it is on, so when it reports the "[" of a
// byte array, the byte reader can take the elements from here and leave the
// cursor on the closing "]" for the library to read on.
struct TextCursor {
  const char* at;
  const char* end;
};

class CursorIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CursorIterator(TextCursor* cursor, bool at_end) : cursor_(cursor), at_end_(at_end) {}

  const char& operator*() const { return *cursor_->at; }
  CursorIterator& operator++() {
    ++cursor_->at;
    return *this;
  }
  CursorIterator operator++(int) {
    CursorIterator before = *this;
    ++cursor_->at;
    return before;
  }
  friend bool operator==(const CursorIterator& a, const CursorIterator& b) {
    return a.position() == b.position();
  }

 private:
  const char* position() const { return at_end_ ? cursor_->end : cursor_->at; }

  TextCursor* cursor_;
  bool at_end_;
};

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

unsigned digit_of(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// Where the bytes go: an exact-size buffer filled through a pointer held in a
// register (a store through a byte pointer may alias anything, so the
// vector's own end would be reloaded and stored again for every byte).
struct ByteSink {
  std::uint8_t* next;
  std::uint8_t* limit;

  bool put(unsigned value) {
    if (next == limit) return false;
    *next++ = static_cast<std::uint8_t>(value);
    return true;
  }
};

// Reads elements written without spaces ("137,80,78"), as pages write them,
// from the start of an element, for as long as they come so; answers where
// it stopped: at the closing "]" (then `closed`), or at the start of an
// element it leaves to the careful reader. Each element is taken in a few
// steps without a branch on its digits, which random bytes would mispredict.
const char* read_plain_elements(const char* at, const char* const end, ByteSink& sink,
                                bool& closed) {
  // Four characters hold any byte and the character after it.
  while (end - at >= 4) {
    const unsigned d0 = digit_of(at[0]);
    const unsigned d1 = digit_of(at[1]);
    const unsigned d2 = digit_of(at[2]);
    const unsigned one = static_cast<unsigned>(d0 <= 9);
    const unsigned two = one & static_cast<unsigned>(d1 <= 9);
    const unsigned three = two & static_cast<unsigned>(d2 <= 9);
    const unsigned length = one + two + three;
    // The value of one, two or three digits picked by arithmetic, not by a
    // branch (the unused terms may overflow; they are multiplied by zero).
    const unsigned by_two = d0 * 10 + d1;
    const unsigned by_three = by_two * 10 + d2;
    const unsigned value = d0 + (by_two - d0) * two + (by_three - by_two) * three;
    const char next = at[length];
    const bool plain = (length != 0) & (value <= kByteMax) & !((d0 == 0) & (length > 1)) &
                       ((next == ',') | (next == ']'));
    if (!plain) return at;
    // Room is certain: each element here ends at a comma or at the first "]",
    // and the buffer holds one more than the commas before it.
    *sink.next++ = static_cast<std::uint8_t>(value);
    at += length;
    if (next == ']') {
      closed = true;
      return at;
    }
    ++at;
  }
  return at;
}

// The commas in [at, end), eight characters at a time: a comma becomes a
// zero byte, and each zero byte sets exactly its own top bit.
std::size_t count_commas(const char* at, const char* end) {
  constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2CULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  std::size_t commas = 0;
  for (; end - at >= 8; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t x = word ^ kCommas;
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    commas += static_cast<std::size_t>(std::popcount(zero));
  }
  return commas + static_cast<std::size_t>(std::count(at, end, ','));
}

// The most elements the array can hold: one more than the commas before the
// first "]" (a byte array holds no other "]"); none when there is no "]".
std::optional<std::size_t> most_elements(const char* at, const char* end) {
  const void* close = std::memchr(at, ']', static_cast<std::size_t>(end - at));
  if (close == nullptr) return std::nullopt;
  return count_commas(at, static_cast<const char*>(close)) + 1;
}

// A buffer of many megabytes is filled once from end to end: asked for the
// system's large pages, it costs a few dozen page faults instead of one per
// 4 KiB, which made up most of the time of reading a large file.
void ask_for_large_pages(void* start, std::size_t size) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(kLargePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// A buffer of `size` bytes for an array about to be read into it from end to
// end.
std::vector<std::uint8_t> file_buffer(std::size_t size) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  ask_for_large_pages(bytes.data(), size);
  bytes.resize(size);
  return bytes;
}

// Reads the elements of an array whose "[" is already read, up to the closing
// "]", which it leaves unread. False, with `cursor` where it was, when an
// element is anything but a plain integer 0 to 255 in JSON's own notation
// (no sign, no leading zero, no fraction, no exponent).
bool read_byte_elements(TextCursor& cursor, std::vector<std::uint8_t>& bytes) {
  const char* at = cursor.at;
  const char* const end = cursor.end;
  auto skip_space = [&] {
    while (at != end && is_space(*at)) ++at;
  };
  skip_space();
  if (at != end && *at == ']') {
    cursor.at = at;
    return true;
  }
  // Only an array that starts like a byte array is measured and sized.
  if (at == end || !is_digit(*at)) return false;
  const std::optional<std::size_t> most = most_elements(at, end);
  if (!most) return false;
  bytes = file_buffer(*most);
  ByteSink sink{bytes.data(), bytes.data() + bytes.size()};
  auto finish = [&] {
    bytes.resize(static_cast<std::size_t>(sink.next - bytes.data()));
    cursor.at = at;
    return true;
  };
  for (;;) {
    bool closed = false;
    at = read_plain_elements(at, end, sink, closed);
    if (closed) return finish();
    // One element the careful way: spaces around it, or near the text's end.
    skip_space();
    if (at == end || !is_digit(*at)) return false;
    unsigned value = digit_of(*at++);
    if (value != 0) {
      for (int more = 0; more < 2 && at != end && is_digit(*at); ++more) {
        value = value * 10 + digit_of(*at++);
      }
    }
    if (value > kByteMax) return false;
    if (at != end && (is_digit(*at) || *at == '.' || *at == 'e' || *at == 'E')) return false;
    if (!sink.put(value)) return false;
    skip_space();
    if (at == end) return false;
    if (*at == ']') return finish();
    if (*at != ',') return false;
    ++at;
  }
}

// Builds the tree as the library's own reader does, the byte arrays of the
// arguments object excepted. The stack holds the open arrays and objects;
// an entry of null stands for a byte array the byte reader has already read,
// whose "]" is still to come.
class CallBuilder {
 public:
  explicit CallBuilder(TextCursor& cursor) : cursor_(cursor) {}

  bool null() { return add(Json(nullptr)) != nullptr; }
  bool boolean(bool value) { return add(Json(value)) != nullptr; }
  bool number_integer(Json::number_integer_t value) { return add(Json(value)) != nullptr; }
  bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)) != nullptr; }
  bool number_float(Json::number_float_t value, const std::string&) {
    return add(Json(value)) != nullptr;
  }
  bool string(std::string& value) { return add(Json(std::move(value))) != nullptr; }
  bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t) {
    if (!may_open()) return false;
    const bool arguments =
        open_.size() == 1 && open_.back()->is_object() && key_ == kArgumentsKey;
    Json* made = add(Json::object());
    if (arguments) arguments_ = made;
    open_.push_back(made);
    return true;
  }
  bool key(std::string& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }

  bool start_array(std::size_t) {
    if (!may_open()) return false;
    if (arguments_ != nullptr && !open_.empty() && open_.back() == arguments_) {
      std::vector<std::uint8_t> bytes;
      if (read_byte_elements(cursor_, bytes)) {
        add(Json::binary(std::move(bytes)));
        open_.push_back(nullptr);
        return true;
      }
    }
    open_.push_back(add(Json::array()));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    return false;
  }

  Json take_root() { return std::move(root_); }
  const std::string& error() const { return error_; }
  ErrorKind error_kind() const { return error_kind_; }

 private:
  // False, with the error set, when one more container would be too deep.
  bool may_open() {
    if (open_.size() < static_cast<std::size_t>(kMaxCallDepth)) return true;
    error_ = kCallTooDeepText;
    error_kind_ = ErrorKind::kCallTooDeep;
    return false;
  }

  // Places `value` in the open container (or as the root) and answers where
  // it now lives.
  Json* add(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& member = parent[key_];
    member = std::move(value);
    return &member;
  }

  TextCursor& cursor_;
  Json root_;
  std::vector<Json*> open_;
  std::string key_;
  Json* arguments_ = nullptr;
  std::string error_;
  ErrorKind error_kind_ = ErrorKind::kOther;
};

constexpr const char* kNamedBytesText = "the bytes a call names must be [key, size] pairs";
constexpr const char* kTooManyBytesText = "the byte arguments are larger than a call may be";
constexpr const char* kTooManyArgumentsText = "a call names at most 8 byte arguments";
static_assert(kMaxDenseArguments == 8, "the text names the limit");

}  // namespace

Result<nlohmann::json> parse_call_json(std::string_view text) {
  TextCursor cursor{text.data(), text.data() + text.size()};
  CallBuilder builder(cursor);
  const bool read = Json::sax_parse(CursorIterator(&cursor, false), CursorIterator(&cursor, true),
                                    &builder);
  if (!read) {
    return fail(builder.error().empty() ? "not a JSON text" : builder.error(), builder.error_kind());
  }
  return builder.take_root();
}

nlohmann::json as_plain_json(nlohmann::json value) {
  if (!value.is_binary()) return value;
  const std::vector<std::uint8_t>& bytes = value.get_binary();
  return Json(bytes);
}

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

Result<std::vector<DenseBytes>> take_dense_bytes(nlohmann::json& call) {
  auto member = call.find("bytes");
  if (member == call.end()) return std::vector<DenseBytes>{};
  const Json named = std::move(*member);
  call.erase(member);
  const auto args = call.find(kArgumentsKey);
  const bool args_hold = args != call.end() && args->is_object();
  if (!named.is_array() || (args != call.end() && !args_hold && !args->is_null())) {
    return fail(kNamedBytesText);
  }
  if (named.size() > kMaxDenseArguments) return fail(kTooManyArgumentsText);
  std::vector<DenseBytes> declared;
  std::size_t total = 0;
  for (const Json& pair : named) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
        !pair[1].is_number_unsigned()) {
      return fail(kNamedBytesText);
    }
    const std::string& key = pair[0].get_ref<const std::string&>();
    const std::uint64_t size = pair[1].get<std::uint64_t>();
    const bool named_before = std::ranges::any_of(
        declared, [&](const DenseBytes& earlier) { return earlier.key == key; });
    if (named_before || (args_hold && args->contains(key))) {
      return fail("the byte argument `" + key + "` is named twice");
    }
    if (size > kMaxCallBytes - total) return fail(kTooManyBytesText);
    total += static_cast<std::size_t>(size);
    declared.push_back({key, static_cast<std::size_t>(size)});
  }
  return declared;
}

void attach_dense_bytes(nlohmann::json& args, const std::string& key,
                        std::vector<std::uint8_t> bytes) {
  if (args.is_null()) args = Json::object();
  args[key] = Json::binary(std::move(bytes), kDenseBytesSubtype);
}

Result<ArrivingBytes> ArrivingBytes::make(std::size_t size) {
  ArrivingBytes buffer;
  try {
    buffer.bytes_.reserve(size);
  } catch (const std::exception&) {
    return fail("there is no memory for its " + std::to_string(size) + " bytes");
  }
  buffer.size_ = size;
  if (size > 0) ask_for_large_pages(buffer.bytes_.data(), size);
  return buffer;
}

std::size_t ArrivingBytes::append(std::span<const std::uint8_t> data) {
  const std::size_t part = std::min(data.size(), rest());
  bytes_.insert(bytes_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(part));
  filled_ += part;
  return part;
}

std::span<std::uint8_t> ArrivingBytes::room(std::size_t most) {
  // Within the capacity asked for at first: nothing moves, and only this
  // room is touched.
  bytes_.resize(filled_ + std::min(most, rest()));
  return std::span(bytes_).subspan(filled_);
}

void ArrivingBytes::keep(std::size_t used) {
  filled_ += std::min(used, bytes_.size() - filled_);
  bytes_.resize(filled_);
}

std::vector<std::uint8_t> ArrivingBytes::take() && { return std::move(bytes_); }

}  // namespace orvane
