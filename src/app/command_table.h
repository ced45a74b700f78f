// The commands the pages can call: each one's name, whether it runs on the
// main thread or as a task, and the JSON arguments it takes, plus the handler
// bound to it by the module that owns it.
//
// A command without a bound handler is not handled: the dispatcher treats its
// name like an unknown one. Handlers are bound while the program is set up;
// the table is not changed once it has been handed to the dispatcher.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_args.h"
#include "base/json_answer.h"
#include "base/result.h"

namespace orvane {

// `sync` commands run on the main thread before the dispatcher returns;
// `async` ones run as tasks on the runtime's worker pool. `waiting` ones are
// asynchronous too, but wait for the user outside the program (a sign-in in
// the browser), so they run on the blocking pool and never hold a worker.
enum class CommandKind { sync, async, waiting };

struct CommandSpec {
  std::string name;
  CommandKind kind;
  std::vector<ArgSpec> args;  // in the order they are decoded
};

// What a handler receives: the decoded arguments and the label of the window
// that called ("main" or "splash"). Shared state (the workspace, the launch
// state) is captured by the handler when it is bound.
struct CommandCall {
  CommandArgs args;
  std::string window;
};

// Answers the command's JSON result (null for commands that only act), as a
// value or as finished text, or a user-facing error text. A handler that
// returns Result<nlohmann::json> fits as it is. A handler may throw; the
// dispatcher answers an error text for it.
using CommandHandler = std::function<Result<JsonAnswer>(const CommandCall&)>;

struct BoundCommand {
  CommandSpec spec;
  CommandHandler handler;
};

class CommandTable {
 public:
  // An empty table; tests add their own specs.
  CommandTable() = default;

  // The program's 28 commands, in a fixed order, nothing bound yet.
  static CommandTable standard();

  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;
  CommandTable(CommandTable&&) = default;
  CommandTable& operator=(CommandTable&&) = default;

  // Fails for an empty or already used name, or a row that lists a key twice.
  Status add(CommandSpec spec);

  // Fails for a name the table does not have, a name that already has a
  // handler, or an empty handler.
  Status bind(std::string_view name, CommandHandler handler);

  // The command of exactly this name (case-sensitive) when it has a handler;
  // null otherwise. The command stays alive while anyone holds it, so a task
  // may keep it after the table is gone.
  std::shared_ptr<const BoundCommand> find_bound(std::string_view name) const;

  // Every spec, bound or not, in the order they were added.
  std::vector<CommandSpec> specs() const;

 private:
  BoundCommand* find(std::string_view name) const;

  std::vector<std::shared_ptr<BoundCommand>> commands_;
};

}  // namespace orvane
