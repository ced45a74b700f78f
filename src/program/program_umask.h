// The umask as both programs run under it.
#pragma once

#include <sys/stat.h>

namespace orvane {

// Keeps the group's and others' read and search bits of the user's umask,
// always takes their write bits, and never takes the owner's. Taking the
// owner's own bits is never useful: under 0177 the folders the web engine
// makes for the page's storage come out 0600, and the owner cannot use them.
// Taking write from group and others keeps what the web engine and its
// libraries make (caches, storage) from being changed by another user even
// under umask 000; the exports still follow the rest of the user's umask.
// Run before any thread or child process starts, as they inherit it.
inline void use_program_umask() {
  const mode_t set_by_user = ::umask(0);
  ::umask((set_by_user & 077) | 022);
}

}  // namespace orvane
