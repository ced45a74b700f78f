// The umask as both programs run under it.
#pragma once

#include <sys/stat.h>

namespace orvane {

// Clears the owner's bits from the umask, leaving the group's and others' as
// the user set them. Taking the owner's own bits is never useful: under 0177
// the folders the web engine makes for the page's storage come out 0600, and
// the owner cannot use them. Run before any thread or child process starts,
// as they inherit it.
inline void keep_owner_bits_from_umask() {
  const mode_t set_by_user = ::umask(0);
  ::umask(set_by_user & 077);
}

}  // namespace orvane
