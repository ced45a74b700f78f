#include "platform/gtk/gtk_window.h"

#include <cstdio>
#include <utility>

namespace orvane {
namespace {

GdkRGBA to_gdk(Rgba colour) {
  return GdkRGBA{.red = colour.red / 255.0,
                 .green = colour.green / 255.0,
                 .blue = colour.blue / 255.0,
                 .alpha = colour.alpha / 255.0};
}

int pixels(double logical) { return static_cast<int>(logical + 0.5); }

// The window's own background until its page paints, as a style of this
// window only (a provider on a widget's own style context).
void paint_background(GtkWindow* window, Rgba colour) {
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%d,%d,%d,%.3f); }",
                colour.red, colour.green, colour.blue, colour.alpha / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

GtkDesktopWindow::GtkDesktopWindow(const WindowDefinition& definition, WebKitWebView* view,
                                   std::function<void()> on_closed)
    : label_(definition.label),
      maximizable_(definition.maximizable),
      minimizable_(definition.minimizable),
      closable_(definition.closable),
      resizable_(definition.resizable),
      window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      on_closed_(std::move(on_closed)) {
  apply_definition(definition, view);
  connect_signals();
  gtk_widget_show(GTK_WIDGET(view));
  if (definition.visible) gtk_widget_show(GTK_WIDGET(window_));
}

GtkDesktopWindow::~GtkDesktopWindow() {
  if (window_ == nullptr) return;
  GtkWindow* window = std::exchange(window_, nullptr);
  g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_destroy(GTK_WIDGET(window));
}

void GtkDesktopWindow::apply_definition(const WindowDefinition& definition, WebKitWebView* view) {
  const std::string title(definition.title);
  gtk_window_set_title(window_, title.c_str());
  const int width = pixels(definition.size.width);
  const int height = pixels(definition.size.height);
  gtk_window_set_default_size(window_, width, height);
  // A window that cannot be resized takes its content's size, not the
  // default size.
  if (!definition.resizable) gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
  if (definition.min_size) {
    GdkGeometry hints{};
    hints.min_width = pixels(definition.min_size->width);
    hints.min_height = pixels(definition.min_size->height);
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (definition.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window_, definition.resizable);
  gtk_window_set_deletable(window_, definition.closable);
  gtk_window_set_decorated(window_, definition.decorations);
  gtk_window_set_skip_taskbar_hint(window_, definition.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, definition.skip_taskbar);
  gtk_window_set_accept_focus(window_, definition.focusable);
  gtk_window_set_focus_on_map(window_, definition.focus);
  gtk_window_set_keep_above(window_, definition.always_on_top);
  gtk_window_set_keep_below(window_, definition.always_on_bottom);
  if (definition.visible_on_all_workspaces) gtk_window_stick(window_);
  if (definition.maximized) gtk_window_maximize(window_);
  if (definition.fullscreen) gtk_window_fullscreen(window_);

  const GdkRGBA background = to_gdk(definition.background_color);
  paint_background(window_, definition.background_color);
  webkit_web_view_set_background_color(view, &background);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
}

void GtkDesktopWindow::connect_signals() {
  g_signal_connect(window_, "destroy", G_CALLBACK(&on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&on_state_change), this);
  g_signal_connect(window_, "realize", G_CALLBACK(&on_realize), this);
}

void GtkDesktopWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkDesktopWindow*>(self);
  window->window_ = nullptr;
  if (window->on_closed_) std::exchange(window->on_closed_, nullptr)();
}

gboolean GtkDesktopWindow::on_state_change(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkDesktopWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

// The window manager's maximise, minimise, close and resize actions follow
// the definition; GTK has switches for some of them only.
void GtkDesktopWindow::on_realize(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<GtkDesktopWindow*>(self);
  unsigned removed = 0;
  if (!window->maximizable_) removed |= GDK_FUNC_MAXIMIZE;
  if (!window->minimizable_) removed |= GDK_FUNC_MINIMIZE;
  if (!window->closable_) removed |= GDK_FUNC_CLOSE;
  if (!window->resizable_) removed |= GDK_FUNC_RESIZE;
  if (removed == 0) return;
  // With GDK_FUNC_ALL set, the other bits name the functions to take away.
  gdk_window_set_functions(gtk_widget_get_window(widget),
                           static_cast<GdkWMFunction>(GDK_FUNC_ALL | removed));
}

std::unexpected<Error> GtkDesktopWindow::closed_error() const {
  return fail("The window \"" + label_ + "\" is closed.");
}

std::string GtkDesktopWindow::title() const {
  if (window_ == nullptr) return {};
  const char* title = gtk_window_get_title(window_);
  return title != nullptr ? title : "";
}

Status GtkDesktopWindow::show() {
  if (window_ == nullptr) return closed_error();
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Status GtkDesktopWindow::hide() {
  if (window_ == nullptr) return closed_error();
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

Status GtkDesktopWindow::set_focus() {
  if (window_ == nullptr) return closed_error();
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
  return {};
}

Status GtkDesktopWindow::close() {
  if (window_ == nullptr) return closed_error();
  // GTK only asks windows that were ever shown; one that never was has
  // nothing on screen to ask about and goes at once.
  if (!gtk_widget_get_realized(GTK_WIDGET(window_))) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    return {};
  }
  // The close is only queued; a second one queued before the first ran
  // would reach a window that is already gone.
  if (close_requested_) return {};
  close_requested_ = true;
  gtk_window_close(window_);
  return {};
}

Status GtkDesktopWindow::minimize() {
  if (window_ == nullptr) return closed_error();
  if (!minimizable_) return fail("This window cannot be minimised.");
  gtk_window_iconify(window_);
  return {};
}

Status GtkDesktopWindow::maximize() {
  if (window_ == nullptr) return closed_error();
  if (!maximizable_) return fail("This window cannot be maximised.");
  gtk_window_maximize(window_);
  return {};
}

Status GtkDesktopWindow::unmaximize() {
  if (window_ == nullptr) return closed_error();
  gtk_window_unmaximize(window_);
  return {};
}

Status GtkDesktopWindow::set_decorations(bool decorated) {
  if (window_ == nullptr) return closed_error();
  gtk_window_set_decorated(window_, decorated);
  return {};
}

// The page asks for the move only after its own mouse-down reached it, long
// after GTK handled the press; so the move starts from where the pointer is
// now, while the primary button is still held.
Status GtkDesktopWindow::start_dragging() {
  if (window_ == nullptr) return closed_error();
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (surface == nullptr) return fail("The window is not on screen.");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return fail("There is no pointer to move the window with.");

  gint x = 0;
  gint y = 0;
  GdkModifierType held{};
  gdk_window_get_device_position(surface, pointer, &x, &y, &held);
  // A move begun without a held button would follow the pointer until the
  // next click; a press that is already over needs no move.
  if ((held & GDK_BUTTON1_MASK) == 0) return fail("No mouse button is down on the window.");
  gint root_x = 0;
  gint root_y = 0;
  gdk_window_get_root_coords(surface, x, y, &root_x, &root_y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, root_x, root_y, GDK_CURRENT_TIME);
  return {};
}

Result<bool> GtkDesktopWindow::is_visible() const {
  if (window_ == nullptr) return closed_error();
  return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

Result<bool> GtkDesktopWindow::is_maximized() const {
  if (window_ == nullptr) return closed_error();
  return gtk_window_is_maximized(window_) != FALSE;
}

Result<bool> GtkDesktopWindow::is_minimized() const {
  if (window_ == nullptr) return closed_error();
  return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<bool> GtkDesktopWindow::is_focused() const {
  if (window_ == nullptr) return closed_error();
  return gtk_window_is_active(window_) != FALSE;
}

}  // namespace orvane
