#include "backups/backup_checks_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backups/backup_copies.h"
#include "backups/backup_files.h"
#include "files/json_file.h"
#include "text/record_members.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kChecksKind = "orvane-bookings-backup-checks";
constexpr int kChecksVersion = 1;

// What this run knows of one business's file: the version of the remembered
// checks it was last read or written at, and its text then (empty when it
// held nothing to believe).
struct KeptFile {
  std::uint64_t version = 0;
  std::string text;
};

class KeptFiles {
 public:
  std::optional<KeptFile> find(const fs::path& file) {
    std::scoped_lock lock(mutex_);
    const auto found = files_.find(file.native());
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

  void note(const fs::path& file, KeptFile kept) {
    std::scoped_lock lock(mutex_);
    files_.insert_or_assign(file.native(), std::move(kept));
  }

  void forget_all() {
    std::scoped_lock lock(mutex_);
    files_.clear();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, KeptFile> files_;
};

KeptFiles& kept_files() {
  static KeptFiles shared;
  return shared;
}

// A kept check and the name of the backup file it is of.
struct NamedCheck {
  std::string name;
  CopyCheck check;
};

// A kept file's text (in its stored form) and its checks.
struct KeptChecks {
  std::string text;
  std::vector<NamedCheck> checks;
};

fs::path checks_path(const fs::path& business_folder) {
  return business_folder / kBackupChecksFileName;
}

json entry_of(const std::string& name, const CopyCheck& check) {
  return json{{"name", name},
              {"device", check.marks.device},
              {"inode", check.marks.inode},
              {"size", check.marks.size},
              {"modifiedNs", check.marks.modified_ns},
              {"changedNs", check.marks.changed_ns},
              {"workspaceKey", check.owner ? json(*check.owner) : json(nullptr)}};
}

// One entry read back, when it has every field in the form entry_of writes
// and names a backup file of the folder itself.
std::optional<NamedCheck> check_of(const json& entry) {
  const json* name = member_of(entry, "name");
  const json* device = member_of(entry, "device");
  const json* inode = member_of(entry, "inode");
  const json* size = member_of(entry, "size");
  const json* modified = member_of(entry, "modifiedNs");
  const json* changed = member_of(entry, "changedNs");
  const json* owner = member_of(entry, "workspaceKey");
  if (!name || !name->is_string() || !backup_time_of_name(name->get_ref<const std::string&>()) ||
      !device || !device->is_number_unsigned() || !inode || !inode->is_number_unsigned() ||
      !size || !size->is_number_integer() || !modified || !modified->is_number_integer() ||
      !changed || !changed->is_number_integer() || !owner ||
      !(owner->is_string() || owner->is_null())) {
    return std::nullopt;
  }
  CopyCheck check{.marks = {.device = device->get<std::uint64_t>(),
                            .inode = inode->get<std::uint64_t>(),
                            .size = size->get<std::int64_t>(),
                            .modified_ns = modified->get<std::int64_t>(),
                            .changed_ns = changed->get<std::int64_t>()},
                  .owner = std::nullopt};
  if (owner->is_string()) check.owner = owner->get<std::string>();
  return NamedCheck{.name = name->get<std::string>(), .check = std::move(check)};
}

// The entries of a kept text; none unless the whole text is of this form.
std::optional<std::vector<NamedCheck>> checks_in(const json& kept) {
  const json* kind = member_of(kept, "kind");
  const json* version = member_of(kept, "version");
  const json* files = member_of(kept, "files");
  if (!kind || *kind != kChecksKind || !version || *version != kChecksVersion || !files ||
      !files->is_array() || files->size() > kMaxKeptChecks) {
    return std::nullopt;
  }
  std::vector<NamedCheck> checks;
  for (const json& entry : *files) {
    std::optional<NamedCheck> check = check_of(entry);
    if (!check) return std::nullopt;
    checks.push_back(std::move(*check));
  }
  return checks;
}

// The file's checks, when it is a regular file of at most
// kMaxChecksFileBytes whose checks can all be believed.
std::optional<KeptChecks> read_kept(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kMaxChecksFileBytes) {
    return std::nullopt;
  }
  Result<std::optional<json>> kept = read_json_file(file);
  if (!kept || !*kept) return std::nullopt;
  std::optional<std::vector<NamedCheck>> checks = checks_in(**kept);
  Result<std::string> text = to_stored_json(**kept);
  if (!checks || !text) return std::nullopt;
  return KeptChecks{.text = std::move(*text), .checks = std::move(*checks)};
}

// The stored text of what is remembered of the files now in `backup_folder`.
std::optional<std::string> text_to_keep(const fs::path& backup_folder) {
  Result<std::vector<BackupEntry>> listed = list_backup_files(backup_folder);
  if (!listed) return std::nullopt;
  json files = json::array();
  for (const BackupEntry& entry : *listed) {
    if (files.size() == kMaxKeptChecks) break;
    if (std::optional<CopyCheck> check = remembered_check(backup_folder / entry.id)) {
      files.push_back(entry_of(entry.id, *check));
    }
  }
  Result<std::string> text = to_stored_json(
      json{{"kind", kChecksKind}, {"version", kChecksVersion}, {"files", std::move(files)}});
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

void recall_copy_checks(const fs::path& business_folder, const fs::path& backup_folder) {
  const fs::path file = checks_path(business_folder);
  if (kept_files().find(file)) return;
  KeptFile kept;
  if (std::optional<KeptChecks> read = read_kept(file)) {
    for (const NamedCheck& named : read->checks) {
      recall_check(backup_folder / named.name, named.check);
    }
    kept.text = std::move(read->text);
  }
  kept.version = remembered_checks_version();
  kept_files().note(file, std::move(kept));
}

void keep_copy_checks(const fs::path& business_folder, const fs::path& backup_folder) {
  const fs::path file = checks_path(business_folder);
  const std::uint64_t version = remembered_checks_version();
  const std::optional<KeptFile> known = kept_files().find(file);
  if (known && known->version == version) return;
  std::optional<std::string> text = text_to_keep(backup_folder);
  if (!text) return;
  if (known && known->text == *text) {
    kept_files().note(file, KeptFile{.version = version, .text = std::move(*text)});
    return;
  }
  // The business folder is the business's only record: never made here.
  const Status written = write_text_atomic(file, *text, AtomicWriteRules{.make_folders = false});
  // A file that could not be written is tried again at the next change only.
  kept_files().note(file, KeptFile{.version = version,
                                   .text = written ? std::move(*text) : std::string()});
}

void forget_checks_of_this_run() {
  kept_files().forget_all();
  forget_all_copies();
}

}  // namespace orvane
