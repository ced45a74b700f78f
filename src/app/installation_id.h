// The per-installation identifier: an opaque text that names this
// installation to the account portal and stays the same across starts.
//
// It is kept as a small stored JSON file in the base folder, beside the data
// folder (not in it), written with mode 0600. It is made on first use from
// 16 random bytes written as 32 lowercase hexadecimal digits. A stored file
// that is damaged, or holds no usable identifier, is reported and never
// replaced by a fresh one: the damaged-file guard holds here as everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

inline constexpr const char* kInstallationIdFileName = "installation.json";
inline constexpr const char* kNoRandomForIdText =
    "Cannot make an installation identifier: no random source.";

// Letters, digits, '-' and '_', 1 to 128 of them: the forms this and earlier
// installations make.
bool is_usable_installation_id(std::string_view id);

// The identifier stored in `base_folder`; made and stored there on first use.
Result<std::string> obtain_installation_id(const std::filesystem::path& base_folder);

// Stores a newly made identifier in `base_folder`, replacing any stored one.
Status renew_installation_id(const std::filesystem::path& base_folder);

// When `base_folder` holds no identifier file yet, copies the one kept in
// `from_folder` into it; nothing happens when `from_folder` has none.
Status carry_over_installation_id(const std::filesystem::path& from_folder,
                                  const std::filesystem::path& base_folder);

}  // namespace orvane
