// The body of a request to the headless host's routes, read as a page call's
// text (text/call_json.h): a file handed over as a byte array never becomes a
// tree of numbers, and nothing nested deeper than a call may be is passed on.
//
// An invocation may also carry dense byte arguments: its JSON text, then the
// bytes that the text names in "bytes", in that order, with the text's length
// in a header of the request (host_server.h). DenseInvocation reads such a
// body as it comes in, piece by piece, straight into one buffer per argument,
// once the byte arguments named have passed the layer's check; the buffer
// grows as its bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/desktop.h"
#include "text/call_json.h"

namespace orvane {

// The JSON object of a body; kCallTooDeepText for one nested too deeply,
// another reason for anything else that is not an object.
Result<nlohmann::json> body_object(std::string_view text);

// The window and the command an invocation names; the reason why not.
struct InvocationHead {
  std::string window;
  std::string cmd;
};
Result<InvocationHead> invocation_head(const nlohmann::json& body);

class DenseInvocation {
 public:
  // `text_length` is the header's number (nothing when it is none); the
  // body is `body_length` bytes long. `check` judges the byte arguments the
  // text names, as from a local page, before any buffer is made for them.
  DenseInvocation(std::optional<std::uint64_t> text_length, std::uint64_t body_length,
                  DeclaredBytesCheck check);

  // Takes the next bytes of the body, however it is cut. It never refuses
  // them, so the whole body is read and the connection stays in step; the
  // first fault or refusal is kept, and what comes after it is dropped.
  void take(const char* data, std::size_t size);

  // The check's refusal of the byte arguments named, or the text of a buffer
  // that could not be made (both the command's answer to the call, which
  // then never runs); nothing when there was none.
  const std::optional<std::string>& refusal() const { return refusal_; }

  // The invocation with its byte arguments in "args", marked dense; the
  // reason why not when the length is not within the body, the text is not
  // an object that names its bytes well, the bytes named are not exactly the
  // rest of the body, the body ended early, or the call was refused.
  Result<nlohmann::json> finish();

 private:
  void begin_bytes();
  void next_buffer();
  void settle();
  bool stopped() const { return fault_ || refusal_; }

  std::size_t text_length_;
  std::uint64_t bytes_length_;
  DeclaredBytesCheck check_;
  std::string text_;
  bool text_read_ = false;
  nlohmann::json call_;
  std::string cmd_;
  std::vector<DenseBytes> dense_;
  std::size_t next_ = 0;  // the argument that `filling_` fills
  ArrivingBytes filling_;
  std::optional<Error> fault_;
  std::optional<std::string> refusal_;
};

}  // namespace orvane
