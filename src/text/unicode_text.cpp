#include "text/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace orvane {
namespace {

// One character of UTF-8 text; `code_point` is negative for an ill-formed
// byte.
struct Character {
  std::size_t begin;
  std::size_t end;
  UChar32 code_point;
};

Character character_at(std::string_view text, std::size_t begin) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto index = static_cast<std::int32_t>(begin);
  UChar32 code_point = 0;
  U8_NEXT(bytes, index, length, code_point);
  return {begin, static_cast<std::size_t>(index), code_point};
}

bool is_white_space(UChar32 code_point) {
  return code_point >= 0 && u_isUWhiteSpace(code_point);
}

template <class Visit>
void for_each_character(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const Character character = character_at(text, at);
    visit(character);
    at = character.end;
  }
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  std::size_t first_kept = text.size();
  std::size_t end_kept = 0;
  for_each_character(text, [&](const Character& character) {
    if (is_white_space(character.code_point)) return;
    if (first_kept == text.size()) first_kept = character.begin;
    end_kept = character.end;
  });
  if (first_kept >= end_kept) return {};
  return std::string(text.substr(first_kept, end_kept - first_kept));
}

bool has_white_space(std::string_view text) {
  bool found = false;
  for_each_character(text, [&](const Character& character) {
    found = found || is_white_space(character.code_point);
  });
  return found;
}

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  std::string lowered;
  unicode.toLower(icu::Locale::getRoot()).toUTF8String(lowered);
  return lowered;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for_each_character(text, [&](const Character& character) {
    units += character.code_point > 0xFFFF ? 2 : 1;
  });
  return units;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for_each_character(text, [&](const Character&) { ++count; });
  return count;
}

}  // namespace orvane
