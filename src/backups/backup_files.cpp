/*
 * Works out where a business's backups lie and which files there are backups, from names and sizes
 * alone. The business folder's last real component becomes the workspace key, joined under the
 * default folder or under a chosen folder that must be absolute and existing. A backup name
 * carries the creation time and a random version 4 UUID. A listing keeps only regular files whose
 * names read back to a time and whose sizes fit, and orders them newest first.
 */
#include "backups/backup_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include <openssl/rand.h>

#include "files/path_text.h"
#include "text/hex.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUrnPrefix = "urn:uuid:";
// Hyphen positions in the 36-character 8-4-4-4-12 form; index 8 follows the first eight hex
// digits.
constexpr std::array<std::size_t, 4> kHyphenAt = {8, 13, 18, 23};
constexpr const char* kNoRandomText = "Cannot name the backup: no random source.";

bool is_hex_digit(char c) { return hex_digit_value(c).has_value(); }

bool all_hex(std::string_view text) { return std::ranges::all_of(text, is_hex_digit); }

bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = std::ranges::find(kHyphenAt, i) != kHyphenAt.end();
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

// The UUID text forms: simple, hyphenated, braced and URN.
bool is_uuid_text(std::string_view text) {
  // Any 32-character text is judged as the simple form only, so one that is not all hex fails
  // without trying the other forms.
  if (text.size() == 32) return all_hex(text);
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    return is_hyphenated_uuid(text.substr(1, 36));
  }
  // After the prefix, exactly the hyphenated form must follow, so a braced UUID after "urn:uuid:"
  // fails.
  if (text.starts_with(kUrnPrefix)) return is_hyphenated_uuid(text.substr(kUrnPrefix.size()));
  return is_hyphenated_uuid(text);
}

