// Hexadecimal text of bytes: stored salts and hashes, and the random
// identifiers and tokens the program makes; and the one reader of a
// hexadecimal digit, which percent escapes and identifiers use too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The value (0 to 15) of one hexadecimal digit, upper- or lower-case; none
// for any other character.
std::optional<std::uint8_t> hex_digit_value(char digit);

// Two lower-case hexadecimal digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

// The bytes of `text`, upper- and lower-case digits alike; none for an odd
// length or a character that is not a hexadecimal digit.
std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text);

// to_hex of `byte_count` bytes from the system's random source; none when
// the source does not answer.
std::optional<std::string> random_hex_text(std::size_t byte_count);

}  // namespace orvane
