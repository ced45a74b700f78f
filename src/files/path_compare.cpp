/*
 * Compares paths as lists of components, dropping empty and "." ones, so a trailing separator or
 * "./" changes nothing; ".." stays a plain name.
 */
#include "files/path_compare.h"

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (part.empty() || part == ".") continue;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

bool lies_within(const fs::path& inner, const fs::path& outer) {
  const std::vector<fs::path> inner_parts = components(inner);
  const std::vector<fs::path> outer_parts = components(outer);
  // The size check keeps std::equal within inner's components.
  return outer_parts.size() <= inner_parts.size() &&
         std::equal(outer_parts.begin(), outer_parts.end(), inner_parts.begin());
}

}  // namespace orvane
