// Dialogs and an opener for the headless host: nobody is asked, tests set
// the answers and read what was opened.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace orvane {

// Each dialog answers the path a test set, or nothing (the owner cancelled).
// An answer stays until the test sets another, so one setting serves any
// number of dialogs. At start both dialogs answer as if cancelled.
class ScriptedDialogs final : public Dialogs {
 public:
  ScriptedDialogs() = default;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void set_save_answer(std::optional<std::filesystem::path> answer);
  void set_folder_answer(std::optional<std::filesystem::path> answer);

  std::optional<std::filesystem::path> save_file(const SaveDialogRequest& request) override;
  std::optional<std::filesystem::path> pick_folder() override;

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> save_answer_;
  std::optional<std::filesystem::path> folder_answer_;
};

// Records every address it is asked to open and reports success.
class RecordingOpener final : public Opener {
 public:
  RecordingOpener() = default;
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  Status open_url(std::string_view url) override;

  // The addresses asked for so far, oldest first.
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace orvane
