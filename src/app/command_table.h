// The commands the pages can call. Each command group owns complete rows in
// its own file: the name, whether it runs on the main thread or as a task,
// the JSON arguments it takes and the handler that does its work. The table
// is built from those rows once, before it is handed to the dispatcher.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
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
// state) is captured by the handler in its row.
struct CommandCall {
  CommandArgs args;
  std::string window;
};

// The answer to a page: the command's JSON result (null for commands that only
// act), as a value or as finished text, or a user-facing error text.
using CommandAnswer = Result<JsonAnswer>;

// How a command that answers after its handler has returned (it waits on a
// timer, or for the main thread) gives its answer, from any thread. Copies
// share one answer: the first call is passed on, later ones are dropped. When
// the last copy goes without a call, `if_dropped` is answered instead, so the
// page's call never stays open.
class LaterAnswer {
 public:
  LaterAnswer(std::function<void(CommandAnswer)> reply, std::string if_dropped);

  void operator()(CommandAnswer answer) const;

 private:
  struct Once;
  std::shared_ptr<Once> once_;
};

// A handler answers by returning; a handler that returns Result<nlohmann::json>
// fits as it is. A later handler answers through its LaterAnswer instead,
// once it is done. Either may throw; the dispatcher answers an error text.
using CommandHandler = std::function<CommandAnswer(const CommandCall&)>;
using LaterCommandHandler = std::function<void(const CommandCall&, LaterAnswer)>;

struct CommandRow {
  CommandSpec spec;
  std::variant<CommandHandler, LaterCommandHandler> handler;
};

class CommandTable {
 public:
  // An empty table.
  CommandTable() = default;

  // A table of `rows` in their order; the text of the first faulty row.
  static Result<CommandTable> of(std::vector<CommandRow> rows);

  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;
  CommandTable(CommandTable&&) = default;
  CommandTable& operator=(CommandTable&&) = default;

  // Fails for an empty or already used name, a row that lists a key twice, a
  // byte argument without its max_bytes (or max_bytes on another type), or
  // a row without a handler.
  Status add(CommandRow row);

  // add() for every row in order, stopping at the first that fails.
  Status add_all(std::vector<CommandRow> rows);

  // The command of exactly this name (case-sensitive) when it has a handler;
  // null for unknown names. The command stays alive while anyone
  // holds it, so a task may keep it after the table is gone.
  std::shared_ptr<const CommandRow> find_bound(std::string_view name) const;

  // Every spec, in the order they were added.
  std::vector<CommandSpec> specs() const;

 private:
  Status check_spec(const CommandSpec& spec) const;

  std::vector<std::shared_ptr<const CommandRow>> commands_;
};

}  // namespace orvane
