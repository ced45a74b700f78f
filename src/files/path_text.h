// A path inside an error text, in the one form every writer of such texts
// uses.
#pragma once

#include <filesystem>
#include <string>

namespace orvane {

// "<text> at path "<path>"", the path written as a quoted string literal
// (each backslash and double quote escaped).
std::string at_path(const std::string& text, const std::filesystem::path& path);

}  // namespace orvane
