// The content security policy sent with a page: the configured policy with
// the page's hash sources added to "script-src" and "style-src".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "assets/asset_tables.h"

namespace orvane {

// Splits `policy` at ";" into directives (each trimmed; first word the name,
// the rest its sources). When there is a source of a kind, its directive
// ("script-src" or "style-src", created when missing) gets "'self'" if it
// lacks it, then those sources in order. Written back as
// "name src src; name src ...".
std::string widen_policy(std::string_view policy, std::span<const HashSource> sources);

}  // namespace orvane
