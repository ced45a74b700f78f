#include "app/run_core.h"

#include <pthread.h>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "app/app_state.h"
#include "app/business_registration.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "app/page_calls.h"
#include "app/retained_memory.h"
#include "app/runtime.h"
#include "app/setup.h"
#include "assets/embedded_assets.h"
#include "config/context.h"

namespace orvane {
namespace {

constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;

struct ContextBuild {
  std::optional<Context> context;
  bool failed = false;
};

void* build_context_body(void* raw) {
  auto* build = static_cast<ContextBuild*>(raw);
  try {
    build->context.emplace(build_context(AssetProvider(embedded_asset_tables())));
  } catch (...) {
    build->failed = true;
  }
  return nullptr;
}

// The configuration is built on a thread of its own with a large stack, and
// the caller waits for it. std::thread cannot set a stack size, so pthreads.
Result<Context> build_context_on_own_thread() {
  ContextBuild build;
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = pthread_attr_init(&attributes) == 0 &&
                 pthread_attr_setstacksize(&attributes, kContextThreadStack) == 0 &&
                 pthread_create(&thread, &attributes, build_context_body, &build) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return fail("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (build.failed || !build.context) {
    return fail("The application configuration failed during creation.");
  }
  return std::move(*build.context);
}

}  // namespace

int run_core(DesktopLayer& layer, NetworkSeams network, UpdaterSeams updater) {
  limit_retained_memory();
  Result<Context> context = build_context_on_own_thread();
  if (!context) {
    std::cerr << context.error().text() << '\n';
    return kStartupFailureStatus;
  }

  // Declared in this order so that tasks still running on the runtime are
  // joined before the state they use goes away.
  AppState state(layer, std::move(network), std::move(updater));
  Runtime runtime;
  Result<CommandTable> table = standard_command_table(state, runtime);
  if (!table) {
    std::cerr << "Set-up failed: " << table.error().text() << '\n';
    return kStartupFailureStatus;
  }
  Dispatcher dispatcher(std::move(*table), runtime);

  auto on_ready = [&]() -> Status {
    auto made = setup_app();
    if (!made) return fail("Set-up failed: " + made.error().text());
    state.workspace = std::move(*made);
    start_portal_registration_task(state, runtime);
    return {};
  };
  auto on_page_call = [&](PageCall call) {
    route_page_call(std::move(call), layer, dispatcher);
  };

  auto check_bytes = [&](const DeclaredBytes& declared) {
    return check_declared_bytes(declared, dispatcher.commands());
  };
  Result<int> status = layer.run_event_loop(*context, on_ready, on_page_call, check_bytes);
  // Commands still waiting (the launch hand-over) stop waiting, so the
  // runtime can be joined at once.
  state.launch.program_ending.store(true);
  if (!status) {
    std::cerr << "Unable to start Orvane Bookings: " << status.error().text() << '\n';
    return kStartupFailureStatus;
  }
  return *status;
}

}  // namespace orvane
