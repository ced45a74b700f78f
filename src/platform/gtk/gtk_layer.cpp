#include "platform/gtk/gtk_layer.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/context.h"
#include "files/own_folders.h"
#include "platform/user_folders.h"

namespace orvane {
namespace {

// The web views' own folder. Every folder made on the way is private to the
// user (mode 0700 whatever the umask), as the base-directory rules ask; the
// application folder, this one and the engine's folders in it are given back
// 0700 when an earlier start left them otherwise. A failure names the folder
// where the way stopped.
Result<std::filesystem::path> prepare_webview_folder() {
  Result<std::filesystem::path> folder = webview_data_folder();
  if (!folder) return fail("The web view's data folder is unknown: " + folder.error().text());
  mend_own_folder(folder->parent_path());
  mend_own_folder(*folder, MendReach::folder_and_subfolders);
  if (Status made = make_private_folders_naming_where(*folder); !made) {
    return fail("Unable to create the web view's data folder " + folder->string() + ": " +
                made.error().text());
  }
  return folder;
}

// The windows' icon, drawn from the page icon. Without it the windows keep
// the desktop's default icon; nothing is reported.
void set_window_icon(const AssetProvider& assets) {
  constexpr std::string_view kIconKey = "/assets/app-icon.svg";
  constexpr int kIconSize = 64;
  std::optional<std::vector<std::uint8_t>> icon = assets.asset_body(kIconKey);
  if (!icon) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_set_size(loader, kIconSize, kIconSize);
  const bool written = gdk_pixbuf_loader_write(loader, icon->data(), icon->size(), nullptr);
  const bool loaded = gdk_pixbuf_loader_close(loader, nullptr) && written;
  if (GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    gtk_window_set_default_icon(pixbuf);
  }
  g_object_unref(loader);
}

}  // namespace

Result<std::unique_ptr<GtkLayer>> GtkLayer::create() {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return fail(display != nullptr ? std::string("cannot open display ") + display
                                   : std::string("no display is set"));
  }
  return std::unique_ptr<GtkLayer>(new GtkLayer());
}

GtkLayer::GtkLayer()
    : main_thread_(std::make_shared<MainThreadQueue>()),
      dialogs_(main_thread_, [this]() -> GtkWindow* {
        GtkDesktopWindow* owner = open_window(kMainWindowLabel);
        return owner != nullptr ? owner->gtk_window() : nullptr;
      }) {}

GtkLayer::~GtkLayer() { tear_down(); }

Result<int> GtkLayer::run_event_loop(const Context& context, std::function<Status()> on_ready,
                                     std::function<void(PageCall)> on_page_call,
                                     DeclaredBytesCheck check_bytes) {
  if (ran_) return fail("The event loop has already run.");
  ran_ = true;
  on_page_call_ = std::move(on_page_call);
  if (Status opened = open_windows(context, check_bytes); !opened) {
    tear_down();
    return fail(opened.error());
  }
  if (Status set_up = on_ready(); !set_up) {
    tear_down();
    return fail(set_up.error());
  }
  ready_ = true;
  for (PageCall& call : std::exchange(early_calls_, {})) on_page_call_(std::move(call));

  const guint stop_term = g_unix_signal_add(SIGTERM, &on_stop_signal, this);
  const guint stop_int = g_unix_signal_add(SIGINT, &on_stop_signal, this);
  if (any_window_open()) {
    looping_ = true;
    gtk_main();
    looping_ = false;
  }
  g_source_remove(stop_term);
  g_source_remove(stop_int);
  tear_down();
  return 0;
}

Status GtkLayer::open_windows(const Context& context, const DeclaredBytesCheck& check_bytes) {
  Result<std::filesystem::path> folder = prepare_webview_folder();
  if (!folder) return fail(folder.error());
  pages_ = std::make_unique<WebPages>(context, *folder, main_thread_);
  set_window_icon(context.assets);
  for (const WindowDefinition& definition : context.config.windows) {
    if (!definition.create) continue;
    WebKitWebView* view =
        pages_->create_view(definition, [this](PageCall call) { deliver(std::move(call)); }, check_bytes);
    windows_.push_back(
        std::make_unique<GtkDesktopWindow>(definition, view, [this] { window_closed(); }));
  }
  return {};
}

void GtkLayer::deliver(PageCall call) {
  // A shown page has painted and called: the hidden pages may load now.
  pages_->load_hidden_pages();
  if (!ready_) {
    early_calls_.push_back(std::move(call));
    return;
  }
  on_page_call_(std::move(call));
}

bool GtkLayer::any_window_open() const {
  for (const auto& window : windows_) {
    if (window->is_open()) return true;
  }
  return false;
}

void GtkLayer::window_closed() {
  if (looping_ && !any_window_open()) gtk_main_quit();
}

gboolean GtkLayer::on_stop_signal(gpointer self) {
  if (static_cast<GtkLayer*>(self)->looping_) gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

// Pending work is dropped first, so nothing it does can reach a window that
// is about to go; then the dialogs release their waiting threads.
void GtkLayer::tear_down() {
  main_thread_->close();
  dialogs_.cancel_all();
  for (PageCall& call : std::exchange(early_calls_, {})) {
    call.reply(fail("The application is shutting down."));
  }
  windows_.clear();
  pages_.reset();
}

GtkDesktopWindow* GtkLayer::open_window(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->is_open() && window->label() == label) return window.get();
  }
  return nullptr;
}

DesktopWindow* GtkLayer::window(std::string_view label) { return open_window(label); }

void GtkLayer::run_on_main_thread(std::function<void()> task) { main_thread_->post(std::move(task)); }

}  // namespace orvane
