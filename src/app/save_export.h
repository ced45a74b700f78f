// save_export_file: how the workspace hands a finished file to the owner
// through the system's save dialog. Every export (the customer pass, the
// report, the backup) runs it with its own names, texts, content check and
// writer.
//
// Steps: require a signed-in owner and remember their business folder; check
// the content and the suggested name; show the save dialog from the blocking
// pool with no lock held; then, with the lock taken only briefly, require the
// same owner still; check the chosen name's extension, its folder, and that
// the folder lies outside the data directory; remove from that folder the
// staged files of exports killed before their move (those over a minute
// old; a failure there fails nothing); write the file under a temporary name
// of the exports' own and flush it, without the lock, so that a large file
// never holds up the workspace; and only then take the lock again for a last
// check of the owner and the move into place. The folder is opened once and
// used through that handle for the check, the sweep, the write and the move.
//
// Answers true when the file was written, false when the owner cancelled, or
// the text of the first check that failed; nothing is left behind on failure
// and a file already at the chosen path is unchanged. A file replaced keeps
// its permission bits; a new one gets its export's access, less the umask
// (the programs' umask never takes the owner's bits and always takes the
// group's and others' write).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/command_table.h"
#include "app/runtime.h"
#include "base/result.h"
#include "files/open_folder.h"

namespace orvane {

inline constexpr const char* kWorkspaceChangedText = "The signed-in workspace changed.";
inline constexpr const char* kSuggestedNameText = "The suggested file name is not valid.";

// What a new exported file's permission bits are before the umask.
enum class ExportAccess {
  owner_only,  // 0600: e.g. the backup, which holds the whole booking document
  usual,       // 0644: as the owner's other files, never writable by group or others
};

struct ExportFile {
  std::string suggested_name;
  std::string filter_label;      // e.g. "PNG image"
  std::string filter_extension;  // without the dot, e.g. "png"
  // Compared without regard to ASCII case; none: any name is accepted.
  std::optional<std::string> required_extension;
  std::string wrong_extension_text;
  std::string no_folder_text;
  std::string inside_data_text;
  // Runs after the sign-in check and before the dialog, outside the lock.
  std::function<Status()> check_content;
  // Writes the whole content into the staged file (writes only; the
  // procedure flushes and moves it).
  std::function<Status(StagedFile&)> write;
  // Unless an export says otherwise, a new file is the owner's alone.
  ExportAccess new_file_access = ExportAccess::owner_only;
};

// The signed-in owner's business folder, under the session lock.
Result<std::filesystem::path> signed_in_folder(AppState& state);

// The same owner as when a dialog opened, else the text that says why not.
Status same_owner(const OwnerSession& session, const std::filesystem::path& remembered);

// Runs on the calling (worker) thread up to the dialog, then on `runtime`'s
// blocking pool, and answers through `answer` once.
void save_export_file(AppState& state, Runtime& runtime, ExportFile file, LaterAnswer answer);

// The extension rule: the text after the last "." of `name`, when that is not
// its first character, is exactly as long as `required` and equal to it
// without regard to ASCII case.
bool has_extension(const std::string& name, const std::string& required);

}  // namespace orvane
