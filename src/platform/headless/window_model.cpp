/*
 * Keeps one WindowState per created window and applies desktop-like rules to it. WindowModel owns
 * the Window objects in creation order behind one mutex. Each Window operation goes through
 * change() or read(), which take that mutex, refuse a closed window with an error text, and then
 * edit the record or return one field. Focus moves only through take_focus(), which clears the
 * focused flag of every window in the model before setting its own.
 */
#include "platform/headless/window_model.h"

namespace orvane {

// Reads and changes its record under the model's lock; changes of focus
// reach the other windows' records through the model.
class WindowModel::Window final : public DesktopWindow {
 public:
  // Only visible, decorations and maximized come from the definition; open() settles the focus
  // through take_focus_at_open() once the window is in the model's list.
  Window(WindowModel& model, const WindowDefinition& definition)
      : model_(model), definition_(definition) {
    state_.visible = definition.visible;
    state_.decorated = definition.decorations;
    state_.maximized = definition.maximized;
  }

  std::string_view label() const override { return definition_.label; }
  std::string title() const override { return std::string(definition_.title); }

  Status show() override {
    return change([this](WindowState& state) {
      // Captured before the change, so showing an already visible window never takes the focus.
      bool was_hidden = !state.visible;
      state.visible = true;
      if (was_hidden && definition_.focus) take_focus(state);
    });
  }
  Status hide() override {
    return change([](WindowState& state) {
      state.visible = false;
      state.focused = false;
    });
  }
  Status set_focus() override {
    return change([this](WindowState& state) {
      state.minimized = false;
      // On a hidden or unfocusable window this only clears minimized, because take_focus() then
      // leaves every focused flag as it was.
      take_focus(state);
    });
  }
  Status close() override {
    return change([](WindowState& state) {
      state.closed = true;
      state.visible = false;
      state.focused = false;
    });
  }
  Status minimize() override {
    return change([this](WindowState& state) {
      // Returning early still succeeds, because change() answers an empty Status whether or not
      // the lambda altered anything.
      if (!definition_.minimizable) return;
      state.minimized = true;
      state.focused = false;
    });
  }
  Status maximize() override {
    return change([this](WindowState& state) {
      if (!definition_.maximizable) return;
      state.maximized = true;
      state.minimized = false;
    });
  }
  Status unmaximize() override {
    return change([](WindowState& state) { state.maximized = false; });
  }
  Status set_decorations(bool decorated) override {
    return change([decorated](WindowState& state) { state.decorated = decorated; });
  }
  // There is no pointer here to drag with; the request is accepted.
  Status start_dragging() override {
    // Still goes through change(), so a closed window answers its error text.
    return change([](WindowState&) {});
  }

  Result<bool> is_visible() const override { return read(&WindowState::visible); }
  Result<bool> is_maximized() const override { return read(&WindowState::maximized); }
  Result<bool> is_minimized() const override { return read(&WindowState::minimized); }
  Result<bool> is_focused() const override { return read(&WindowState::focused); }

  // Caller holds the model's lock.
  const WindowState& state() const { return state_; }
  // Runs with the lock already held by open(), so it calls take_focus() directly; change() would
  // lock the same non-recursive mutex a second time.
  void take_focus_at_open() {
    if (state_.visible && definition_.focus) take_focus(state_);
  }

 private:
  std::string closed_text() const {
    return "The window \"" + std::string(definition_.label) + "\" is closed.";
  }

  template <class Apply>
  Status change(Apply apply) {
    // The lambda runs under this lock, so it must not call any public window operation, which
    // would lock the mutex again.
    std::lock_guard lock(model_.mutex_);
    if (state_.closed) return fail(closed_text());
    apply(state_);
    return {};
  }

  // The member pointer picks the field: read(&WindowState::focused) returns state_.focused.
  Result<bool> read(bool WindowState::*field) const {
    std::lock_guard lock(model_.mutex_);
    if (state_.closed) return fail(closed_text());
    return state_.*field;
  }

  // Caller holds the model's lock.
  void take_focus(WindowState& state) {
    if (!state.visible || !definition_.focusable) return;
    // Also clears this window and closed ones, which keeps at most one focused record.
    for (auto& other : model_.windows_) other->state_.focused = false;
    state.focused = true;
  }

  WindowModel& model_;
  const WindowDefinition definition_;
  WindowState state_;
};

WindowModel::WindowModel() = default;
WindowModel::~WindowModel() = default;

// Definitions with create false are skipped, so window() and was_created() never find their
// labels. Each window is pushed before take_focus_at_open(), so a later focusing definition takes
// the focus from an earlier one: the last visible, focusing and focusable window ends up focused.
void WindowModel::open(std::span<const WindowDefinition> definitions) {
  std::lock_guard lock(mutex_);
  for (const WindowDefinition& definition : definitions) {
    if (!definition.create) continue;
    windows_.push_back(std::make_unique<Window>(*this, definition));
    windows_.back()->take_focus_at_open();
  }
}

DesktopWindow* WindowModel::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  for (auto& window : windows_) {
    // The first label match decides. With duplicate labels, a later window with the same label is
    // never returned, even after the first one is closed.
    if (window->label() == label) return window->state().closed ? nullptr : window.get();
  }
  return nullptr;
}

bool WindowModel::was_created(std::string_view label) const {
  std::lock_guard lock(mutex_);
  for (const auto& window : windows_) {
    if (window->label() == label) return true;
  }
  return false;
}

std::vector<WindowRecord> WindowModel::snapshot() const {
  std::lock_guard lock(mutex_);
  std::vector<WindowRecord> records;
  for (const auto& window : windows_) {
    // Every state is copied under one lock, so the records show a single moment.
    records.push_back({std::string(window->label()), window->state()});
  }
  return records;
}

}  // namespace orvane
