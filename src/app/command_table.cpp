#include "app/command_table.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

using enum ArgType;
using enum CommandKind;

const std::vector<CommandSpec>& standard_specs() {
  static const std::vector<CommandSpec> kSpecs = {
      {"splash_ready", sync, {}},
      {"splash_can_enter", sync, {}},
      {"splash_enter", sync, {}},
      {"finish_launch", async, {}},
      {"set_access_window", sync, {{"borderless", boolean}}},
      {"access_window_action", sync, {{"action", string}}},
      {"reset_app_data", sync, {}},
      {"auth_status", sync, {}},
      {"auth_register", async,
       {{"email", string}, {"password", string}, {"details", any}}},
      {"auth_login", async, {{"email", string}, {"password", string}}},
      {"auth_logout", sync, {}},
      {"auth_password", async, {{"current", string}, {"next", string}}},
      {"load_bookings", sync, {}},
      {"save_bookings", sync, {{"data", any}}},
      {"export_customer_pass", async, {{"bytes", bytes}}},
      {"export_report", async, {{"bytes", bytes}, {"filename", string}}},
      {"auth_cloud_login", async, {{"email", string}, {"password", string}}},
      {"auth_cloud_signup", async,
       {{"name", string},
        {"email", string},
        {"password", string},
        {"phone", string},
        {"businessName", string},
        {"category", string}}},
      {"register_business_portal", async,
       {{"details", any}, {"email", string}}},
      {"auth_google_login", waiting, {}},
      {"auth_complete_google_setup", async,
       {{"email", string}, {"password", string}, {"details", any}}},
      {"backup_status", sync, {}},
      {"backup_run", sync, {{"force", boolean}}},
      {"backup_configure", sync, {{"settings", object}}},
      {"backup_choose_folder", async, {}},
      {"backup_restore", sync, {{"id", string}}},
      {"export_backup", async, {{"data", any}}},
      {"updater_action", async, {{"action", string}}},
  };
  return kSpecs;
}

bool has_repeated_key(const std::vector<ArgSpec>& row) {
  for (auto it = row.begin(); it != row.end(); ++it) {
    auto same_key = [&](const ArgSpec& other) { return other.key == it->key; };
    if (std::any_of(std::next(it), row.end(), same_key)) return true;
  }
  return false;
}

}  // namespace

CommandTable CommandTable::standard() {
  CommandTable table;
  for (const CommandSpec& spec : standard_specs()) {
    table.commands_.push_back(std::make_shared<BoundCommand>(BoundCommand{spec, {}}));
  }
  return table;
}

Status CommandTable::add(CommandSpec spec) {
  if (spec.name.empty()) return fail("a command needs a name");
  if (find(spec.name) != nullptr) {
    return fail("command " + spec.name + " is already in the table");
  }
  if (has_repeated_key(spec.args)) {
    return fail("command " + spec.name + " lists an argument key twice");
  }
  commands_.push_back(
      std::make_shared<BoundCommand>(BoundCommand{std::move(spec), {}}));
  return {};
}

Status CommandTable::bind(std::string_view name, CommandHandler handler) {
  BoundCommand* command = find(name);
  if (command == nullptr) {
    return fail("no command named " + std::string(name) + " to bind");
  }
  if (command->handler) {
    return fail("command " + std::string(name) + " already has a handler");
  }
  if (!handler) return fail("command " + std::string(name) + " needs a handler");
  command->handler = std::move(handler);
  return {};
}

std::shared_ptr<const BoundCommand> CommandTable::find_bound(
    std::string_view name) const {
  for (const auto& command : commands_) {
    if (command->spec.name == name && command->handler) return command;
  }
  return nullptr;
}

std::vector<CommandSpec> CommandTable::specs() const {
  std::vector<CommandSpec> all;
  all.reserve(commands_.size());
  for (const auto& command : commands_) all.push_back(command->spec);
  return all;
}

BoundCommand* CommandTable::find(std::string_view name) const {
  for (const auto& command : commands_) {
    if (command->spec.name == name) return command.get();
  }
  return nullptr;
}

}  // namespace orvane
