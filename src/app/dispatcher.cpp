#include "app/dispatcher.h"

#include <exception>
#include <memory>
#include <utility>

#include "base/command_texts.h"

namespace orvane {

namespace {

// For exceptions that carry no message of their own.
std::string failure_of(const BoundCommand& command) {
  return "the command " + command.spec.name + " failed";
}

Result<JsonAnswer> run_handler(const BoundCommand& command, const CommandCall& call) {
  try {
    return command.handler(call);
  } catch (const std::exception& error) {
    const std::string what = error.what();
    return fail(unexpected_error_text(what.empty() ? failure_of(command) : what));
  } catch (...) {
    return fail(unexpected_error_text(failure_of(command)));
  }
}

// Decodes and runs one call; every outcome is an answer, never an exception.
Result<JsonAnswer> run_command(const BoundCommand& command, Invocation& invocation) {
  auto args = decode_command_args(command.spec.name, command.spec.args,
                                  std::move(invocation.args));
  if (!args) return fail(std::move(args.error()));
  const CommandCall call{std::move(*args), std::move(invocation.window)};
  return run_handler(command, call);
}

// A reply that throws cannot be answered again; the page's call stays open,
// which is still better than losing the thread it ran on.
void deliver(const CommandReply& reply, Result<JsonAnswer> answer) {
  try {
    reply(std::move(answer));
  } catch (...) {
  }
}

}  // namespace

std::string unexpected_error_text(std::string_view detail) {
  return "Unexpected error: " + std::string(detail);
}

Dispatcher::Dispatcher(CommandTable table, Runtime& runtime)
    : table_(std::move(table)), runtime_(runtime) {}

bool Dispatcher::dispatch_command(Invocation&& invocation) {
  std::shared_ptr<const BoundCommand> command = table_.find_bound(invocation.name);
  if (command == nullptr) return false;

  if (command->spec.kind == CommandKind::sync) {
    deliver(invocation.reply, run_command(*command, invocation));
    return true;
  }
  auto task = [command, call = std::move(invocation)]() mutable {
    deliver(call.reply, run_command(*command, call));
  };
  if (command->spec.kind == CommandKind::waiting) {
    runtime_.spawn_blocking(std::move(task));
  } else {
    runtime_.spawn(std::move(task));
  }
  return true;
}

void Dispatcher::dispatch_or_reject(Invocation invocation) {
  // dispatch_command() moves from the invocation only when it handles it.
  if (dispatch_command(std::move(invocation))) return;
  deliver(invocation.reply, fail(command_not_found_text(invocation.name)));
}

}  // namespace orvane
