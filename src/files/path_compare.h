// Paths compared the way a folder check needs: whole components from the
// root, so that "/data/work" never counts as inside "/data/wo". Pure: both
// paths are compared as given; callers resolve them first.
#pragma once

#include <filesystem>

namespace orvane {

// The same components, ignoring empty and "." ones that separators leave.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// `inner` is `outer` or lies anywhere below it.
bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace orvane
