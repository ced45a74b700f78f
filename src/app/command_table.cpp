/*
 * Builds the command table that the dispatcher looks commands up in. Each row is checked before it
 * is stored: it needs a name not already used, no repeated argument key, a byte limit on exactly
 * its byte arguments, and a handler. A stored row is held as a shared pointer to const, so a
 * looked-up command outlives the table. LaterAnswer shares one Once record between its copies. The
 * first call through any copy is passed on. When the last copy goes without a call, the record
 * answers its drop text as an error.
 */
#include "app/command_table.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace orvane {

namespace {

bool has_repeated_key(const std::vector<ArgSpec>& row) {
  for (auto it = row.begin(); it != row.end(); ++it) {
    // Each key is compared only with the keys after it, so every pair is checked once.
    auto same_key = [&](const ArgSpec& other) { return other.key == it->key; };
    if (std::any_of(std::next(it), row.end(), same_key)) return true;
  }
  return false;
}

bool has_unbounded_bytes(const std::vector<ArgSpec>& row) {
  return std::ranges::any_of(row, [](const ArgSpec& spec) {
    // Flags any mismatch. A bytes argument with max_bytes 0 gives true != false. A string argument
    // with max_bytes 5 gives false != true. A bytes argument with a limit passes.
    return (spec.type == ArgType::bytes) != (spec.max_bytes > 0);
  });
}

bool has_handler(const CommandRow& row) {
  // Whichever alternative is active, an empty std::function converts to false.
  return std::visit([](const auto& handler) { return static_cast<bool>(handler); }, row.handler);
}

}  // namespace

struct LaterAnswer::Once {
  Once(std::function<void(CommandAnswer)> reply_to, std::string dropped_text)
      : reply(std::move(reply_to)), if_dropped(std::move(dropped_text)) {}
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  ~Once() {
    // exchange returns the old flag, so nothing is sent when operator() already answered. The
    // catch keeps a throwing reply from leaving the destructor.
    if (answered.exchange(true)) return;
    try {
      reply(fail(std::move(if_dropped)));
    } catch (...) {
    }
  }

  std::function<void(CommandAnswer)> reply;
  std::string if_dropped;
  std::atomic<bool> answered{false};
};

LaterAnswer::LaterAnswer(std::function<void(CommandAnswer)> reply, std::string if_dropped)
    : once_(std::make_shared<Once>(std::move(reply), std::move(if_dropped))) {}

void LaterAnswer::operator()(CommandAnswer answer) const {
  // The atomic exchange lets only one of several concurrent first calls through.
  if (once_->answered.exchange(true)) return;
  once_->reply(std::move(answer));
}

Result<CommandTable> CommandTable::of(std::vector<CommandRow> rows) {
  CommandTable table;
  // The partly filled table is discarded, and only the first row's error is returned.
  if (Status added = table.add_all(std::move(rows)); !added) return fail(added.error());
  return table;
}

Status CommandTable::add(CommandRow row) {
  if (Status valid = check_spec(row.spec); !valid) return valid;
  if (!has_handler(row)) return fail("command " + row.spec.name + " has no handler");
  commands_.push_back(std::make_shared<const CommandRow>(std::move(row)));
  return {};
}

Status CommandTable::add_all(std::vector<CommandRow> rows) {
  for (CommandRow& row : rows) {
    if (Status added = add(std::move(row)); !added) return added;
  }
  return {};
}

// A linear scan. add() rejects duplicate names, so at most one row matches.
std::shared_ptr<const CommandRow> CommandTable::find_bound(std::string_view name) const {
  for (const auto& command : commands_) {
    if (command->spec.name == name) return command;
  }
  return nullptr;
}

std::vector<CommandSpec> CommandTable::specs() const {
  std::vector<CommandSpec> all;
  all.reserve(commands_.size());
  for (const auto& command : commands_) all.push_back(command->spec);
  return all;
}

Status CommandTable::check_spec(const CommandSpec& spec) const {
  if (spec.name.empty()) return fail("a command needs a name");
  auto same_name = [&](const auto& command) { return command->spec.name == spec.name; };
  // Only rows already added are compared, so when two rows share a name, the first one added is
  // kept.
  if (std::any_of(commands_.begin(), commands_.end(), same_name)) {
    return fail("command " + spec.name + " is already in the table");
  }
  if (has_repeated_key(spec.args)) {
    return fail("command " + spec.name + " lists an argument key twice");
  }
  if (has_unbounded_bytes(spec.args)) {
    return fail("command " + spec.name + " gives a byte limit to other than its byte arguments");
  }
  return {};
}

}  // namespace orvane
