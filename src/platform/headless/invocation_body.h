// The body of a request to the headless host's routes, read as a page call's
// text (text/call_json.h): a file handed over as a byte array never becomes a
// tree of numbers, and nothing nested deeper than a call may be is passed on.
//
// An invocation may also carry dense byte arguments: its JSON text, then the
// bytes that the text names in "bytes", in that order, with the text's length
// in a header of the request (host_server.h). DenseInvocation reads such a
// body as it comes in, piece by piece, straight into one buffer per argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "text/call_json.h"

namespace orvane {

// The JSON object of a body; kCallTooDeepText for one nested too deeply,
// another reason for anything else that is not an object.
Result<nlohmann::json> body_object(std::string_view text);

class DenseInvocation {
 public:
  // `text_length` is the header's number (nothing when it is none); the
  // body is `body_length` bytes long.
  DenseInvocation(std::optional<std::uint64_t> text_length, std::uint64_t body_length);

  // Takes the next bytes of the body, however it is cut. It never refuses
  // them, so the whole body is read and the connection stays in step; the
  // first fault is kept for finish().
  void take(const char* data, std::size_t size);

  // The invocation with its byte arguments in "args", marked dense; the
  // reason why not when the length is not within the body, the text is not
  // an object that names its bytes well, the bytes named are not exactly the
  // rest of the body, or the body ended early.
  Result<nlohmann::json> finish();

 private:
  void begin_bytes();
  void settle();

  std::size_t text_length_;
  std::uint64_t bytes_length_;
  std::string text_;
  bool text_read_ = false;
  nlohmann::json call_;
  std::vector<DenseBytes> dense_;
  std::size_t next_ = 0;  // the argument that `filling_` fills
  std::vector<std::uint8_t> filling_;
  std::size_t filled_ = 0;
  std::optional<std::string> fault_;
};

}  // namespace orvane
