// Refusal texts shared by the dispatcher and the page-permission check.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// "Command <name> not found": a name that no table knows.
inline std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace orvane
