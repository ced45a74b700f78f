#include "files/private_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "files/path_descriptor.h"
#include "files/unique_fd.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateFolderMode = 0700;
constexpr std::size_t kTempRandomLength = 6;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Random bytes at or above this would favour the alphabet's first letters.
constexpr unsigned kUnbiasedByteLimit = 256 - 256 % kTempAlphabet.size();

bool is_folder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int make_private_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0) return errno;
  // The umask may have taken bits of 0700 (0177 takes the search bit, and
  // then nothing can be made inside; 0477 the read bit, and then the folder
  // cannot even be opened for reading): they are set through the new folder
  // itself, held as a path only, never through a name that a link may stand
  // in for by now.
  const UniqueFd made = open_path_only(AT_FDCWD, folder.c_str(), O_DIRECTORY);
  if (made.valid() && change_mode_through(made.get(), kPrivateFolderMode)) return 0;
  const int error = errno;
  ::rmdir(folder.c_str());
  return error;
}

Status make_private_folders(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    prefix /= part;
    const int error = make_private_folder(prefix);
    if (error == 0 || is_folder(prefix)) continue;
    // Something other than a folder already holds the name.
    return fail(std::generic_category().message(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

std::optional<std::string> random_temp_name(const TempNameForm& form) {
  std::string letters;
  while (letters.size() < kTempRandomLength) {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    for (unsigned char byte : bytes) {
      if (byte >= kUnbiasedByteLimit || letters.size() == kTempRandomLength) continue;
      letters += kTempAlphabet[byte % kTempAlphabet.size()];
    }
  }
  return std::string(form.prefix) + letters + std::string(form.suffix);
}

bool is_temp_name(std::string_view name, const TempNameForm& form) {
  if (name.size() != form.prefix.size() + kTempRandomLength + form.suffix.size() ||
      !name.starts_with(form.prefix) || !name.ends_with(form.suffix)) {
    return false;
  }
  const std::string_view letters = name.substr(form.prefix.size(), kTempRandomLength);
  return letters.find_first_not_of(kTempAlphabet) == std::string_view::npos;
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace orvane
