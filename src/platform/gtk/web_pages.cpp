#include "platform/gtk/web_pages.h"

#include <libsoup/soup.h>

#include <atomic>
#include <exception>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_server.h"
#include "assets/request_path.h"
#include "platform/gtk/page_bridge.h"

namespace orvane {
namespace {

// The latest moment a hidden window's page starts loading.
constexpr guint kHiddenPageLatestMs = 2000;

// The page's answer channel, shared by every copy of one call's reply.
// WebKit's reply object and the script context may only be touched on the
// main thread, so they are released there; when the loop has already ended
// the release task is dropped and they are left to the process's exit.
class ReplyChannel {
 public:
  ReplyChannel(std::shared_ptr<MainThreadQueue> main_thread, WebKitScriptMessageReply* reply,
               JSCContext* script)
      : main_thread_(std::move(main_thread)),
        reply_(webkit_script_message_reply_ref(reply)),
        script_(JSC_CONTEXT(g_object_ref(script))) {}

  ~ReplyChannel() {
    main_thread_->post([reply = reply_, script = script_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(script);
    });
  }

  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;

  // Callable from any thread; only the first answer counts. A value is
  // written to text on the answering thread; a finished text goes as it is.
  static void answer(const std::shared_ptr<ReplyChannel>& channel, Result<JsonAnswer> result) {
    if (channel->answered_.exchange(true)) return;
    const bool ok = result.has_value();
    std::string text = ok ? std::move(*result).text() : result.error().text();
    channel->main_thread_->post(
        [channel, ok, text = std::move(text)] { channel->deliver(ok, text); });
  }

 private:
  // An answer goes as its JSON text, which the host object's transport
  // parses in the page (see page_bridge.cpp); an error as its text.
  void deliver(bool ok, const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    if (ok) {
      JSCValue* value = jsc_value_new_string(script_, valid);
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply_, valid);
    }
    g_free(valid);
  }

  std::shared_ptr<MainThreadQueue> main_thread_;
  WebKitScriptMessageReply* reply_;
  JSCContext* script_;
  std::atomic<bool> answered_ = false;
};

// What one web view's message handler needs to build a page call.
struct ViewBridge {
  std::string label;
  WebKitWebView* view = nullptr;  // weak: cleared when the view goes
  WebPages::CallHandler on_call;
  std::shared_ptr<MainThreadQueue> main_thread;
  CallAwaitingBytes awaiting;  // a call whose bytes are on their way
};

// Each bridged view carries its bridge, for the requests that bring bytes.
constexpr const char* kViewBridgeKey = "orvane-view-bridge";

ViewBridge* bridge_of(WebKitWebView* view) {
  return view != nullptr ? static_cast<ViewBridge*>(g_object_get_data(G_OBJECT(view), kViewBridgeKey))
                         : nullptr;
}

void free_view_bridge(gpointer data, GClosure*) {
  auto* bridge = static_cast<ViewBridge*>(data);
  if (bridge->view != nullptr) {
    g_signal_handlers_disconnect_by_data(bridge->view, bridge);
    g_object_set_data(G_OBJECT(bridge->view), kViewBridgeKey, nullptr);
    g_object_remove_weak_pointer(G_OBJECT(bridge->view), reinterpret_cast<gpointer*>(&bridge->view));
  }
  delete bridge;
}

// A page that goes (a new load, or its web process ended) sends no more
// bytes: the call that waits for them is failed.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<ViewBridge*>(data)->awaiting.abandon();
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<ViewBridge*>(data)->awaiting.abandon();
}

// The host object posts each call as its JSON text.
Result<PageMessage> read_message(JSCValue* value) {
  if (!jsc_value_is_string(value)) return fail("Invalid command message: not a JSON text");
  gchar* text = jsc_value_to_string(value);
  Result<PageMessage> message = parse_page_message(text);
  g_free(text);
  return message;
}

// The origin of the page the view shows now, which is the page that sent
// what the view brings.
PageOrigin view_origin(const ViewBridge& bridge) {
  const char* address = bridge.view != nullptr ? webkit_web_view_get_uri(bridge.view) : nullptr;
  return page_origin_of(address != nullptr ? address : "");
}

