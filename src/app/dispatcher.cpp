#include "app/dispatcher.h"

#include <exception>
#include <memory>
#include <utility>
#include <variant>

#include "base/command_texts.h"

namespace orvane {

namespace {

// For exceptions that carry no message of their own.
std::string failure_of(const CommandRow& command) {
  return "the command " + command.spec.name + " failed";
}

// A reply that throws cannot be answered again; the page's call stays open,
// which is still better than losing the thread it ran on.
void deliver(const CommandReply& reply, CommandAnswer answer) {
  try {
    reply(std::move(answer));
  } catch (...) {
  }
}

// Runs the handler, which answers through `answer` now or later; whatever it
// throws is answered as an error, unless it had answered already.
void run_handler(const CommandRow& command, const CommandCall& call, const LaterAnswer& answer) {
  try {
    if (const auto* now = std::get_if<CommandHandler>(&command.handler)) {
      answer((*now)(call));
    } else {
      std::get<LaterCommandHandler>(command.handler)(call, answer);
    }
  } catch (const std::exception& error) {
    const std::string what = error.what();
    answer(fail(unexpected_error_text(what.empty() ? failure_of(command) : what)));
  } catch (...) {
    answer(fail(unexpected_error_text(failure_of(command))));
  }
}

// Decodes and runs one call; every outcome is an answer, never an exception.
void run_command(const CommandRow& command, Invocation& invocation) {
  LaterAnswer answer(
      [reply = std::move(invocation.reply)](CommandAnswer given) {
        deliver(reply, std::move(given));
      },
      unexpected_error_text("the command " + command.spec.name + " ended without answering"));
  auto args = decode_command_args(command.spec.name, command.spec.args,
                                  std::move(invocation.args));
  if (!args) return answer(fail(std::move(args.error())));
  const CommandCall call{std::move(*args), std::move(invocation.window)};
  run_handler(command, call, answer);
}

}  // namespace

std::string unexpected_error_text(std::string_view detail) {
  return "Unexpected error: " + std::string(detail);
}

Dispatcher::Dispatcher(CommandTable table, Runtime& runtime)
    : table_(std::move(table)), runtime_(runtime) {}

bool Dispatcher::dispatch_command(Invocation&& invocation) {
  std::shared_ptr<const CommandRow> command = table_.find_bound(invocation.name);
  if (command == nullptr) return false;

  if (command->spec.kind == CommandKind::sync) {
    run_command(*command, invocation);
    return true;
  }
  auto task = [command, call = std::move(invocation)]() mutable { run_command(*command, call); };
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
