// The headless host's windows: a recorded state per window of the
// configuration, changed by the window operations as a desktop would change
// a real window, and read back by tests.
//
// Rules the record follows: one window at most holds the focus, and only a
// visible one (focusing a hidden window gives it nothing); showing a hidden
// window whose definition takes the focus gives it the focus; focusing
// restores a minimised window; hiding, minimising and closing drop the focus;
// a window that is not maximisable or minimisable ignores those requests. A
// closed window stays closed: window() no longer finds it, and its
// operations answer an error text.
//
// Every member is safe from any thread; one lock guards all records.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "platform/desktop.h"

namespace orvane {

struct WindowState {
  bool visible = false;
  bool focused = false;
  bool decorated = true;
  bool maximized = false;
  bool minimized = false;
  bool closed = false;

  friend bool operator==(const WindowState&, const WindowState&) = default;
};

struct WindowRecord {
  std::string label;
  WindowState state;
};

class WindowModel {
 public:
  WindowModel();
  ~WindowModel();

  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  // Creates the windows whose definitions say `create`, in order, visible,
  // decorated and maximised as defined. Called once, before any other use.
  void open(std::span<const WindowDefinition> definitions);

  // The window with this label; nullptr once it is closed or when no such
  // window was created. The window object lives as long as the model.
  DesktopWindow* window(std::string_view label);

  // Whether a window with this label was created (closed or not).
  bool was_created(std::string_view label) const;

  // Every created window's record, in creation order.
  std::vector<WindowRecord> snapshot() const;

 private:
  class Window;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Window>> windows_;
};

}  // namespace orvane