void send_on(ViewBridge& bridge, CallAwaitingBytes::Ready call) {
  bridge.on_call(PageCall{.name = std::move(call.message.name),
                          .args = std::move(call.message.args),
                          .window = bridge.label,
                          .origin = view_origin(bridge),
                          .reply = std::move(call.respond)});
}

void take_message(ViewBridge& bridge, JSCValue* value, PageRespond respond) {
  // []: the page could not send the bytes of the call that waits.
  if (jsc_value_is_array(value)) {
    bridge.awaiting.abandon();
    respond(JsonAnswer());
    return;
  }
  // A call that is refused leaves a call that waits for its bytes alone:
  // the transport sends a call's bytes before it posts the next call that
  // has any, so no piece of the refused call can fill it.
  Result<PageMessage> message = read_message(value);
  if (!message) return respond(fail(message.error()));
  if (message->dense.empty()) return send_on(bridge, {std::move(*message), std::move(respond)});
  if (auto ready = bridge.awaiting.begin(std::move(*message), view_origin(bridge), std::move(respond))) {
    send_on(bridge, std::move(*ready));
  }
}

// Nothing may be thrown through WebKit's C callbacks: a call whose handling
// fails (no memory for its text) is answered with the reason.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<ViewBridge*>(data);
  PageRespond respond;
  try {
    auto channel =
        std::make_shared<ReplyChannel>(bridge->main_thread, reply, jsc_value_get_context(value));
    respond = [channel](Result<JsonAnswer> answer) { ReplyChannel::answer(channel, std::move(answer)); };
    take_message(*bridge, value, respond);
  } catch (const std::exception& error) {
    if (respond) respond(fail(std::string("Invalid command message: ") + error.what()));
  } catch (...) {
    if (respond) respond(fail("Invalid command message: it could not be taken"));
  }
  return TRUE;
}

// Keeps every window on the program's own pages: a link, a dropped file or a
// script cannot take a window (and its bridge) to another origin, and no page
// opens new windows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (address != nullptr && allows_navigation_to(address)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

PagePermission permission_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PagePermission::kDeviceList;
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PagePermission::kOther;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const bool camera_alone = webkit_user_media_permission_is_for_video_device(media) != FALSE &&
                            webkit_user_media_permission_is_for_audio_device(media) == FALSE &&
                            webkit_user_media_permission_is_for_display_device(media) == FALSE;
  return camera_alone ? PagePermission::kCamera : PagePermission::kOther;
}

// Answers every request at once, so WebKit never falls back to asking the
// user on a page's behalf: the program's own pages may use the camera (to
// read customer passes); nothing else is granted to any page.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* address = webkit_web_view_get_uri(view);
  if (grants_page_permission(permission_of(request), address != nullptr ? address : "")) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// WebKit's media player (GStreamer) reads only http(s), blob and file
// addresses, never a scheme of the program's own: a <video> or <audio> of
// the pages with one of the program's files as its src (the launch
// animation) would stay empty. This script hands each such element its file
// through a MediaSource instead, as its srcObject; the page keeps its src and
// plays, pauses and listens to the element as before. It runs in a world of
// its own, which the pages' policy (no fetch, no blob media) does not bind,
// and watches only src attributes, so the workspace's renders cost it nothing.
constexpr const char* kOwnMediaWorld = "orvane-own-media";
constexpr const char* kOwnMediaScript = R"((() => {
  const given = new WeakMap();
  const ownAddress = (media) => {
    const src = media.getAttribute('src');
    if (!src) return null;
    const address = new URL(src, document.baseURI);
    return address.protocol === location.protocol && address.host === location.host ? address.href : null;
  };
  const give = (media) => {
    const address = ownAddress(media);
    if (given.get(media) === address) return;
    if (address === null) {
      if (given.delete(media)) media.srcObject = null;
      return;
    }
    given.set(media, address);
    const file = fetch(address).then(async (answer) => {
      if (!answer.ok) throw new Error(answer.statusText);
      return { type: answer.headers.get('Content-Type'), bytes: await answer.arrayBuffer() };
    });
    const source = new MediaSource();
    source.addEventListener('sourceopen', async () => {
      try {
        const { type, bytes } = await file;
        const buffer = source.addSourceBuffer(type);
        buffer.addEventListener('updateend', () => source.endOfStream(), { once: true });
        buffer.appendBuffer(bytes);
      } catch {
        source.endOfStream('network');
      }
    }, { once: true });
    media.srcObject = source;
  };
  new MutationObserver((changes) => {
    for (const { target } of changes) if (target instanceof HTMLMediaElement) give(target);
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['src'] });
  document.addEventListener('DOMContentLoaded', () => {
    for (const media of document.querySelectorAll('video[src], audio[src]')) give(media);
  });
})();)";

