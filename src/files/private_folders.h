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

// Temporary entries start with it, so that a leftover is easy to tell, unless
// their writer names them in a form of its own (TempNameForm).
inline constexpr std::string_view kTempPrefix = ".tmp";

// How a writer names its temporary entries: `prefix`, six random letters or
// digits, then `suffix`. A writer whose leftovers are swept where other
// temporary files may lie names them in a form of its own.
struct TempNameForm {
  std::string_view prefix;
  std::string_view suffix;
};

// The form of every writer that names none of its own.
inline constexpr TempNameForm kTempNameForm{kTempPrefix, ""};

// Creates the one folder `folder` (its parent exists) with mode 0700
// whatever the umask. Answers 0, or the errno of the failure: EEXIST when
// something already holds the name. A folder it made but could not give its
// mode is removed again.
int make_private_folder(const std::filesystem::path& folder);

// Creates `folder` and every missing folder above it, each as
// make_private_folder does; folders already there are left as they are.
// A name already held by something other than a folder fails with the
// system's "Not a directory"; other failures with the system's text.
Status make_private_folders(const std::filesystem::path& folder);

// A name of `form`; none when the random source does not answer.
std::optional<std::string> random_temp_name(const TempNameForm& form = kTempNameForm);

// Whether `name` has exactly the form `form`, as random_temp_name gives it.
bool is_temp_name(std::string_view name, const TempNameForm& form = kTempNameForm);

// Flushes `folder`, so that a rename into it survives a power cut. Best
// effort: some file systems cannot flush a folder.
void sync_folder(const std::filesystem::path& folder);

}  // namespace orvane
