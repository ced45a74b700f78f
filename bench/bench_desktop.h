// The benchmarks' stand-in for the desktop layer: no windows, every task
// run at once on the calling thread, the system clock, an opener that opens
// nothing, and save dialogs that answer with one chosen file (or are
// cancelled when none is given); the folder dialog is always cancelled.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "platform/desktop.h"

namespace orvane::bench {

class BenchDesktop final : public DesktopApp {
 public:
  explicit BenchDesktop(std::optional<std::filesystem::path> saved_to = std::nullopt)
      : dialogs_(std::move(saved_to)) {}

  DesktopWindow* window(std::string_view) override { return nullptr; }
  void run_on_main_thread(std::function<void()> task) override { task(); }
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

 private:
  class ChosenFileDialogs final : public Dialogs {
   public:
    explicit ChosenFileDialogs(std::optional<std::filesystem::path> saved_to)
        : saved_to_(std::move(saved_to)) {}
    std::optional<std::filesystem::path> save_file(const SaveDialogRequest&) override {
      return saved_to_;
    }
    std::optional<std::filesystem::path> pick_folder() override { return std::nullopt; }

   private:
    std::optional<std::filesystem::path> saved_to_;
  };
  class NoOpener final : public Opener {
   public:
    Status open_url(std::string_view) override { return {}; }
  };

  ChosenFileDialogs dialogs_;
  NoOpener opener_;
  SystemClock clock_;
};

}  // namespace orvane::bench