void add_user_script(WebKitUserContentManager* content, const char* source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

WebKitUserContentManager* bridged_content(ViewBridge* bridge) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_user_script(content, webkit_host_object_script().c_str(), nullptr);
  add_user_script(content, kOwnMediaScript, kOwnMediaWorld);

  const std::string handler(kBridgeHandlerName);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(&on_script_message), bridge,
                        &free_view_bridge, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                         nullptr);
  return content;
}

WebKitSettings* page_settings(const WindowDefinition& definition) {
  WebKitSettings* settings = webkit_settings_new();
  // The launch video plays, with sound, without waiting for a click.
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, !definition.javascript_disabled);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The pass scanner's camera stream; each request still passes
  // on_permission_request.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // The pages are plain documents with a small video and a few fades: GPU
  // compositing would add a GL context of some 80 MiB to the web process (far
  // more under software GL) and slow every start, for no visible gain.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

void free_body(gpointer body) { delete static_cast<std::vector<std::uint8_t>*>(body); }

// Finishes `request` with `answer`: its status, type, headers and body.
void finish_with(WebKitURISchemeRequest* request, ServedAsset answer) {
  auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), &free_body, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

WebPages::WebPages(const Context& context, const std::filesystem::path& data_folder,
                   std::shared_ptr<MainThreadQueue> main_thread)
    : context_(context), main_thread_(std::move(main_thread)) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_folder.c_str(), "base-cache-directory", data_folder.c_str(),
      nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  const std::string scheme(kAssetScheme);
  webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &serve_asset, this, nullptr);
  // Not registered as "local": a local scheme may not fetch() its own files.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  const std::string bytes_scheme(kBytesScheme);
  webkit_web_context_register_uri_scheme(web_context_, bytes_scheme.c_str(), &receive_bytes, nullptr,
                                         nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, bytes_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bytes_scheme.c_str());
}

WebPages::~WebPages() {
  if (hidden_page_timer_ != 0) g_source_remove(hidden_page_timer_);
  for (const auto& hidden : hidden_pages_) {
    if (hidden->view != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(hidden->view), reinterpret_cast<gpointer*>(&hidden->view));
    }
  }
  if (first_view_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(first_view_), reinterpret_cast<gpointer*>(&first_view_));
  }
  g_object_unref(web_context_);
}

WebKitWebView* WebPages::create_view(const WindowDefinition& definition, CallHandler on_call,
                                     DeclaredBytesCheck check_bytes) {
  auto* bridge = new ViewBridge{.label = std::string(definition.label),
                                .view = nullptr,
                                .on_call = std::move(on_call),
                                .main_thread = main_thread_,
                                .awaiting = CallAwaitingBytes(std::string(definition.label),
                                                              std::move(check_bytes))};
  WebKitUserContentManager* content = bridged_content(bridge);
  WebKitSettings* settings = page_settings(definition);
  // A related view takes its web context from the view it is related to.
  auto* view = first_view_ == nullptr
                   ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                  "user-content-manager", content, "settings",
                                                  settings, nullptr))
                   : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                                  "user-content-manager", content, "settings",
                                                  settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  bridge->view = view;
  g_object_set_data(G_OBJECT(view), kViewBridgeKey, bridge);
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bridge->view));
  if (first_view_ == nullptr) {
    first_view_ = view;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&first_view_));
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), bridge);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated), bridge);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(&on_permission_request), nullptr);
  if (definition.visible) {
    webkit_web_view_load_uri(view, asset_address(definition.url).c_str());
    return view;
  }
  auto& hidden = hidden_pages_.emplace_back(
      std::make_unique<HiddenPage>(HiddenPage{view, asset_address(definition.url)}));
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&hidden->view));
  if (hidden_page_timer_ == 0) {
    hidden_page_timer_ = g_timeout_add(kHiddenPageLatestMs, &on_hidden_page_time, this);
  }
  return view;
}

