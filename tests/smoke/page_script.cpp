/*
 * Lets a smoke test run JavaScript inside a window's web view. web_view_of finds the WebKitWebView
 * that is the child of a GTK desktop window. run_page_script calls an async function body there
 * and gives its result to a callback as JSON, or gives a "script failed" string instead.
 */
#include "page_script.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "platform/gtk/gtk_layer.h"

namespace orvane::smoke {

using nlohmann::json;
using Answer = std::function<void(const json&)>;

WebKitWebView* web_view_of(DesktopWindow* window) {
  auto* gtk = dynamic_cast<GtkDesktopWindow*>(window);
  // Null comes back for a window that is not a GtkDesktopWindow, has no GTK window, or whose child
  // is not a web view.
  if (gtk == nullptr || gtk->gtk_window() == nullptr) return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(gtk->gtk_window()));
  return child != nullptr && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

void run_page_script(WebKitWebView* view, const std::string& body, Answer done) {
  // WebKit owns the callback's data until it answers, once.
  auto* callback = new Answer(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The unique_ptr takes back the heap Answer, so it is freed after its single use on either
        // path.
        std::unique_ptr<Answer> answer_to(static_cast<Answer*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          const std::string text = error != nullptr ? error->message : "no value";
          if (error != nullptr) g_error_free(error);
          return (*answer_to)(json("script failed: " + text));
        }
        char* text = jsc_value_to_json(value, 0);
        // Parsing with exceptions off turns unparsable text into a discarded value instead of
        // throwing inside the WebKit callback.
        json answer = text != nullptr ? json::parse(text, nullptr, false) : json();
        g_free(text);
        g_object_unref(value);
        (*answer_to)(answer);
      },
      callback);
}

}  // namespace orvane::smoke
