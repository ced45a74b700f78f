// Stand-ins for update packages: small programs for this processor that
// answer the self-check (updater/self_check.h), each as its build names:
//   ORVANE_STAND_IN_ANSWERS       as the program does (a release that starts)
//   ORVANE_STAND_IN_EXITS_1       with the program's name, but ending with 1
//   ORVANE_STAND_IN_HANGS         never
//   ORVANE_STAND_IN_ANOTHER_NAME  with another program's name
//   ORVANE_STAND_IN_COMPLAINS     not: it says why on standard error, ending with 1
//   ORVANE_STAND_IN_COMPLAINS_IN_ESCAPES
//                                 the same, its line full of terminal escapes
//   ORVANE_STAND_IN_ANSWERS_ONCE_REPLACED
//                                 as the program does, once another file took
//                                 its file's name, or once a file named
//                                 "answer-now" is beside it; never otherwise,
//                                 so the check's patience ends it
// Started any other way they end with 2.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "support/stand_in_texts.h"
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
#elif defined(ORVANE_STAND_IN_COMPLAINS)
  std::fprintf(stderr, "%s\nand a second line\n", orvane::testing_support::kStandInComplaint);
  return 1;
#elif defined(ORVANE_STAND_IN_COMPLAINS_IN_ESCAPES)
  std::fprintf(stderr, "%s\n", orvane::testing_support::kStandInEscapedComplaint);
  return 1;
#elif defined(ORVANE_STAND_IN_ANSWERS_ONCE_REPLACED)
  // The kernel marks the running file "(deleted)" once its name is gone; a
  // test that leaves the name in place says when to answer with a file. No
  // clock ends the wait: a test held up on a busy machine would otherwise
  // see the install finish before it took the name.
  constexpr std::string_view kGone = " (deleted)";
  for (;;) {
    std::array<char, 4096> file{};
    const ssize_t length = ::readlink("/proc/self/exe", file.data(), file.size());
    const std::string_view path(file.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    if (path.ends_with(kGone)) break;
    const std::string answer_now = std::string(path.substr(0, path.rfind('/') + 1)) + "answer-now";
    if (!path.empty() && ::access(answer_now.c_str(), F_OK) == 0) break;
    ::usleep(5000);
  }
  return orvane::answer_self_check();
#endif
}