// Digits with an optional leading "+", within the signed 64-bit range.
std::optional<std::int64_t> time_of(std::string_view text) {
  // from_chars accepts no '+', so one is dropped first; only one is dropped, so "++5" then fails
  // the digit check.
  if (text.starts_with('+')) text.remove_prefix(1);
  // The all-digit check rejects empty text, spaces and '-' before from_chars, which would
  // otherwise stop early or read a negative time.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits beyond the signed 64-bit range, such as 9223372036854775808, give result_out_of_range,
  // so that name carries no time.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The last real component: the folder's own name even with a trailing
// separator.
std::optional<fs::path> last_component(const fs::path& path) {
  std::optional<fs::path> last;
  // relative_path drops the root, so "/" yields no part and fails; "/srv/shop/" yields "srv",
  // "shop" and an empty last part, which is skipped.
  for (const fs::path& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  // A last part of ".." gives no key; for example, "/a/b/.." fails.
  if (!last || *last == "..") return std::nullopt;
  return last;
}

}  // namespace

Result<std::string> workspace_key(const fs::path& business_folder) {
  std::optional<fs::path> name = last_component(business_folder);
  if (!name) return fail(kInvalidWorkspaceText);
  return utf8_lossy(name->string());
}

Result<fs::path> backup_folder(const fs::path& data_folder, const fs::path& business_folder,
                               const BackupSettings& settings) {
  Result<std::string> key = workspace_key(business_folder);
  if (!key) return fail(key.error());
  // Both forms end in the key, so each business's files lie in a folder of their own under the
  // chosen or default folder.
  if (settings.folder) return fs::path(*settings.folder) / kChosenBackupsFolderName / *key;
  return data_folder / kDefaultBackupsFolderName / *key;
}

Status check_chosen_folder(const BackupSettings& settings) {
  if (!settings.folder) return {};
  const fs::path chosen(*settings.folder);
  // Refused before the disk is touched, because a relative path would depend on the working
  // directory.
  if (!chosen.is_absolute()) {
    return fail(kFolderNotAbsoluteText);
  }
  std::error_code error;
  // status follows links, so a link to an existing folder passes.
  const fs::file_status status = fs::status(chosen, error);
  // A missing path is answered before any other error, with the ENOENT text, so a drive that is
  // not plugged in reads as missing.
  if (status.type() == fs::file_type::not_found) {
    return fail(kBackupFolderUnavailablePrefix + std::generic_category().message(ENOENT));
  }
  if (error) return fail(kBackupFolderUnavailablePrefix + error.message());
  // A file or anything else that is not a folder at the path is refused with the ENOTDIR text.
  if (status.type() != fs::file_type::directory) {
    return fail(kBackupFolderUnavailablePrefix + std::generic_category().message(ENOTDIR));
  }
  return {};
}

std::optional<std::int64_t> backup_time_of_name(std::string_view name) {
  // The length test comes first so that prefix and suffix cannot overlap and the middle's length
  // cannot go below zero; "orvane-auto-.json" leaves an empty middle, which fails at find.
  if (name.size() < kBackupNamePrefix.size() + kBackupNameSuffix.size() ||
      !name.starts_with(kBackupNamePrefix) || !name.ends_with(kBackupNameSuffix)) {
    return std::nullopt;
  }
  const std::string_view middle = name.substr(
      kBackupNamePrefix.size(), name.size() - kBackupNamePrefix.size() - kBackupNameSuffix.size());
  // The first hyphen splits the time from the UUID, whose own hyphens come later; for example, the
  // middle "42-<uuid>" gives the time text "42".
  const std::size_t hyphen = middle.find('-');
  if (hyphen == std::string_view::npos || !is_uuid_text(middle.substr(hyphen + 1))) {
    return std::nullopt;
  }
  return time_of(middle.substr(0, hyphen));
}

Result<std::vector<BackupEntry>> list_backup_files(const fs::path& folder) {
  std::vector<BackupEntry> entries;
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error == std::errc::no_such_file_or_directory) return entries;
  if (error) return fail(at_path(kCannotReadBackupFolderPrefix + error.message(), folder));
  // A failing increment may leave the iterator at its end, so the check after the loop also
  // catches a failure on the last step.
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    if (error) return fail(at_path(error.message(), folder));
    const fs::directory_entry& entry = *listing;
    // Errors on one entry skip that entry. symlink_status does not follow links, so a link is
    // never listed.
    std::error_code entry_error;
    // An entry that went away since the folder was read is not a backup.
    if (entry.symlink_status(entry_error).type() != fs::file_type::regular) continue;
    const std::uintmax_t bytes = entry.file_size(entry_error);
    // An unreadable size, or one over kMaxListedBackupBytes, skips the file instead of failing, so
    // one bad entry does not hide the rest.
    if (entry_error || bytes > kMaxListedBackupBytes) continue;
    std::string name = utf8_lossy(entry.path().filename().string());
    // Every character a backup name allows is ASCII, so a name whose text needed replacing fails
    // here, and each listed id equals the file's real name.
    const std::optional<std::int64_t> created_at = backup_time_of_name(name);
    if (!created_at) continue;
    entries.push_back(BackupEntry{.id = std::move(name), .created_at = *created_at, .bytes = bytes});
  }
  if (error) return fail(at_path(error.message(), folder));
  // Ordering by name between equal times makes the order total, so two listings of the same folder
  // agree.
  std::ranges::sort(entries, [](const BackupEntry& a, const BackupEntry& b) {
    if (a.created_at != b.created_at) return a.created_at > b.created_at;
    return a.id > b.id;
  });
  return entries;
}

Result<std::string> new_backup_name(std::int64_t now) {
  std::array<std::uint8_t, 16> bytes{};
  // RAND_bytes answers 1 on success; any other answer refuses the name rather than using unfilled
  // bytes.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return fail(kNoRandomText);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  const std::string hex = to_hex(bytes);
  // The 32 hex digits are cut 8-4-4-4-12 to match kHyphenAt, the form that backup_time_of_name
  // expects.
  const std::string uuid = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) +
                           "-" + hex.substr(16, 4) + "-" + hex.substr(20);
  // A negative `now` would put '-' first; the first hyphen would then leave an empty time text, so
  // backup_time_of_name rejects such a name.
  return std::string(kBackupNamePrefix) + std::to_string(now) + "-" + uuid +
         std::string(kBackupNameSuffix);
}

}  // namespace orvane
