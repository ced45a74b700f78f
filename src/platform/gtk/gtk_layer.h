// The program's desktop layer: GTK 3 windows with WebKitGTK web views.
//
// The layer owns the main thread from run_event_loop() on. Windows, web views
// and dialogs live on it; other threads reach it only through
// run_on_main_thread(). The loop ends with status 0 when the last window has
// closed, or when the process is asked to stop (SIGTERM, SIGINT).
#pragma once

#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/main_thread_queue.h"
#include "platform/gtk/web_pages.h"
#include "platform/gtk/xdg_opener.h"

namespace orvane {

class GtkLayer final : public DesktopLayer {
 public:
  // Initialises GTK on the calling thread, which becomes the main thread; an
  // error text when no display can be opened. Call once per process.
  static Result<std::unique_ptr<GtkLayer>> create();
  ~GtkLayer() override;

  GtkLayer(const GtkLayer&) = delete;
  GtkLayer& operator=(const GtkLayer&) = delete;

  // The web views keep their storage in webview_data_folder(). Runs once.
  Result<int> run_event_loop(const Context& context, std::function<Status()> on_ready,
                             std::function<void(PageCall)> on_page_call,
                             DeclaredBytesCheck check_bytes) override;

  DesktopWindow* window(std::string_view label) override;
  // After the loop has ended, tasks are dropped unrun (see MainThreadQueue).
  void run_on_main_thread(std::function<void()> task) override;
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

 private:
  GtkLayer();

  Status open_windows(const Context& context, const DeclaredBytesCheck& check_bytes);
  void deliver(PageCall call);
  bool any_window_open() const;
  void window_closed();
  void tear_down();
  GtkDesktopWindow* open_window(std::string_view label) const;

  static gboolean on_stop_signal(gpointer self);

  std::shared_ptr<MainThreadQueue> main_thread_;
  SystemClock clock_;
  XdgOpener opener_;
  GtkDialogs dialogs_;
  std::unique_ptr<WebPages> pages_;
  // Closed windows stay here until the layer goes, so a pointer handed out
  // earlier in the same main-thread task never dangles.
  std::vector<std::unique_ptr<GtkDesktopWindow>> windows_;
  std::function<void(PageCall)> on_page_call_;
  std::vector<PageCall> early_calls_;  // held until on_ready has returned
  bool ready_ = false;
  bool ran_ = false;
  bool looping_ = false;
};

}  // namespace orvane
