#include "files/private_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTempSuffixLength = 6;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Random bytes at or above this would favour the alphabet's first letters.
constexpr unsigned kUnbiasedByteLimit = 256 - 256 % kTempAlphabet.size();

bool is_folder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Status make_private_folders(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    const int error = errno;
    if (is_folder(prefix)) continue;
    // Something other than a folder already holds the name.
    return fail(std::generic_category().message(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

std::optional<std::string> random_temp_name() {
  std::string name(kTempPrefix);
  const std::size_t full_length = kTempPrefix.size() + kTempSuffixLength;
  while (name.size() < full_length) {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    for (unsigned char byte : bytes) {
      if (byte >= kUnbiasedByteLimit || name.size() == full_length) continue;
      name += kTempAlphabet[byte % kTempAlphabet.size()];
    }
  }
  return name;
}

bool is_temp_name(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempSuffixLength || !name.starts_with(kTempPrefix)) {
    return false;
  }
  name.remove_prefix(kTempPrefix.size());
  return name.find_first_not_of(kTempAlphabet) == std::string_view::npos;
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace orvane
