#include "platform/host_object.h"

namespace orvane {

// Builds "(source)(transport);\n" so the function expression runs at once; the reserve covers the
// six added characters, with two to spare.
std::string host_object_script(std::string_view transport) {
  std::string script;
  const std::string_view source = host_object_source();
  script.reserve(source.size() + transport.size() + 8);
  script.append("(").append(source).append(")(").append(transport).append(");\n");
  return script;
}

}  // namespace orvane
