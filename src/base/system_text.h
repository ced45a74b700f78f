// The system's description of an errno value, such as "Permission denied".
#pragma once

#include <string>
#include <system_error>

namespace orvane {

inline std::string system_text(int error_number) {
  return std::generic_category().message(error_number);
}

}  // namespace orvane
