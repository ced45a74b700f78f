// The web side of the GTK layer: one web context for every window, with the
// pages served from the embedded assets under the "orvane" scheme, local
// storage kept in a persistent folder, and the host object injected into
// each web view together with the script message handler behind it and the
// "ipc" scheme that takes the bytes of its calls (page_bridge.h).
// Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/context.h"
#include "platform/desktop.h"
#include "platform/gtk/main_thread_queue.h"

namespace orvane {

class WebPages {
 public:
  using CallHandler = std::function<void(PageCall)>;

  // `context` must outlive the web pages. `data_folder` holds the pages'
  // local storage and caches. Answers are handed back to the pages through
  // `main_thread`.
  WebPages(const Context& context, const std::filesystem::path& data_folder,
           std::shared_ptr<MainThreadQueue> main_thread);
  ~WebPages();

  WebPages(const WebPages&) = delete;
  WebPages& operator=(const WebPages&) = delete;

  // A web view (a floating reference, for a window to take) that loads the
  // definition's page. Each call from its pages reaches `on_call` on the main
  // thread, labelled with the definition's window and the page's origin; the
  // call's reply may be used from any thread; a call that names byte
  // arguments is first judged by `check_bytes`. Every view shares the first
  // view's web process: one process per window would nearly double the
  // program's memory for pages that never run side by side for long.
  //
  // A window created hidden waits with its page until a shown window's page
  // has made its first call (`load_hidden_pages`) or two seconds have
  // passed: the shared web process then paints the shown page first instead
  // of parsing both at once.
  WebKitWebView* create_view(const WindowDefinition& definition, CallHandler on_call,
                             DeclaredBytesCheck check_bytes);

  // Starts loading the pages that hidden windows wait with; later calls do
  // nothing.
  void load_hidden_pages();

 private:
  struct HiddenPage {
    WebKitWebView* view;  // weak: cleared when the view goes
    std::string address;
  };

  static void serve_asset(WebKitURISchemeRequest* request, gpointer self);
  // A request that brings a page call's bytes (page_bridge.h, kBytesScheme).
  static void receive_bytes(WebKitURISchemeRequest* request, gpointer unused);
  static void take_bytes(WebKitURISchemeRequest* request);
  static gboolean on_hidden_page_time(gpointer self);

  const Context& context_;
  std::shared_ptr<MainThreadQueue> main_thread_;
  WebKitWebContext* web_context_;
  WebKitWebView* first_view_ = nullptr;  // weak: cleared when that view goes
  std::vector<std::unique_ptr<HiddenPage>> hidden_pages_;  // stable: weak pointers point in
  guint hidden_page_timer_ = 0;
};

}  // namespace orvane
