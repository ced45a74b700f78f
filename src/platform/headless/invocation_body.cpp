/*
 * Reads a request body as a JSON call, or as JSON text followed by raw byte arguments.
 * DenseInvocation gets the body through take in pieces of any size. The first text_length_ bytes
 * are kept as text, and begin_bytes parses and checks them. Later pieces then fill one buffer per
 * argument, and settle moves each full buffer into call_["args"]. The first fault or refusal stops
 * all further work, and finish reports it.
 */
#include "platform/headless/invocation_body.h"

#include <algorithm>
#include <span>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kBadCallLengthText =
    "the X-Call-Length is not a number within the body's length";
constexpr const char* kBytesLengthText = "the bytes the call names do not fill the rest of the body";

}  // namespace

Result<nlohmann::json> body_object(std::string_view text) {
  Result<nlohmann::json> body = parse_call_json(text);
  // A too-deep call keeps its own error so the caller can tell it apart; every other parse
  // failure, and any non-object, gets the one generic text.
  if (!body && body.error().kind() == ErrorKind::kCallTooDeep) return fail(body.error());
  if (!body || !body->is_object()) return fail("the body must be a JSON object");
  return body;
}

Result<InvocationHead> invocation_head(const nlohmann::json& body) {
  auto window = body.find("window");
  auto cmd = body.find("cmd");
  if (window == body.end() || !window->is_string()) return fail("\"window\" must be a window label");
  if (cmd == body.end() || !cmd->is_string()) return fail("\"cmd\" must be a command name");
  return InvocationHead{window->get<std::string>(), cmd->get<std::string>()};
}

DenseInvocation::DenseInvocation(std::optional<std::uint64_t> text_length,
                                 std::uint64_t body_length, DeclaredBytesCheck check)
    : text_length_(text_length.value_or(0)),
      bytes_length_(body_length - text_length_),
      check_(std::move(check)) {
  // A missing header gives a text length of 0. A header above the body length is recorded as a
  // fault here, so take stops before begin_bytes reads bytes_length_. With a header of 10 and a
  // body of 25, bytes_length_ is 15.
  if (!text_length || *text_length > body_length) fault_.emplace(kBadCallLengthText);
}

void DenseInvocation::take(const char* data, std::size_t size) {
  // The loop also runs once with no data while the text is unread, so a text length of 0 reaches
  // begin_bytes at once.
  while (!stopped() && (size > 0 || !text_read_)) {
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
    // Data arriving after every named argument is full can't belong to any argument.
    if (next_ == dense_.size()) {
      fault_.emplace(kBytesLengthText);
      return;
    }
    // The buffer takes at most what it still lacks and says how much it took; the rest stays in
    // data for the next argument once settle has made its buffer.
    const std::size_t part =
        filling_.append(std::span(reinterpret_cast<const std::uint8_t*>(data), size));
    data += part;
    size -= part;
    settle();
  }
}

Result<nlohmann::json> DenseInvocation::finish() {
  if (fault_) return fail(*fault_);
  if (refusal_) return fail(*refusal_);
  if (!text_read_ || next_ < dense_.size()) return fail("the body ended early");
  return std::move(call_);
}

void DenseInvocation::begin_bytes() {
  Result<nlohmann::json> call = body_object(text_);
  // Swapping with an empty string frees the text's memory, which can be large, before the bytes
  // arrive.
  std::string().swap(text_);
  if (!call) {
    fault_ = std::move(call.error());
    return;
  }
  Result<InvocationHead> head = invocation_head(*call);
  if (!head) {
    fault_ = std::move(head.error());
    return;
  }
  Result<std::vector<DenseBytes>> dense = take_dense_bytes(*call);
  if (!dense) {
    fault_ = std::move(dense.error());
    return;
  }
  std::uint64_t named = 0;
  for (const DenseBytes& bytes : *dense) named += bytes.size;
  // With a body of 1000 bytes and a text length of 200, the sizes named must add up to exactly
  // 800.
  if (named != bytes_length_) {
    fault_.emplace(kBytesLengthText);
    return;
  }
  // The check only runs when the call names byte arguments.
  if (!dense->empty()) {
    Status taken = check_(DeclaredBytes{.command = head->cmd, .window = head->window,
                                        .origin = PageOrigin::kLocal, .named = *dense});
    if (!taken) {
      refusal_ = taken.error().text();
      return;
    }
  }
  call_ = std::move(*call);
  cmd_ = std::move(head->cmd);
  dense_ = std::move(*dense);
  // Settle runs here as well as in take, so any argument already full is attached before more data
  // comes.
  next_buffer();
  settle();
}

// The buffer of the next argument, at its checked size.
void DenseInvocation::next_buffer() {
  if (next_ >= dense_.size()) return;
  Result<ArrivingBytes> buffer = ArrivingBytes::make(dense_[next_].size);
  if (!buffer) {
    // A buffer that can't be made becomes the command's invalid-arguments answer, a refusal rather
    // than a fault.
    refusal_ = invalid_args_text(cmd_, dense_[next_].key, buffer.error().text());
    return;
  }
  filling_ = std::move(*buffer);
}

// Puts every full argument into the call, and makes the next one's buffer.
void DenseInvocation::settle() {
  while (!stopped() && next_ < dense_.size() && filling_.rest() == 0) {
    attach_dense_bytes(call_["args"], dense_[next_].key, std::move(filling_).take());
    // The moved-from buffer is reset before next_buffer, which leaves it empty when no argument is
    // left.
    filling_ = ArrivingBytes();
    ++next_;
    next_buffer();
  }
}

}  // namespace orvane
