// What the stand-ins for update packages (release_stand_in.cpp) write, for
// the tests that read it back.
#pragma once

namespace orvane::testing_support {

// The first line the complaining stand-in writes on standard error, as a
// loader writes when this computer lacks the library a program was built for.
inline constexpr const char* kStandInComplaint = "libc.so.6: version `GLIBC_9.99' not found";

}  // namespace orvane::testing_support
