// A minisign signature file and a public key, checked against one small
// fixed message the way the updater checks a package.
//
// Input: the first line is the public key as the configuration holds it
// (base64 of the two-line key file; an empty line means the program's own
// key); the rest is the signature file's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "updater/minisign.h"

namespace {

using namespace orvane;

// The message the seeds were signed over.
constexpr std::string_view kMessage = "orvane update package\n";

std::span<const std::uint8_t> message_bytes() {
  return {reinterpret_cast<const std::uint8_t*>(kMessage.data()), kMessage.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  std::string_view key_text = input.substr(0, line_end);
  const std::string_view file_text =
      line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1);
  if (key_text.empty()) key_text = app_config().updater.public_key;

  const Result<MinisignPublicKey> key = parse_minisign_public_key(key_text);
  const Result<MinisignSignature> signature = parse_minisign_signature(file_text);
  if (!key || !signature) return 0;
  const Status verified = verify_minisign(*key, *signature, message_bytes());
  // A signature only holds for the key it names.
  if (verified && signature->key_id != key->key_id) std::abort();
  return 0;
}
