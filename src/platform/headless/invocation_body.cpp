#include "platform/headless/invocation_body.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kBadCallLengthText =
    "the X-Call-Length is not a number within the body's length";
constexpr const char* kBytesLengthText = "the bytes the call names do not fill the rest of the body";

}  // namespace

Result<nlohmann::json> body_object(std::string_view text) {
  Result<nlohmann::json> body = parse_call_json(text);
  if (!body && body.error().kind() == ErrorKind::kCallTooDeep) return fail(body.error());
  if (!body || !body->is_object()) return fail("the body must be a JSON object");
  return body;
}

DenseInvocation::DenseInvocation(std::optional<std::uint64_t> text_length,
                                 std::uint64_t body_length)
    : text_length_(text_length.value_or(0)), bytes_length_(body_length - text_length_) {
  if (!text_length || *text_length > body_length) fault_ = kBadCallLengthText;
}

void DenseInvocation::take(const char* data, std::size_t size) {
  while (!fault_ && (size > 0 || !text_read_)) {
    if (!text_read_) {
      const std::size_t part = std::min(size, text_length_ - text_.size());
      text_.append(data, part);
      data += part;
      size -= part;
      if (text_.size() < text_length_) return;
      text_read_ = true;
      begin_bytes();
      continue;
    }
    if (next_ == dense_.size()) {
      fault_ = kBytesLengthText;
      return;
    }
    const std::size_t part = std::min(size, filling_.size() - filled_);
    std::memcpy(filling_.data() + filled_, data, part);
    filled_ += part;
    data += part;
    size -= part;
    settle();
  }
}

Result<nlohmann::json> DenseInvocation::finish() {
  if (fault_) return fail(*fault_);
  if (!text_read_ || next_ < dense_.size()) return fail("the body ended early");
  return std::move(call_);
}

void DenseInvocation::begin_bytes() {
  Result<nlohmann::json> call = body_object(text_);
  if (!call) {
    fault_ = call.error();
    return;
  }
  Result<std::vector<DenseBytes>> dense = take_dense_bytes(*call);
  if (!dense) {
    fault_ = dense.error();
    return;
  }
  std::uint64_t named = 0;
  for (const DenseBytes& bytes : *dense) named += bytes.size;
  if (named != bytes_length_) {
    fault_ = kBytesLengthText;
    return;
  }
  call_ = std::move(*call);
  dense_ = std::move(*dense);
  if (!dense_.empty()) filling_ = file_buffer(dense_.front().size);
  settle();
}

// Puts every full argument into the call, and makes the next one's buffer.
void DenseInvocation::settle() {
  while (next_ < dense_.size() && filled_ == filling_.size()) {
    attach_dense_bytes(call_["args"], dense_[next_].key, std::move(filling_));
    filled_ = 0;
    filling_ = ++next_ < dense_.size() ? file_buffer(dense_[next_].size) : std::vector<std::uint8_t>();
  }
}

}  // namespace orvane
