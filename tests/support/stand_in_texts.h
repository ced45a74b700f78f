// What the stand-ins for update packages (release_stand_in.cpp) write, for
// the tests that read it back.
#pragma once

namespace orvane::testing_support {

// The first line the complaining stand-in writes on standard error, as a
// loader writes when this computer lacks the library a program was built for.
inline constexpr const char* kStandInComplaint = "libc.so.6: version `GLIBC_9.99' not found";

// The first line the stand-in that complains in escapes writes: colours, a
// window title, a direction mark and a zero-width space around the words.
inline constexpr const char* kStandInEscapedComplaint =
    "\x1b[1;31mlibc.so.6\x1b[0m: version \x1b]0;a title\x07`GLIBC_9.99' \u202Enot\u200B found\x1b]2;x\x1b\\";
// That line as a refusal shows it: each escape sequence, control or format
// character one space, the spaces at either end dropped.
inline constexpr const char* kStandInEscapedComplaintShown = "libc.so.6 : version  `GLIBC_9.99'  not  found";

}  // namespace orvane::testing_support