void WebPages::load_hidden_pages() {
  if (hidden_page_timer_ != 0) {
    g_source_remove(hidden_page_timer_);
    hidden_page_timer_ = 0;
  }
  for (const auto& hidden : std::exchange(hidden_pages_, {})) {
    if (hidden->view == nullptr) continue;
    g_object_remove_weak_pointer(G_OBJECT(hidden->view), reinterpret_cast<gpointer*>(&hidden->view));
    webkit_web_view_load_uri(hidden->view, hidden->address.c_str());
  }
}

gboolean WebPages::on_hidden_page_time(gpointer self) {
  auto* pages = static_cast<WebPages*>(self);
  pages->hidden_page_timer_ = 0;
  pages->load_hidden_pages();
  return G_SOURCE_REMOVE;
}

void WebPages::serve_asset(WebKitURISchemeRequest* request, gpointer self) {
  const WebPages& pages = *static_cast<WebPages*>(self);
  const std::string_view address = webkit_uri_scheme_request_get_uri(request);
  if (page_origin_of(address) != PageOrigin::kLocal) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  finish_with(request, serve(pages.context_.assets, request_path_from_address(address, kAssetOrigin),
                             pages.context_.config.content_security_policy, kAssetOrigin));
}

namespace {

// Reads a request body into `into` as far as it goes.
Result<std::size_t> read_body(GInputStream* body, std::span<std::uint8_t> into) {
  if (body == nullptr) return std::size_t{0};
  gsize read = 0;
  GError* error = nullptr;
  g_input_stream_read_all(body, into.data(), into.size(), &read, nullptr, &error);
  if (error != nullptr) {
    std::string text = error->message;
    g_error_free(error);
    return fail(std::move(text));
  }
  return std::size_t{read};
}

// The answer to a request that brought bytes: empty, or the reason it was
// refused. Only the program's own pages may read it.
void answer_bytes(WebKitURISchemeRequest* request, const Status& taken) {
  const std::string text = taken ? std::string() : taken.error().text();
  finish_with(request, ServedAsset{.status = taken ? 200 : 400,
                                   .content_type = "text/plain; charset=utf-8",
                                   .headers = {{"Access-Control-Allow-Origin", std::string(kAssetOrigin)}},
                                   .body = std::vector<std::uint8_t>(text.begin(), text.end())});
}

}  // namespace

void WebPages::receive_bytes(WebKitURISchemeRequest* request, gpointer) {
  // As for a message: nothing is thrown through WebKit's callback.
  try {
    take_bytes(request);
  } catch (const std::exception& error) {
    answer_bytes(request, fail(std::string("The bytes could not be taken: ") + error.what()));
  } catch (...) {
    answer_bytes(request, fail("The bytes could not be taken"));
  }
}

void WebPages::take_bytes(WebKitURISchemeRequest* request) {
  ViewBridge* bridge = bridge_of(webkit_uri_scheme_request_get_web_view(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  Result<std::size_t> argument = bytes_request_argument(
      webkit_uri_scheme_request_get_uri(request), method != nullptr ? method : "",
      origin != nullptr ? origin : "");
  if (bridge == nullptr || !argument) {
    return answer_bytes(request, argument ? fail("Not a page of the program")
                                          : fail(std::move(argument.error())));
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  CallAwaitingBytes::Added added = bridge->awaiting.add(
      *argument, [body](std::span<std::uint8_t> into) { return read_body(body, into); });
  if (body != nullptr) g_object_unref(body);
  answer_bytes(request, added.piece);
  if (added.ready) send_on(*bridge, std::move(*added.ready));
}

}  // namespace orvane
