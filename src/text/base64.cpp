/*
 * Encodes through OpenSSL's block encoder in pieces sized for its int lengths, derives the URL
 * form from the standard text, and checks alphabet, length and padding placement before decoding.
 */
#include "text/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace orvane {
namespace {

// EVP_EncodeBlock takes an int length, so long inputs go in whole groups of
// three bytes, which keeps every piece's output free of padding but the last.
constexpr std::size_t kPieceBytes = 3 * (std::numeric_limits<int>::max() / 8);

void append_encoded(std::string& out, std::string_view piece) {
  const std::size_t start = out.size();
  // Four characters per group of three, rounded up, plus the encoder's terminator: 5 bytes give 8
  // + 1 = 9, and the resize to `written` then drops the terminator.
  out.resize(start + 4 * ((piece.size() + 2) / 3) + 1);  // +1: the terminator
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                      reinterpret_cast<const unsigned char*>(piece.data()),
                      static_cast<int>(piece.size()));
  out.resize(start + static_cast<std::size_t>(written));
}

}  // namespace

std::string base64_standard(std::string_view bytes) {
  std::string out;
  out.reserve(4 * ((bytes.size() + 2) / 3) + 1);
  // The strict comparison leaves the last piece, possibly empty, to the call after the loop, so an
  // empty input still yields an empty text.
  while (bytes.size() > kPieceBytes) {
    append_encoded(out, bytes.substr(0, kPieceBytes));
    bytes.remove_prefix(kPieceBytes);
  }
  append_encoded(out, bytes);
  return out;
}

std::string base64url_unpadded(std::string_view bytes) {
  std::string out = base64_standard(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  std::replace(out.begin(), out.end(), '+', '-');
  std::replace(out.begin(), out.end(), '/', '_');
  return out;
}

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  const bool alphabet_only = std::ranges::all_of(text, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
  });
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  // An "=" anywhere before the final padding is refused: "QQ=A" has padding 0, and its "=" at 2
  // lies below 4.
  if (!alphabet_only || text.find('=') < text.size() - padding) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int decoded =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (decoded < 0) return std::nullopt;
  // The block decoder counts the padding as zero bytes.
  bytes.resize(static_cast<std::size_t>(decoded) - padding);
  return bytes;
}

}  // namespace orvane
