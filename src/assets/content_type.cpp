/*
 * Chooses the MIME type of an asset response from the request path and the body's first bytes.
 * content_type_for tries three stages in turn: a ".svg" suffix on the path, then sniffed_type,
 * which looks for a PNG signature, an EBML header whose DocType is "webm" and HTML opening markup,
 * and last the path's extension through extension_of and type_for_extension. The helpers only read
 * the body span, and the DocType view from ebml_doc_type points into it.
 */
#include "assets/content_type.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace orvane {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Compared with the first eight bytes of the body, so a shorter body never matches.
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kEbmlHeaderId = 0x1A45DFA3;
constexpr std::uint32_t kEbmlDocTypeId = 0x4282;

// Markup that opens an HTML document, matched case-insensitively after
// leading whitespace and followed by a space or ">".
constexpr std::array<std::string_view, 17> kHtmlOpenings = {"<!doctype html",
                                                            "<html",
                                                            "<head",
                                                            "<script",
                                                            "<iframe",
                                                            "<h1",
                                                            "<div",
                                                            "<font",
                                                            "<table",
                                                            "<a",
                                                            "<style",
                                                            "<title",
                                                            "<b",
                                                            "<body",
                                                            "<br",
                                                            "<p",
                                                            "<!--"};

bool starts_with_bytes(Bytes body, std::span<const std::uint8_t> prefix) {
  return body.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), body.begin());
}

// An EBML variable-length integer: its length comes from the leading zero
// bits of the first byte. Element ids keep their marker bit, sizes drop it.
struct VarInt {
  std::uint64_t value;
  std::size_t length;
};

// Gives nothing for a start past the end, for a zero first byte (it has no marker bit to end the
// length loop) or for a value that runs past the body. Example: a first byte of 0x42 stops the
// loop at length 2; without the marker the value starts as 0x42 & 0x3F = 0x02, and then the next
// byte is shifted in.
std::optional<VarInt> read_varint(Bytes bytes, std::size_t at, bool keep_marker) {
  if (at >= bytes.size() || bytes[at] == 0) return std::nullopt;
  const std::uint8_t first = bytes[at];
  std::size_t length = 1;
  while ((first & (0x80u >> (length - 1))) == 0) ++length;
  if (at + length > bytes.size()) return std::nullopt;
  std::uint64_t value = keep_marker ? first : (first & (0xFFu >> length));
  for (std::size_t i = 1; i < length; ++i) value = (value << 8) | bytes[at + i];
  return VarInt{value, length};
}

std::string_view trim_trailing_nuls(std::string_view text) {
  while (text.ends_with('\0')) text.remove_suffix(1);
  return text;
}

// The DocType of an EBML header at the start of `body`, if there is one.
std::optional<std::string_view> ebml_doc_type(Bytes body) {
  const std::optional<VarInt> header_id = read_varint(body, 0, true);
  if (!header_id || header_id->value != kEbmlHeaderId) return std::nullopt;
  const std::optional<VarInt> header_size = read_varint(body, header_id->length, false);
  if (!header_size) return std::nullopt;
  std::size_t at = header_id->length + header_size->length;
  // The children are walked only up to the header's declared size, cut to the body's length when
  // the body is shorter.
  const std::size_t end = std::min<std::uint64_t>(body.size(), at + header_size->value);
  while (at < end) {
    const std::optional<VarInt> id = read_varint(body, at, true);
    if (!id) return std::nullopt;
    const std::optional<VarInt> size = read_varint(body, at + id->length, false);
    if (!size) return std::nullopt;
    const std::size_t data = at + id->length + size->length;
    // end - min(data, end) is the room left before end, or 0 when the data would start past it. A
    // child larger than that room makes the whole header unreadable; it is not skipped.
    if (size->value > end - std::min(data, end)) return std::nullopt;
    if (id->value == kEbmlDocTypeId) {
      const auto* text = reinterpret_cast<const char*>(body.data() + data);
      // Trailing NULs are dropped so that a padded "webm" still matches.
      return trim_trailing_nuls(std::string_view(text, static_cast<std::size_t>(size->value)));
    }
    at = data + static_cast<std::size_t>(size->value);
  }
  return std::nullopt;
}

bool is_markup_whitespace(std::uint8_t byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

char ascii_lower(std::uint8_t byte) {
  return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
}

bool opens_with(Bytes body, std::size_t at, std::string_view opening) {
  // One byte must follow the opening, and only a space or ">" may be that byte. So "<b>" and
  // "<body " match, while "<br/>" and "<p" followed by a tab do not.
  if (body.size() < at + opening.size() + 1) return false;
  for (std::size_t i = 0; i < opening.size(); ++i) {
    if (ascii_lower(body[at + i]) != opening[i]) return false;
  }
  const std::uint8_t after = body[at + opening.size()];
  return after == ' ' || after == '>';
}

bool looks_like_html(Bytes body) {
  std::size_t at = 0;
  while (at < body.size() && is_markup_whitespace(body[at])) ++at;
  return std::any_of(kHtmlOpenings.begin(), kHtmlOpenings.end(),
                     [&](std::string_view opening) { return opens_with(body, at, opening); });
}

std::optional<std::string_view> sniffed_type(Bytes body) {
  if (starts_with_bytes(body, kPngSignature)) return kPngType;
  // The DocType must equal "webm" exactly, so other EBML documents fall through to the HTML check.
  if (ebml_doc_type(body) == std::optional<std::string_view>("webm")) return kWebmType;
  if (looks_like_html(body)) return kHtmlType;
  return std::nullopt;
}

// The text after the last "." of the last segment; nothing when the segment
// has no dot or only a leading one.
std::optional<std::string_view> extension_of(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::string_view name =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  // A dot at index 0 marks a hidden name such as ".config", which has no extension. "a.tar.gz"
  // gives "gz", and "name." gives an empty extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view type_for_extension(std::optional<std::string_view> extension) {
  // Matching is case-sensitive, so "CSS" or an empty extension falls to the final text/html. Only
  // a path with no extension gets application/octet-stream.
  if (!extension) return kOctetStreamType;
  if (*extension == "css") return kCssType;
  if (*extension == "js") return kJavaScriptType;
  if (*extension == "svg") return kSvgType;
  if (*extension == "ttf") return kTrueTypeFontType;
  return kHtmlType;
}

}  // namespace

std::string_view content_type_for(std::string_view request_path, Bytes body) {
  // This runs before sniffing, so an SVG path keeps its type whatever the body holds. The test is
  // case-sensitive: ".SVG" goes on to sniffing and then to the text/html default.
  if (request_path.ends_with(".svg")) return kSvgType;
  if (const std::optional<std::string_view> sniffed = sniffed_type(body)) return *sniffed;
  // Example: "/logo.png" whose body lacks the PNG signature reaches here with extension "png" and
  // gets text/html.
  return type_for_extension(extension_of(request_path));
}

}  // namespace orvane
