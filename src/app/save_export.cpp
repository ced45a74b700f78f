#include "app/save_export.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/owner_session.h"
#include "files/folder_entries.h"
#include "files/path_compare.h"
#include "files/private_folders.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDialogFailedText = "The save dialog failed: ";

constexpr unsigned int kOwnerOnlyMode = 0600;
constexpr unsigned int kUsualMode = 0644;
constexpr unsigned int kOthersWrite = 0002;

// Staged exports are named apart from every other temporary file, so that
// their sweep never takes anything else from the owner's folder.
constexpr TempNameForm kExportTempName{".orvane-export-", ".tmp"};
// A younger staged file may be that of an export still running in another
// window.
constexpr std::chrono::minutes kAbandonedAfter{1};

Result<std::optional<fs::path>> ask_for_path(AppState& state, const ExportFile& file) {
  const SaveDialogRequest request{.suggested_name = file.suggested_name,
                                  .filter_name = file.filter_label,
                                  .extensions = {file.filter_extension}};
  try {
    return state.app.dialogs().save_file(request);
  } catch (const std::exception& error) {
    return fail(kDialogFailedText + std::string(error.what()));
  } catch (...) {
    return fail(kDialogFailedText + std::string("unknown failure"));
  }
}

// The chosen path's folder, opened, once it is known to lie outside the
// data directory.
Result<OpenFolder> open_target_folder(const AppState& state, const ExportFile& file,
                                      const fs::path& chosen) {
  const fs::path parent = chosen.parent_path();
  if (parent.empty()) return fail(file.no_folder_text);
  Result<OpenFolder> folder = OpenFolder::open(parent);
  if (!folder) return fail(folder.error());
  Result<fs::path> target = folder->resolved_path();
  if (!target) return fail(target.error());
  Result<OpenFolder> data = OpenFolder::open(state.workspace->data_dir);
  if (!data) return fail(data.error());
  Result<fs::path> data_dir = data->resolved_path();
  if (!data_dir) return fail(data_dir.error());
  if (lies_within(*target, *data_dir)) return fail(file.inside_data_text);
  return folder;
}

// Removes what exports killed before their move left in `folder`. Best
// effort: a leftover that stays never fails the export. File times are the
// machine's, so their age is measured by its clock, not the injected one.
void remove_killed_exports_leftovers(const OpenFolder& folder) {
  remove_stale_temp_files(folder.fd(), kExportTempName,
                          std::chrono::system_clock::now() - kAbandonedAfter);
}

// The file written and flushed under its temporary name, with the mode it
// will have as `name`: a file it replaces keeps its own, so a private file
// stays private, but never writable by others.
Result<StagedFile> stage(const ExportFile& file, const OpenFolder& folder,
                         const std::string& name) {
  const unsigned int new_mode =
      file.new_file_access == ExportAccess::usual ? kUsualMode : kOwnerOnlyMode;
  Result<StagedFile> staged = StagedFile::create(folder, new_mode, kExportTempName);
  if (!staged) return fail(staged.error());
  if (std::optional<unsigned int> kept = folder.file_mode(name)) {
    if (Status moded = staged->set_mode(*kept & ~kOthersWrite); !moded) return fail(moded.error());
  }
  if (Status written = file.write(*staged); !written) return fail(written.error());
  if (Status flushed = staged->flush(); !flushed) return fail(flushed.error());
  return staged;
}

// Steps after the dialog closed on `chosen`.
Result<bool> write_chosen(AppState& state, const ExportFile& file, const fs::path& remembered,
                          const fs::path& chosen) {
  if (Status owner = with_session(
          state, [&](OwnerSession& session) { return same_owner(session, remembered); });
      !owner) {
    return fail(owner.error());
  }
  if (file.required_extension &&
      !has_extension(chosen.filename().string(), *file.required_extension)) {
    return fail(file.wrong_extension_text);
  }
  Result<OpenFolder> folder = open_target_folder(state, file, chosen);
  if (!folder) return fail(folder.error());
  remove_killed_exports_leftovers(*folder);
  Result<StagedFile> staged = stage(file, *folder, chosen.filename().string());
  if (!staged) return fail(staged.error());
  // The owner may have changed while the file was written; the staged file
  // is removed when this returns without moving it.
  Status placed = with_session(state, [&](OwnerSession& session) -> Status {
    if (Status owner = same_owner(session, remembered); !owner) return owner;
    return staged->persist_as(chosen.filename().string());
  });
  if (!placed) return fail(placed.error());
  return true;
}

}  // namespace

Result<fs::path> signed_in_folder(AppState& state) {
  return with_session(state, [](OwnerSession& session) { return require_signed_in(session); });
}

Status same_owner(const OwnerSession& session, const fs::path& remembered) {
  Result<fs::path> now = require_signed_in(session);
  if (!now) return fail(now.error());
  if (!same_path(*now, remembered)) return fail(kWorkspaceChangedText);
  return {};
}

bool has_extension(const std::string& name, const std::string& required) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  return extension.size() == required.size() &&
         std::equal(extension.begin(), extension.end(), required.begin(), [](char a, char b) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(a) == lower(b);
         });
}

void save_export_file(AppState& state, Runtime& runtime, ExportFile file, LaterAnswer answer) {
  if (!state.workspace) return answer(fail(kNotSetUpText));
  Result<fs::path> remembered = signed_in_folder(state);
  if (!remembered) return answer(fail(remembered.error()));
  if (Status content = file.check_content(); !content) return answer(fail(content.error()));
  if (has_control_character(file.suggested_name)) return answer(fail(kSuggestedNameText));

  // The dialog waits on the blocking pool; what follows it is file work,
  // which belongs there too.
  runtime.spawn_blocking([&state, file = std::move(file), remembered = std::move(*remembered),
                          answer = std::move(answer)] {
    Result<std::optional<fs::path>> chosen = ask_for_path(state, file);
    if (!chosen) return answer(fail(chosen.error()));
    if (!*chosen) return answer(nlohmann::json(false));
    Result<bool> written = write_chosen(state, file, remembered, **chosen);
    if (!written) return answer(fail(written.error()));
    answer(nlohmann::json(*written));
  });
}

}  // namespace orvane
