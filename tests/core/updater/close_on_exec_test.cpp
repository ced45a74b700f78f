// Marking descriptors close-on-exec before a program is started: at once
// where the system can, one by one where it cannot, and the self-check on a
// system whose close_range refuses the flag (Linux before 5.11), made here
// by a seccomp filter in a child process.
#include "updater/close_on_exec.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/updater/signing_fixture.h"
#include "support/minisign_keys.h"
#include "updater/self_check.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Descriptors well above what the test program has open, below the usual
// soft limit of 1024.
constexpr int kFirst = 600;
constexpr int kLimit = 610;

bool closes_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// Descriptors open without close-on-exec at each of `numbers`; closed when
// it goes.
class OpenDescriptors {
 public:
  explicit OpenDescriptors(std::vector<int> numbers) : numbers_(std::move(numbers)) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int number : numbers_) EXPECT_EQ(::dup2(null, number), number) << number;
    ::close(null);
  }
  OpenDescriptors(const OpenDescriptors&) = delete;
  OpenDescriptors& operator=(const OpenDescriptors&) = delete;
  ~OpenDescriptors() {
    for (int number : numbers_) ::close(number);
  }

 private:
  std::vector<int> numbers_;
};

using Marker = void (*)(int first, int limit);

struct MarkerCase {
  const char* name;
  Marker mark;
};

class MarksDescriptors : public testing::TestWithParam<MarkerCase> {};

// Gaps between open descriptors are skipped; the first and the last below
// the limit are marked, the one before the first and the limit itself not.
TEST_P(MarksDescriptors, FromTheFirstBelowTheLimit) {
  const OpenDescriptors open({kFirst - 1, kFirst, kFirst + 3, kLimit - 1, kLimit});

  GetParam().mark(kFirst, kLimit);

  EXPECT_FALSE(closes_on_exec(kFirst - 1));
  EXPECT_TRUE(closes_on_exec(kFirst));
  EXPECT_TRUE(closes_on_exec(kFirst + 3));
  EXPECT_TRUE(closes_on_exec(kLimit - 1));
  if (GetParam().mark == mark_close_on_exec_one_by_one) {
    EXPECT_FALSE(closes_on_exec(kLimit));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, MarksDescriptors,
                         testing::Values(MarkerCase{"OneByOne", mark_close_on_exec_one_by_one},
                                         MarkerCase{"AtOnceWhereTheSystemCan", mark_close_on_exec_from}),
                         [](const testing::TestParamInfo<MarkerCase>& tested) { return tested.param.name; });

// Makes every close_range call of this process (and what it starts) fail
// with EINVAL, as a kernel before 5.11 answers CLOSE_RANGE_CLOEXEC.
bool refuse_close_range() {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#endif
  std::array<sock_filter, 7> program = {{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  }};
  const sock_fprog filter{.len = static_cast<unsigned short>(program.size()), .filter = program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST(SelfCheck, PassesWhereTheSystemCannotMarkARangeCloseOnExec) {
  testing_support::SigningFolder folder;
  const fs::path package = folder.path() / "package";
  const testing_support::Bytes answers = testing_support::stand_in_program(testing_support::StandIn::answers);
  std::ofstream(package, std::ios::binary)
      .write(reinterpret_cast<const char*>(answers.data()), static_cast<std::streamsize>(answers.size()));
  fs::permissions(package, fs::perms(0700));
  const int package_fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(package_fd, 0);

  const pid_t program = ::fork();
  if (program == 0) {
    if (!refuse_close_range()) ::_exit(2);
    const Status checked = run_self_check(package_fd, "orvane-bookings");
    if (!checked) std::fprintf(stderr, "%s\n", checked.error().text().c_str());
    ::_exit(checked ? 0 : 1);
  }
  ::close(package_fd);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "the filter could not be set";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the self-check failed (its text is above)";
}

}  // namespace
}  // namespace orvane
