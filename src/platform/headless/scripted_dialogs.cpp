#include "platform/headless/scripted_dialogs.h"

#include <utility>

namespace orvane {

void ScriptedDialogs::set_save_answer(std::optional<std::filesystem::path> answer) {
  std::lock_guard lock(mutex_);
  save_answer_ = std::move(answer);
}

void ScriptedDialogs::set_folder_answer(std::optional<std::filesystem::path> answer) {
  std::lock_guard lock(mutex_);
  folder_answer_ = std::move(answer);
}

std::optional<std::filesystem::path> ScriptedDialogs::save_file(const SaveDialogRequest&) {
  std::lock_guard lock(mutex_);
  return save_answer_;
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_folder() {
  std::lock_guard lock(mutex_);
  return folder_answer_;
}

Status RecordingOpener::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(url);
  return {};
}

std::vector<std::string> RecordingOpener::opened() const {
  std::lock_guard lock(mutex_);
  // Returned by value, so the caller reads the list without holding the lock.
  return opened_;
}

}  // namespace orvane
