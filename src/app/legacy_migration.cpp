#include "app/legacy_migration.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/installation_id.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 2> kLegacyFolderNames = {"Orvane Bookings", "orvane-bookings"};
constexpr const char* kOwnerFile = "owner.json";
constexpr const char* kBookingsFile = "bookings.json";
constexpr const char* kRegistrationFile = "registration.json";

constexpr std::string_view kTempPrefix = ".tmp";
constexpr std::size_t kTempSuffixLength = 6;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kUnbiasedByteLimit = 256 - 256 % kTempAlphabet.size();
constexpr int kTempNameAttempts = 16;
constexpr const char* kNoRandomText =
    "Cannot migrate local workspace: no random source for a temporary folder name.";

std::string system_text(int error_number) {
  return std::generic_category().message(error_number);
}

// True when something (a file or a folder, links followed) is at `path`;
// false also when the path cannot be inspected at all.
bool can_inspect(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::status(path, error)) && !error;
}

bool is_folder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `folder` and any missing folders above it, each with mode 0700.
Status make_folders(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    const int error = errno;
    if (is_folder(prefix)) continue;
    return fail(system_text(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

Result<std::string> random_temp_name() {
  std::string name(kTempPrefix);
  const std::size_t full_length = kTempPrefix.size() + kTempSuffixLength;
  while (name.size() < full_length) {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return fail(kNoRandomText);
    for (unsigned char byte : bytes) {
      if (byte >= kUnbiasedByteLimit || name.size() == full_length) continue;
      name += kTempAlphabet[byte % kTempAlphabet.size()];
    }
  }
  return name;
}

// Best effort, so that the rename survives a power cut; some file systems
// cannot flush a folder.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The folder the migrated files are gathered in. Removed with everything in
// it when it goes out of scope, unless it was renamed into place.
class StagingFolder {
 public:
  static Result<StagingFolder> create(const fs::path& base_folder) {
    int error = EEXIST;
    for (int attempt = 0; attempt < kTempNameAttempts && error == EEXIST; ++attempt) {
      Result<std::string> name = random_temp_name();
      if (!name) return fail(name.error());
      fs::path path = base_folder / *name;
      if (::mkdir(path.c_str(), 0700) == 0) return StagingFolder(std::move(path));
      error = errno;
    }
    return fail(system_text(error));
  }

  StagingFolder(StagingFolder&& other) noexcept
      : path_(std::move(other.path_)), owned_(std::exchange(other.owned_, false)) {}
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder() {
    std::error_code ignored;
    if (owned_) fs::remove_all(path_, ignored);
  }

  const fs::path& path() const { return path_; }

  Status rename_onto(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return fail(kMigrationRenameFailedPrefix + system_text(errno));
    }
    owned_ = false;
    return {};
  }

 private:
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}

  fs::path path_;
  bool owned_ = true;
};

// The first legacy folder in which owner.json or bookings.json exists.
std::optional<fs::path> find_source(const std::vector<fs::path>& legacy_folders) {
  for (const fs::path& folder : legacy_folders) {
    if (can_inspect(folder / kOwnerFile) || can_inspect(folder / kBookingsFile)) return folder;
  }
  return std::nullopt;
}

Status copy_checked(const fs::path& source, const fs::path& staging, const char* name,
                    const MigrationChecks::Check& check) {
  Result<std::optional<nlohmann::json>> value = read_json_file(source / name);
  if (!value) return fail(value.error());
  if (!value->has_value()) return {};
  if (check) {
    if (Status fit = check(**value); !fit) return fit;
  }
  return write_json_atomic(staging / name, **value);
}

Status copy_legacy_files(const fs::path& source, const fs::path& staging,
                         const MigrationChecks& checks) {
  if (Status s = copy_checked(source, staging, kOwnerFile, checks.owner_account); !s) return s;
  if (Status s = copy_checked(source, staging, kBookingsFile, checks.booking_document); !s) {
    return s;
  }
  return copy_checked(source, staging, kRegistrationFile, nullptr);
}

}  // namespace

std::vector<fs::path> legacy_folders_from_environment() {
  const char* appdata = std::getenv("APPDATA");
  if (appdata == nullptr) return {};
  // A relative value would point into whatever folder the program started
  // in, and reset deletes files there: it counts as not set.
  const fs::path roaming(appdata);
  if (!roaming.is_absolute()) return {};
  std::vector<fs::path> folders;
  for (const char* name : kLegacyFolderNames) folders.push_back(roaming / name);
  return folders;
}

Status migrate_legacy_workspace(const fs::path& base_folder,
                                const std::vector<fs::path>& legacy_folders,
                                const MigrationChecks& checks) {
  const fs::path target = base_folder / kWorkspaceFolderName;
  if (can_inspect(target)) return {};
  if (Status made = make_folders(base_folder); !made) return made;

  const std::optional<fs::path> source = find_source(legacy_folders);
  if (!source) return make_folders(target);

  Result<StagingFolder> staging = StagingFolder::create(base_folder);
  if (!staging) return fail(staging.error());
  if (Status copied = copy_legacy_files(*source, staging->path(), checks); !copied) return copied;
  if (Status renamed = staging->rename_onto(target); !renamed) return renamed;
  sync_folder(base_folder);

  return carry_over_installation_id(*source, base_folder);
}

}  // namespace orvane
