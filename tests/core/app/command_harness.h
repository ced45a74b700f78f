// What the command suites share: a desktop that offers only a settable
// clock, and a way to run one command through the dispatcher as a page
// would and wait for its answer.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/dispatcher.h"
#include "config/app_config.h"
#include "core/app/gate.h"
#include "core/auth/test_clock.h"
#include "platform/desktop.h"
#include "portal/network_seams.h"

namespace orvane::testing_support {

// No windows and nothing posted: commands that need only the clock.
class ClockOnlyDesktop final : public DesktopApp {
 public:
  class NoDialogs final : public Dialogs {
   public:
    std::optional<std::filesystem::path> save_file(const SaveDialogRequest&) override {
      return {};
    }
    std::optional<std::filesystem::path> pick_folder() override { return {}; }
  };
  class NoOpener final : public Opener {
   public:
    Status open_url(std::string_view) override { return {}; }
  };

  DesktopWindow* window(std::string_view) override { return nullptr; }
  void run_on_main_thread(std::function<void()>) override {}
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

  TestClock& test_clock() { return clock_; }

 private:
  NoDialogs dialogs_;
  NoOpener opener_;
  TestClock clock_;
};

struct Answer {
  Result<nlohmann::json> result;
  std::thread::id thread;  // where the answer was given
};

// Runs `name` from the "main" window and waits for its answer.
inline Answer answer_of(Dispatcher& dispatcher, const std::string& name, nlohmann::json args) {
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  const bool handled = dispatcher.dispatch_command(
      Invocation{name, std::move(args), "main", [promise](Result<nlohmann::json> result) {
                   promise->set_value(Answer{std::move(result), std::this_thread::get_id()});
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
