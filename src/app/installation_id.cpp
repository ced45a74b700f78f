/*
 * Keeps the installation identifier as {"id": text} in a JSON file inside the given folder.
 * obtain_installation_id reads the file and makes a new 16-byte random hex identifier only when no
 * file exists. An unreadable file, a non-object, a missing or non-string "id", or an unusable
 * identifier is returned as an error and never overwritten. renew_installation_id always writes a
 * fresh identifier. carry_over_installation_id copies an identifier from another folder only while
 * the target has no file.
 */
#include "app/installation_id.h"

#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/json_file.h"
#include "text/hex.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIdBytes = 16;
constexpr std::size_t kMaxIdLength = 128;
constexpr const char* kIdKey = "id";

fs::path id_file(const fs::path& folder) { return folder / kInstallationIdFileName; }

Result<std::string> make_installation_id() {
  std::optional<std::string> id = random_hex_text(kIdBytes);
  if (!id) return fail(kNoRandomForIdText);
  return std::move(*id);
}

Status store_installation_id(const fs::path& folder, const std::string& id) {
  return write_json_atomic(id_file(folder), nlohmann::json{{kIdKey, id}});
}

// No value when the folder holds no identifier file.
Result<std::optional<std::string>> read_installation_id(const fs::path& folder) {
  Result<std::optional<nlohmann::json>> stored = read_json_file(id_file(folder));
  if (!stored) return fail(stored.error());
  // An empty optional means no file exists, which is not damage; the caller then makes a new
  // identifier.
  if (!stored->has_value()) return std::optional<std::string>();
  const nlohmann::json& record = **stored;
  if (!record.is_object() || !record.contains(kIdKey) || !record[kIdKey].is_string()) {
    return fail(kDamagedFileText);
  }
  std::string id = record[kIdKey].get<std::string>();
  if (!is_usable_installation_id(id)) return fail(kDamagedFileText);
  return std::optional<std::string>(std::move(id));
}

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

}  // namespace

bool is_usable_installation_id(std::string_view id) {
  // For example, a 32-digit hex text passes, while an empty text or one with a dot fails.
  if (id.empty() || id.size() > kMaxIdLength) return false;
  for (char c : id) {
    if (!is_id_character(c)) return false;
  }
  return true;
}

Result<std::string> obtain_installation_id(const fs::path& base_folder) {
  Result<std::optional<std::string>> stored = read_installation_id(base_folder);
  if (!stored) return fail(stored.error());
  if (stored->has_value()) return **stored;
  Result<std::string> made = make_installation_id();
  if (!made) return made;
  // When the store fails, the new identifier is not returned, so the next call makes another one.
  if (Status saved = store_installation_id(base_folder, *made); !saved) return fail(saved.error());
  return made;
}

Status renew_installation_id(const fs::path& base_folder) {
  Result<std::string> made = make_installation_id();
  if (!made) return fail(made.error());
  return store_installation_id(base_folder, *made);
}

Status carry_over_installation_id(const fs::path& from_folder, const fs::path& base_folder) {
  std::error_code error;
  // symlink_status looks at the entry itself, so a link in its place, even a dangling one, counts
  // as present and nothing is copied.
  if (fs::exists(fs::symlink_status(id_file(base_folder), error))) return {};
  Result<std::optional<std::string>> earlier = read_installation_id(from_folder);
  if (!earlier) return fail(earlier.error());
  if (!earlier->has_value()) return {};
  return store_installation_id(base_folder, **earlier);
}

}  // namespace orvane
