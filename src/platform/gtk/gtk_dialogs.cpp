/*
 * Shows GTK native file choosers on the main thread for callers blocked on another thread. ask
 * posts a job through MainThreadQueue and waits on a future. open builds the dialog, connects
 * on_response and records the Pending in open_. on_response turns the reply into a path and
 * settles the promise, and cancel_all, which the destructor also runs, settles every dialog still
 * open with nothing. The Pending is shared, so it outlives whichever side finishes first.
 */
#include "platform/gtk/gtk_dialogs.h"

#include <algorithm>
#include <string>
#include <utility>

namespace orvane {

// One dialog and the thread waiting for it. The promise is kept once.
struct GtkDialogs::Pending {
  std::promise<std::optional<std::filesystem::path>> answer;
  GtkFileChooserNative* dialog = nullptr;
  bool answered = false;

  void settle(std::optional<std::filesystem::path> path) {
    // A second set_value would throw std::future_error; the flag turns any repeat settle into a
    // no-op.
    if (answered) return;
    answered = true;
    answer.set_value(std::move(path));
  }
};

namespace {

GtkFileChooserNative* new_chooser(const char* title, GtkWindow* owner, GtkFileChooserAction action,
                                  const char* accept_label) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, owner, action, accept_label, "_Cancel");
  // Modal, so the owner window takes no input while the chooser is open.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  return dialog;
}

void add_filter(GtkFileChooser* chooser, const SaveDialogRequest& request) {
  // Without extensions no filter is added, and every file is listed.
  if (request.extensions.empty()) return;
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.filter_name.c_str());
  for (const std::string& extension : request.extensions) {
    gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
  }
  gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
}

}  // namespace

GtkDialogs::GtkDialogs(std::shared_ptr<MainThreadQueue> main_thread,
                       std::function<GtkWindow*()> owner)
    : main_thread_(std::move(main_thread)), owner_(std::move(owner)) {}

GtkDialogs::~GtkDialogs() { cancel_all(); }

std::optional<std::filesystem::path> GtkDialogs::save_file(const SaveDialogRequest& request) {
  // The request is captured by value, so the builder holds its own copy while it waits on the
  // queue.
  return ask([request](GtkWindow* owner) {
    GtkFileChooserNative* dialog =
        new_chooser("Save", owner, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK asks before replacing an existing file, so an existing path comes back only when the
    // user agreed to replace it.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    add_filter(chooser, request);
    return dialog;
  });
}

std::optional<std::filesystem::path> GtkDialogs::pick_folder() {
  return ask([](GtkWindow* owner) {
    return new_chooser("Choose a folder", owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select");
  });
}

std::optional<std::filesystem::path> GtkDialogs::ask(Builder build) {
  // The posted job could never run while this thread waits on the future, so that call answers
  // nothing at once.
  if (main_thread_->on_main_thread()) return std::nullopt;
  auto pending = std::make_shared<Pending>();
  std::future<std::optional<std::filesystem::path>> answer = pending->answer.get_future();
  // The Pending is shared with the posted job, so the promise lives while either side still holds
  // it.
  main_thread_->post([this, build = std::move(build), pending]() mutable {
    open(std::move(build), std::move(pending));
  });
  try {
    // If the last Pending is destroyed unset, the future reports broken_promise as the
    // std::future_error caught below.
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the loop ended before the dialog was shown
  }
}

void GtkDialogs::open(Builder build, std::shared_ptr<Pending> pending) {
  // owner_ may answer nullptr, and the chooser is then shown with no parent window.
  pending->dialog = build(owner_());
  // this is the signal data: on_response uses it to find the Pending, and cancel_all disconnects
  // by it.
  g_signal_connect(pending->dialog, "response", G_CALLBACK(&on_response), this);
  open_.push_back(pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
}

void GtkDialogs::on_response(GtkNativeDialog* dialog, gint response, gpointer self) {
  auto& dialogs = *static_cast<GtkDialogs*>(self);
  auto found = std::find_if(dialogs.open_.begin(), dialogs.open_.end(),
                            [&](const auto& pending) { return GTK_NATIVE_DIALOG(pending->dialog) == dialog; });
  // A response for a dialog no longer in open_ is ignored.
  if (found == dialogs.open_.end()) return;
  std::shared_ptr<Pending> pending = *found;
  dialogs.open_.erase(found);

  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    // An accept with no local file name leaves chosen empty, so the caller sees a cancel.
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::filesystem::path(file);
      g_free(file);
    }
  }
  pending->settle(std::move(chosen));
  // Releases the reference gtk_file_chooser_native_new returned.
  g_object_unref(pending->dialog);
}

void GtkDialogs::cancel_all() {
  // Swapped out first, so a second call, as from the destructor after an earlier cancel, finds
  // nothing left to release.
  std::vector<std::shared_ptr<Pending>> open = std::exchange(open_, {});
  for (const auto& pending : open) {
    // Disconnected before destroying, so on_response cannot run for a dialog that is being torn
    // down.
    g_signal_handlers_disconnect_by_data(pending->dialog, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(pending->dialog));
    g_object_unref(pending->dialog);
    pending->settle(std::nullopt);
  }
}

}  // namespace orvane
