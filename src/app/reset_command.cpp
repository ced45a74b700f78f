#include "app/reset_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/command_registry.h"
#include "app/installation_id.h"
#include "app/legacy_migration.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Reset deletes these, in this order, from each legacy folder; whatever else
// is there stays.
constexpr std::array<const char*, 3> kLegacyDataFiles = {"owner.json", "registration.json",
                                                        "bookings.json"};

std::string system_text(int error_number) {
  return std::generic_category().message(error_number);
}

class OpenFolder {
 public:
  explicit OpenFolder(int fd) : fd_(fd) {}
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

Result<std::vector<std::string>> list_entries(int folder_fd) {
  const int listing_fd = ::dup(folder_fd);
  if (listing_fd < 0) return fail(system_text(errno));
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(listing_fd);
    return fail(system_text(error));
  }
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  if (error != 0) return fail(system_text(error));
  return names;
}

// Removes every entry of the open folder, trying each one even after a
// failure; answers the first failure.
Status clear_folder(int folder_fd, const EntryRemover& remove_entry) {
  Result<std::vector<std::string>> names = list_entries(folder_fd);
  if (!names) return fail(names.error());
  Status outcome;
  for (const std::string& name : *names) {
    Status removed = remove_entry(folder_fd, name);
    if (!removed && outcome) outcome = std::move(removed);
  }
  return outcome;
}

Status unlink_entry(int folder_fd, const std::string& name, int flags) {
  if (::unlinkat(folder_fd, name.c_str(), flags) == 0 || errno == ENOENT) return {};
  return fail(system_text(errno));
}

Status remove_folder_entry(int folder_fd, const std::string& name) {
  const int fd =
      ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Replaced by a link or a file since it was looked at: remove that.
    if (errno == ELOOP || errno == ENOTDIR) return unlink_entry(folder_fd, name, 0);
    if (errno == ENOENT) return {};
    return fail(system_text(errno));
  }
  Status emptied;
  {
    OpenFolder folder(fd);
    emptied = clear_folder(folder.fd(), remove_entry_without_following);
  }
  if (!emptied) return emptied;
  return unlink_entry(folder_fd, name, AT_REMOVEDIR);
}

// True when nothing was left behind; a missing data folder leaves nothing.
// A data folder that is a symbolic link is not entered.
bool clear_data_folder(const fs::path& data_dir, const EntryRemover& remove_entry) {
  const int fd = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  OpenFolder folder(fd);
  return clear_folder(folder.fd(), remove_entry).has_value();
}

bool can_inspect(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::status(path, error)) && !error;
}

// True when none of the legacy data files is left.
bool delete_legacy_files(const std::vector<fs::path>& legacy_folders) {
  bool complete = true;
  for (const fs::path& folder : legacy_folders) {
    if (!can_inspect(folder)) continue;
    for (const char* name : kLegacyDataFiles) {
      const fs::path file = folder / name;
      if (::unlink(file.c_str()) != 0 && errno != ENOENT) complete = false;
    }
  }
  return complete;
}

}  // namespace

Status remove_entry_without_following(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return fail(system_text(errno));
  }
  if (S_ISDIR(info.st_mode)) return remove_folder_entry(folder_fd, name);
  return unlink_entry(folder_fd, name, 0);
}

Status reset_app_data(Workspace& workspace, const std::vector<fs::path>& legacy_folders,
                      const EntryRemover& remove_entry) {
  auto syncing = workspace.portal_sync.try_lock();
  if (!syncing) return fail(kResetWhileSyncingText);
  Result<SessionGuard> session = lock_state(workspace);
  if (!session) return fail(session.error());

  // Signing out and returning the session to its start value are one step:
  // the session lock is held throughout, so nobody can tell them apart.
  **session = signed_out_session(workspace.data_dir);

  bool complete = clear_data_folder(workspace.data_dir, remove_entry);
  complete = delete_legacy_files(legacy_folders) && complete;
  // A failure keeps the old identifier, which is harmless: it only names
  // this installation to the portal. The Workspace keeps its copy until the
  // next start.
  [[maybe_unused]] Status renewed = renew_installation_id(workspace.data_dir.parent_path());

  if (!complete) return fail(kResetIncompleteText);
  return {};
}

std::vector<CommandRow> reset_commands(AppState& state) {
  return {
      {{"reset_app_data", CommandKind::sync, {}},
       CommandHandler([&state](const CommandCall&) -> Result<nlohmann::json> {
         if (!state.workspace) return fail(kNotSetUpText);
         Status reset = reset_app_data(*state.workspace, legacy_folders_from_environment());
         if (!reset) return fail(reset.error());
         return nullptr;
       })},
  };
}

}  // namespace orvane
