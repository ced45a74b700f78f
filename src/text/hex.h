// Hexadecimal text of bytes: stored salts and hashes, and the random
// identifiers and tokens the program makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Two lower-case hexadecimal digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

// The bytes of `text`, upper- and lower-case digits alike; none for an odd
// length or a character that is not a hexadecimal digit.
std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text);

// to_hex of `byte_count` bytes from the system's random source; none when
// the source does not answer.
std::optional<std::string> random_hex_text(std::size_t byte_count);

}  // namespace orvane
