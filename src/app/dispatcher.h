// Command dispatch: maps one call from a page to its command, decodes the
// arguments, runs the command on the right thread and answers exactly once.
//
// Synchronous commands decode and run on the calling (main) thread before
// dispatch returns. Asynchronous commands are spawned on the runtime's worker
// pool and decode their arguments inside the task. A command with a later
// handler answers when that handler gives its answer, from whichever thread. Whatever a handler throws
// becomes an error answer; a session lock it held is left poisoned by its
// guard as the exception unwinds.
//
// The desktop layers call dispatch_or_reject(), which also answers names no
// command handles; dispatch_command() is the same without that answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "app/runtime.h"
#include "base/json_answer.h"
#include "base/result.h"

namespace orvane {

// Carries the answer back to the page. The desktop layer makes it post to the
// main thread; the dispatcher calls it exactly once for a handled call, from
// whichever thread the command ran on.
using CommandReply = std::function<void(CommandAnswer)>;

struct Invocation {
  std::string name;
  nlohmann::json args;  // the page's arguments object
  std::string window;   // "main" or "splash"
  CommandReply reply;
};

// "Unexpected error: <detail>": the answer for a command that threw.
std::string unexpected_error_text(std::string_view detail);

class Dispatcher {
 public:
  // `runtime` must outlive the dispatcher. Tasks already spawned keep their
  // command alive by themselves, so the dispatcher may go first.
  Dispatcher(CommandTable table, Runtime& runtime);

  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Answers false, leaving `invocation` untouched and its reply uncalled, when
  // no bound command has exactly this name. Otherwise takes the invocation and
  // answers true; the reply is called before returning for a synchronous
  // command, from a worker thread later for an asynchronous one, and whenever
  // it answers for a command with a later handler.
  bool dispatch_command(Invocation&& invocation);

  // dispatch_command(), answering "Command <name> not found" for a name it
  // does not handle.
  void dispatch_or_reject(Invocation invocation);

  // The commands it dispatches; never changed once it is made, so any
  // thread may read them.
  const CommandTable& commands() const { return table_; }

 private:
  CommandTable table_;
  Runtime& runtime_;
};

}  // namespace orvane
