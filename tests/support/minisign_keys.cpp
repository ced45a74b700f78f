#include "support/minisign_keys.h"

#include <elf.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "text/base64.h"

// POSIX has no header that declares environ; passing it lets minisign inherit the test's
// environment, including the PATH that posix_spawnp searches.
extern char** environ;

namespace orvane::testing_support {
namespace {

namespace fs = std::filesystem;

// Runs minisign with `arguments` (no shell); fails unless it ends with 0.
Status run_minisign(std::vector<std::string> arguments) {
  // The program name becomes argv[0]; the argv pointers point into these strings, which stay alive
  // until the spawn is done.
  arguments.insert(arguments.begin(), "minisign");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its prompts and reports stay out of the test output; it reads no input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "minisign", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail("cannot run minisign (is it installed?)");
  int status = 0;
  // Success needs a normal exit with status 0, so a child ended by a signal fails too. The message
  // names the first option, such as "-G" or "-S".
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail("minisign " + arguments.at(1) + " failed");
  }
  return {};
}

Result<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Result<MinisignKeys> MinisignKeys::create(const fs::path& folder, std::string_view name) {
  const fs::path public_file = folder / (std::string(name) + ".pub");
  const fs::path secret_file = folder / (std::string(name) + ".key");
  // -G generates a pair and -W leaves the secret key without a password, so no prompt waits on the
  // empty input.
  if (Status made = run_minisign({"-G", "-W", "-p", public_file, "-s", secret_file}); !made) {
    return fail(made.error());
  }
  Result<std::string> public_key = read_file(public_file);
  if (!public_key) return fail(public_key.error());
  // The whole public-key file, including its comment line, is base64-encoded.
  return MinisignKeys(folder, secret_file, base64_standard(*public_key));
}

Result<std::string> MinisignKeys::sign(std::span<const std::uint8_t> bytes,
                                       std::string_view trusted_comment) const {
  // Every call overwrites the same file. minisign writes its signature beside it with ".minisig"
  // appended, and that file is read back.
  const fs::path file = folder_ / "package-to-sign";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (Status signed_now = run_minisign({"-S", "-s", secret_, "-m", file, "-t", std::string(trusted_comment)});
      !signed_now) {
    return fail(signed_now.error());
  }
  return read_file(fs::path(file.string() + ".minisig"));
}

Result<std::string> MinisignKeys::sign_release(std::span<const std::uint8_t> bytes,
                                               std::string_view version,
                                               std::string_view processor) const {
  // For version "1.2.3" and processor "aarch64" the trusted comment is "orvane-bookings
  // version:1.2.3 arch:aarch64".
  return sign(bytes, "orvane-bookings version:" + std::string(version) + " arch:" + std::string(processor));
}

// The paths come from the build. answers is the default, and each matching kind replaces it.
std::vector<std::uint8_t> stand_in_program(StandIn kind) {
  const char* path = ORVANE_STAND_IN_ANSWERS_PATH;
  if (kind == StandIn::exits_1) path = ORVANE_STAND_IN_EXITS_1_PATH;
  if (kind == StandIn::hangs) path = ORVANE_STAND_IN_HANGS_PATH;
  if (kind == StandIn::another_name) path = ORVANE_STAND_IN_ANOTHER_NAME_PATH;
  if (kind == StandIn::complains) path = ORVANE_STAND_IN_COMPLAINS_PATH;
  if (kind == StandIn::complains_in_escapes) path = ORVANE_STAND_IN_COMPLAINS_IN_ESCAPES_PATH;
  if (kind == StandIn::answers_once_replaced) path = ORVANE_STAND_IN_ANSWERS_ONCE_REPLACED_PATH;
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> program_for_this_processor() { return stand_in_program(StandIn::answers); }

std::vector<std::uint8_t> elf_program(unsigned char elf_class, unsigned char byte_order,
                                      std::uint16_t type, std::uint16_t machine) {
  // 80 bytes: room for a 64-byte ELF64 header and 16 more, all set to a filler byte. Only the
  // identification, type and machine fields are then written. Offsets 16 and 18 hold e_type and
  // e_machine in both 32- and 64-bit headers.
  std::vector<std::uint8_t> program(sizeof(Elf64_Ehdr) + 16, 0x90);
  std::fill_n(program.begin(), EI_NIDENT, 0);
  std::copy_n(ELFMAG, SELFMAG, program.begin());
  program[EI_CLASS] = elf_class;
  program[EI_DATA] = byte_order;
  program[EI_VERSION] = EV_CURRENT;
  // Writes a 16-bit field in the chosen byte order: 0x00B7 becomes B7 00 for ELFDATA2LSB and 00 B7
  // for any other order.
  auto put = [&](std::size_t at, std::uint16_t value) {
    const bool little = byte_order == ELFDATA2LSB;
    program[at] = static_cast<std::uint8_t>(little ? value & 0xff : value >> 8);
    program[at + 1] = static_cast<std::uint8_t>(little ? value >> 8 : value & 0xff);
  };
  put(16, type);
  put(18, machine);
  return program;
}

}  // namespace orvane::testing_support
