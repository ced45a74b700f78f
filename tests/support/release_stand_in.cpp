// Stand-ins for update packages: small programs for this processor that
// answer the self-check (updater/self_check.h), each as its build names:
//   ORVANE_STAND_IN_ANSWERS       as the program does (a release that starts)
//   ORVANE_STAND_IN_EXITS_1       with the program's name, but ending with 1
//   ORVANE_STAND_IN_HANGS         never
//   ORVANE_STAND_IN_ANOTHER_NAME  with another program's name
// Started any other way they end with 2.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <span>

#include "updater/self_check.h"

int main(int argc, char** argv) {
  if (!orvane::asks_for_self_check(std::span<char* const>(argv, static_cast<std::size_t>(argc)))) return 2;
#if defined(ORVANE_STAND_IN_ANSWERS)
  return orvane::answer_self_check();
#elif defined(ORVANE_STAND_IN_EXITS_1)
  orvane::answer_self_check();
  return 1;
#elif defined(ORVANE_STAND_IN_HANGS)
  for (;;) ::pause();
#elif defined(ORVANE_STAND_IN_ANOTHER_NAME)
  std::fputs("Another Program\n", stdout);
  return 0;
#endif
}
