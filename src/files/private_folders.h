// The folder steps that every atomic write shares: private folders made on
// demand, random names for temporary entries beside a target, and flushing a
// folder after a rename into it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

// Every temporary entry starts with it, so that a leftover is easy to tell.
inline constexpr std::string_view kTempPrefix = ".tmp";

// Creates `folder` and every missing folder above it, each with mode 0700.
// A name already held by something other than a folder fails with the
// system's "Not a directory"; other failures with the system's text.
Status make_private_folders(const std::filesystem::path& folder);

// kTempPrefix and six random letters or digits; none when the random source
// does not answer.
std::optional<std::string> random_temp_name();

// Whether `name` has exactly the form random_temp_name gives.
bool is_temp_name(std::string_view name);

// Flushes `folder`, so that a rename into it survives a power cut. Best
// effort: some file systems cannot flush a folder.
void sync_folder(const std::filesystem::path& folder);

}  // namespace orvane
