// One configured window of the GTK layer: a GtkWindow around its page's web
// view, with the settings of its definition and the state the core asks
// about. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "config/app_config.h"
#include "platform/desktop.h"

namespace orvane {

class GtkDesktopWindow final : public DesktopWindow {
 public:
  // Puts `view` into a new window set up as `definition` says, shown when it
  // is visible when created. `on_closed` runs once when the window is gone
  // for good, however it was closed; it does not run for the destruction by
  // the destructor.
  GtkDesktopWindow(const WindowDefinition& definition, WebKitWebView* view,
                   std::function<void()> on_closed);
  ~GtkDesktopWindow() override;

  GtkDesktopWindow(const GtkDesktopWindow&) = delete;
  GtkDesktopWindow& operator=(const GtkDesktopWindow&) = delete;

  // False as soon as a close is queued, so nothing asks the window for more.
  bool is_open() const { return window_ != nullptr && !close_requested_; }
  // nullptr once the window is closed.
  GtkWindow* gtk_window() const { return window_; }

  std::string_view label() const override { return label_; }
  std::string title() const override;

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status close() override;
  Status minimize() override;
  Status maximize() override;
  Status unmaximize() override;
  Status set_decorations(bool decorated) override;
  Status start_dragging() override;

  Result<bool> is_visible() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_focused() const override;

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_state_change(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static void on_realize(GtkWidget* widget, gpointer self);

  void apply_definition(const WindowDefinition& definition, WebKitWebView* view);
  void connect_signals();
  std::unexpected<Error> closed_error() const;

  std::string label_;
  bool maximizable_;
  bool minimizable_;
  bool closable_;
  bool resizable_;
  GtkWindow* window_;
  GdkWindowState state_ = GdkWindowState{};
  std::function<void()> on_closed_;
  bool close_requested_ = false;
};

}  // namespace orvane
