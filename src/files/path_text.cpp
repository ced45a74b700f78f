/*
 * Quotes the path with a backslash before each backslash or double quote, so a"b is written
 * "a\"b".
 */
#include "files/path_text.h"

namespace orvane {

std::string at_path(const std::string& text, const std::filesystem::path& path) {
  std::string quoted = "\"";
  for (char c : path.string()) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return text + " at path " + quoted;
}

}  // namespace orvane
