// Stored JSON files: the one text format every saved record uses, a writer
// that replaces a file whole or not at all, and a reader that tells a missing
// file apart from a damaged one.
//
// Promises:
// - A target written by write_json_atomic holds either its previous content
//   or the complete new text, also after a crash or power cut; a failed write
//   leaves no temporary file behind.
// - read_json_file never writes, repairs or renames anything. A caller that
//   gets an error back must not overwrite that file with a default record:
//   the damaged text promises that no data was overwritten.
// - Neither holds a lock; callers serialise writes to one file themselves.
// - Nothing here throws, short of running out of memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr const char* kInvalidDataDirectoryText = "Invalid data directory";
inline constexpr const char* kSaveFailedPrefix = "Cannot save data: ";
inline constexpr const char* kInvalidUtf8Text =
    "Cannot save data: the data holds text that is not valid UTF-8.";
inline constexpr const char* kTooDeepText =
    "Cannot save data: the data is nested too deeply.";
inline constexpr const char* kReadFailedPrefix = "Cannot read saved data: ";
inline constexpr const char* kDamagedFileText =
    "A saved data file is damaged. No data was overwritten.";

// Deeper values are refused by the writer, so that writing never exhausts
// the stack.
inline constexpr int kMaxStoredDepth = 512;

// The stored text: UTF-8 without a byte-order mark, two-space indentation,
// ": " after keys, [] and {} for empties, non-ASCII characters as they are,
// no line break at the end. Untyped objects come out with their keys in
// ascending byte order; ordered values keep their insertion order.
Result<std::string> to_stored_json(const nlohmann::json& value);
Result<std::string> to_stored_json(const nlohmann::ordered_json& value);

// Writes the stored text of `value` to a fresh temporary file beside
// `target` (".tmp" and 6 random letters or digits, mode 0600), flushes it to
// the disk and renames it over `target`. Missing folders are created with
// mode 0700.
Status write_json_atomic(const std::filesystem::path& target, const nlohmann::json& value);
Status write_json_atomic(const std::filesystem::path& target,
                         const nlohmann::ordered_json& value);

// The same for a stored text the caller has already written.
Status write_text_atomic(const std::filesystem::path& target, std::string_view text);

// How write_text_atomic's steps may differ for a record with texts of its
// own: the text for a target without a folder, whether missing folders are
// made (when not, a missing folder fails at the temporary file), and what
// comes before the system's text when the final rename fails.
struct AtomicWriteRules {
  const char* no_folder_text = kInvalidDataDirectoryText;
  bool make_folders = true;
  const char* rename_failed_prefix = "";
};

Status write_text_atomic(const std::filesystem::path& target, std::string_view text,
                         const AtomicWriteRules& rules);

// kReadFailedPrefix, the system's text for `error_number`, " at path " and
// `path`, of kind kUnreadable: how every reader of saved data reports a
// failure that is not a missing file, so that the owner learns what stopped
// it and where.
Error read_failure(int error_number, const std::filesystem::path& path);

// Answers no value when the file does not exist, the parsed value when the
// file holds exactly one JSON value (white space around it allowed),
// kDamagedFileText for anything else it holds, and read_failure's text when
// reading fails for another reason. A path whose folder is a regular file is
// such a failure ("Not a directory"), not a missing file: something occupies
// the place of the data folder, and callers must not start over with
// defaults.
Result<std::optional<nlohmann::json>> read_json_file(const std::filesystem::path& path);

}  // namespace orvane
