/*
 * These tests check `check_program_for_this_processor` against ELF headers built by `elf_program`,
 * and against cut, script and empty inputs. The constants below take the class, byte order and
 * machine of the running build, together with their opposites. Each refused header therefore
 * differs from an accepted one in exactly one field. Refusals are compared by their exact text.
 */
#include "updater/package_processor.h"

#include <elf.h>

#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/minisign_keys.h"

namespace orvane {
namespace {

using testing_support::elf_program;

// The pointer size picks the class: a 64-bit build gets ELFCLASS64 here, which makes kOtherClass
// ELFCLASS32.
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOtherClass = kOwnClass == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
// A little-endian host gives ELFDATA2LSB, so kOtherOrder flips to ELFDATA2MSB.
constexpr unsigned char kOwnOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
constexpr unsigned char kOtherOrder = kOwnOrder == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
#if defined(__x86_64__)
// Only an x86_64 build counts EM_X86_64 as its own machine; every other build takes EM_AARCH64 as
// its own and x86_64 as the foreign one.
constexpr std::uint16_t kOwnMachine = EM_X86_64;
constexpr std::uint16_t kOtherMachine = EM_AARCH64;
#else
constexpr std::uint16_t kOwnMachine = EM_AARCH64;
constexpr std::uint16_t kOtherMachine = EM_X86_64;
#endif

struct PackageCase {
  std::string what;
  std::vector<std::uint8_t> package;
  std::string refusal;  // empty: taken
};

// A package is taken only as an executable whose header this processor's
// kernel runs: its class, byte order and machine, as an executable or a
// position-independent one.
TEST(PackageProcessor, TakesOnlyAProgramForThisProcessor) {
  const std::string other = program_for_another_processor_text();
  std::vector<std::uint8_t> cut = elf_program(kOwnClass, kOwnOrder, ET_DYN, kOwnMachine);
  // Elf32_Ehdr (52 bytes) is the smaller of the two ELF header sizes, so 51 bytes hold no complete
  // header of either class.
  cut.resize(sizeof(Elf32_Ehdr) - 1);
  const std::vector<PackageCase> cases = {
      {"a real program", testing_support::program_for_this_processor(), ""},
      {"an executable", elf_program(kOwnClass, kOwnOrder, ET_EXEC, kOwnMachine), ""},
      {"a position-independent executable", elf_program(kOwnClass, kOwnOrder, ET_DYN, kOwnMachine), ""},
      {"another machine", elf_program(kOwnClass, kOwnOrder, ET_EXEC, kOtherMachine), other},
      {"another class", elf_program(kOtherClass, kOwnOrder, ET_EXEC, kOwnMachine), other},
      {"another byte order", elf_program(kOwnClass, kOtherOrder, ET_EXEC, kOwnMachine), other},
      {"an object file", elf_program(kOwnClass, kOwnOrder, ET_REL, kOwnMachine), kNotAProgramText},
      {"a core file", elf_program(kOwnClass, kOwnOrder, ET_CORE, kOwnMachine), kNotAProgramText},
      {"a header cut short", cut, kNotAProgramText},
      {"a script", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, kNotAProgramText},
      {"nothing", {}, kNotAProgramText},
  };
  for (const PackageCase& c : cases) {
    Status taken = check_program_for_this_processor(c.package);
    if (c.refusal.empty()) {
      // The streamed message is evaluated only when the expectation fails, so error() is read only
      // when the call did not succeed.
      EXPECT_TRUE(taken.has_value()) << c.what << ": " << taken.error().text();
    } else {
      // ASSERT ends the test on an unexpected success, before error() is read from a result that
      // holds a value.
      ASSERT_FALSE(taken.has_value()) << c.what;
      EXPECT_EQ(taken.error().text(), c.refusal) << c.what;
    }
  }
  // This pins the shared refusal text, so the three processor cases cannot pass merely because
  // they match whatever the function returns.
  EXPECT_EQ(other, "The update package is a program for another processor than this computer's (" +
                       std::string(kProcessorName) + ").");
}

}  // namespace
}  // namespace orvane
