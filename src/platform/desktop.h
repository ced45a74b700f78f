// The desktop layer: what the core needs of windows, web views, dialogs, the
// default browser and the main thread. Two implementations stand behind it:
// platform/gtk (the program: GTK 3 + WebKitGTK) and platform/headless (the
// test host: pages over loopback HTTP, a recorded window model).
//
// Threads: window operations must run on the main thread; the layer's
// run_on_main_thread() is the one way other threads get there. Dialogs are
// requested from a blocking worker and shown by the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/json_answer.h"
#include "base/result.h"
#include "config/page_permissions.h"
#include "text/call_json.h"

namespace orvane {

struct Context;

// One window of the configuration. Every operation is called on the main
// thread and answers the layer's error text when the window cannot do it.
class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;

  virtual std::string_view label() const = 0;
  virtual std::string title() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  // Brings the window to the front and gives it the focus, restoring it first
  // when it is minimised.
  virtual Status set_focus() = 0;
  // The same close as the system's close button.
  virtual Status close() = 0;
  virtual Status minimize() = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual Status set_decorations(bool decorated) = 0;
  // Starts a move of the window with the mouse button that is down.
  virtual Status start_dragging() = 0;

  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_focused() const = 0;
};

struct SaveDialogRequest {
  std::string suggested_name;
  std::string filter_name;              // e.g. "JSON backup"
  std::vector<std::string> extensions;  // without dots, e.g. {"json"}
};

// Native file dialogs owned by "main". Each call blocks its (blocking-pool)
// thread until the owner answers; nothing means the owner cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::optional<std::filesystem::path> save_file(const SaveDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> pick_folder() = 0;
};

// Opens an address in the default browser, without a shell.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual Status open_url(std::string_view url) = 0;
};

// The application handle that commands and the set-up procedure receive.
class DesktopApp {
 public:
  virtual ~DesktopApp() = default;

  // The open window with this label; nullptr once it is closed.
  virtual DesktopWindow* window(std::string_view label) = 0;
  // Queues `task` on the main thread; safe from any thread.
  virtual void run_on_main_thread(std::function<void()> task) = 0;
  virtual Dialogs& dialogs() = 0;
  virtual Opener& opener() = 0;
  virtual const Clock& clock() const = 0;
};

// One call from a page, as the layer received it.
struct PageCall {
  std::string name;
  nlohmann::json args;
  std::string window;  // label of the calling window
  PageOrigin origin;
  // Answers the page; callable once, from any thread.
  std::function<void(Result<JsonAnswer>)> reply;
};

// The dense byte arguments (text/call_json.h) that a call names, as a layer
// knows them before it reads any of their bytes.
struct DeclaredBytes {
  std::string_view command;
  std::string_view window;  // label of the calling window
  PageOrigin origin;
  std::span<const DenseBytes> named;
};

// Judges a call's DeclaredBytes: an error is the text the call is answered
// with, and the layer then makes no buffer for them. Callable from any
// thread.
using DeclaredBytesCheck = std::function<Status(const DeclaredBytes&)>;

}  // namespace orvane

namespace orvane {

// A desktop layer as the run procedure drives it.
class DesktopLayer : public DesktopApp {
 public:
  // Creates the windows of `context` in order, serving their pages from its
  // assets, then calls `on_ready` on the main thread before any page call is
  // handled; an error from it stops the loop and is answered as the error.
  // Every page call then goes to `on_page_call` on the main thread; a call
  // that names dense byte arguments is first judged by `check_bytes`, before
  // any buffer for them exists, and a refusal answers it at once. Returns
  // when the last window has closed (or the host is told to stop), with the
  // process's exit status; an error text when the layer cannot start.
  virtual Result<int> run_event_loop(const Context& context, std::function<Status()> on_ready,
                                     std::function<void(PageCall)> on_page_call,
                                     DeclaredBytesCheck check_bytes) = 0;
};

}  // namespace orvane
