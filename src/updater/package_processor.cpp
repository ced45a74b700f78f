/*
 * Checks that an update package is an ELF program this build could run. It checks the magic bytes
 * first, then the class, byte order and machine against this build's own values, then requires an
 * executable or shared-object type. A build with no machine constant (EM_NONE) refuses every
 * package.
 */
#include "updater/package_processor.h"

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvane {
namespace {

// The header fields a kernel reads first; their places are the same in the
// 32-bit and the 64-bit header.
constexpr std::size_t kTypeAt = 16;
// The type is at 16 and the machine at 18 in both layouts, right after the 16-byte identity bytes.
constexpr std::size_t kMachineAt = 18;

constexpr unsigned char kThisClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kThisByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr std::uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kThisMachine = EM_AARCH64;
#else
constexpr std::uint16_t kThisMachine = EM_NONE;
#endif

// A field of the header, in this build's byte order (the header's, once
// that is checked).
std::uint16_t field_at(std::span<const std::uint8_t> header, std::size_t at) {
  std::uint16_t value = 0;
  std::memcpy(&value, header.data() + at, sizeof value);
  return value;
}

}  // namespace

std::string signed_for_another_processor_text() {
  return "The update package's signature is not for this computer's processor (" +
         std::string(kProcessorName) + ").";
}

std::string program_for_another_processor_text() {
  return "The update package is a program for another processor than this computer's (" +
         std::string(kProcessorName) + ").";
}

Status check_program_for_this_processor(std::span<const std::uint8_t> package) {
  const std::size_t header_size = kThisClass == ELFCLASS64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  if (package.size() < sizeof(Elf32_Ehdr) ||
      !std::equal(package.begin(), package.begin() + SELFMAG, ELFMAG)) {
    return fail(kNotAProgramText);
  }
  if (package[EI_CLASS] != kThisClass || package[EI_DATA] != kThisByteOrder ||
      package.size() < header_size || field_at(package, kMachineAt) != kThisMachine ||
      kThisMachine == EM_NONE) {
    return fail(program_for_another_processor_text());
  }
  // Read in native order, which matches the header's because EI_DATA was checked just above.
  const std::uint16_t type = field_at(package, kTypeAt);
  // ET_DYN is accepted along with ET_EXEC, because position-independent executables carry that
  // type.
  if (type != ET_EXEC && type != ET_DYN) return fail(kNotAProgramText);
  return {};
}

}  // namespace orvane
