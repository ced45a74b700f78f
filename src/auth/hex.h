// Hexadecimal text of bytes, as the account files store salts and hashes.
#pragma once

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

}  // namespace orvane
