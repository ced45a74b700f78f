// What the command suites share: a desktop that offers only a settable
// clock, a table of chosen command groups, a way to run one command through
// the dispatcher as a page would and wait for its answer, and that answer as
// a value.
#pragma once

#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "app/dispatcher.h"
#include "config/app_config.h"
#include "core/app/fake_desktop.h"
#include "core/app/gate.h"
#include "core/auth/test_clock.h"
#include "platform/desktop.h"
#include "portal/network_seams.h"

namespace orvane::testing_support {

// No windows and nothing posted: commands that need only the clock, the
// test's opener and the test's dialogs.
template <class TestOpener, class TestDialogs = CancelledDialogs>
class WindowlessDesktop final : public DesktopApp {
 public:
  DesktopWindow* window(std::string_view) override { return nullptr; }
  void run_on_main_thread(std::function<void()>) override {}
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

  TestClock& test_clock() { return clock_; }
  TestOpener& test_opener() { return opener_; }
  TestDialogs& test_dialogs() { return dialogs_; }

 private:
  TestDialogs dialogs_;
  TestOpener opener_;
  TestClock clock_;
};

using ClockOnlyDesktop = WindowlessDesktop<NoOpener>;

// A table of the given groups' rows in order; throws on a faulty row, which
// fails the test that builds it.
inline CommandTable table_of(std::initializer_list<std::vector<CommandRow>> groups) {
  std::vector<CommandRow> rows;
  for (const std::vector<CommandRow>& group : groups) rows.insert(rows.end(), group.begin(), group.end());
  return CommandTable::of(std::move(rows)).value();
}

// An answer as a value; a text answer is parsed.
inline Result<nlohmann::json> value_of(const Result<JsonAnswer>& answer) {
  if (!answer) return fail(answer.error());
  return answer->value();
}

struct Answer {
  Result<nlohmann::json> result;  // a text answer parsed to its value
  std::thread::id thread;         // where the answer was given
};

// Runs `name` from the "main" window and waits for its answer.
inline Answer answer_of(Dispatcher& dispatcher, const std::string& name, nlohmann::json args) {
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  const bool handled = dispatcher.dispatch_command(
      Invocation{name, std::move(args), "main", [promise](const Result<JsonAnswer>& result) {
                   promise->set_value(Answer{value_of(result), std::this_thread::get_id()});
                 }});
  if (!handled || answer.wait_for(kPatience) != std::future_status::ready) {
    return Answer{fail("no answer to " + name), {}};
  }
  return answer.get();
}

// A portal address that refuses every connection at once, so that suites
// which do not look at the portal never reach beyond this machine.
inline NetworkSeams refusing_portal() {
  NetworkSeams seams;
  seams.connect_to.push_back(
      {.host = std::string(kPortalHost), .port = 443, .address = "127.0.0.1", .address_port = 9});
  return seams;
}

}  // namespace orvane::testing_support
