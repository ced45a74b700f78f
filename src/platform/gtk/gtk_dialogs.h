// Native save-file and pick-folder dialogs, owned by the window "main".
//
// A call comes from a blocking-pool thread: the dialog is built and shown by
// the main thread, and the calling thread waits for the owner's answer. When
// the event loop ends with a dialog open, or before one could be shown, the
// waiting thread gets "cancelled" (nothing) so that it can finish.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/main_thread_queue.h"

namespace orvane {

class GtkDialogs final : public Dialogs {
 public:
  // `owner` answers the window the dialogs belong to (nullptr: none).
  GtkDialogs(std::shared_ptr<MainThreadQueue> main_thread, std::function<GtkWindow*()> owner);
  ~GtkDialogs() override;

  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;

  // Called on the main thread they would block, both answer nothing at once.
  std::optional<std::filesystem::path> save_file(const SaveDialogRequest& request) override;
  std::optional<std::filesystem::path> pick_folder() override;

  // Main thread: answers every open dialog with "cancelled" and closes it.
  void cancel_all();

 private:
  struct Pending;
  using Builder = std::function<GtkFileChooserNative*(GtkWindow* owner)>;

  std::optional<std::filesystem::path> ask(Builder build);
  void open(Builder build, std::shared_ptr<Pending> pending);
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);

  std::shared_ptr<MainThreadQueue> main_thread_;
  std::function<GtkWindow*()> owner_;
  std::vector<std::shared_ptr<Pending>> open_;  // main thread only
};

}  // namespace orvane
