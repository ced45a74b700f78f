// The smallest WebKitGTK program that starts the way the program does: one
// window whose web view loads one page served from memory under a custom URI
// scheme, and whose page script posts one message to a script message
// handler at load. When the message arrives it writes the same start-up
// report as the program's probe and ends; 1 when it could not report.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <string_view>

#include "startup_report.h"

namespace orvane::bench {
namespace {

constexpr std::string_view kPage = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Baseline</title></head>
<body>
<p>Starting…</p>
<script>
window.addEventListener('load', () => window.webkit.messageHandlers.bench.postMessage('ready'));
</script>
</body>
</html>
)";

struct Outcome {
  bool reported = false;
};

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(kPage.data(), static_cast<gssize>(kPage.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(kPage.size()),
                                   "text/html; charset=utf-8");
  g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, JSCValue*, gpointer data) {
  auto* outcome = static_cast<Outcome*>(data);
  if (outcome->reported) return;
  Result<StartupReport> report = report_first_call("ready", "baseline");
  if (report) {
    print_report(*report);
    outcome->reported = true;
  } else {
    std::cerr << report.error().text() << '\n';
  }
  gtk_main_quit();
}

void on_window_destroyed(GtkWidget*, gpointer) { gtk_main_quit(); }

int run_baseline() {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "Unable to open the display.\n";
    return 1;
  }
  Outcome outcome;
  WebKitWebContext* web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(web_context, "bench", &serve_page, nullptr, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(&on_message), &outcome);
  webkit_user_content_manager_register_script_message_handler(content, "bench");

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 484);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(&on_window_destroyed), nullptr);
  webkit_web_view_load_uri(view, "bench://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  return outcome.reported ? 0 : 1;
}

}  // namespace
}  // namespace orvane::bench

int main() { return orvane::bench::run_baseline(); }
