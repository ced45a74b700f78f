#include "app/command_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using enum ArgType;
using enum CommandKind;

CommandHandler answer_null() {
  return [](const CommandCall&) -> Result<nlohmann::json> { return nlohmann::json(); };
}

// The pages depend on every name, kind and argument row as listed here.
TEST(StandardCommandTable, HasTheProgramsCommandsInOrder) {
  const std::vector<CommandSpec> expected = {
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
       {{"name", string}, {"email", string}, {"password", string},
        {"phone", string}, {"businessName", string}, {"category", string}}},
      {"register_business_portal", async, {{"details", any}, {"email", string}}},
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
  const std::vector<CommandSpec> actual = CommandTable::standard().specs();
  ASSERT_EQ(actual.size(), 28u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_EQ(actual[i].args, expected[i].args);
  }
}

TEST(StandardCommandTable, SplitsEvenlyIntoSyncAndAsync) {
  int sync_count = 0;
  int async_count = 0;
  for (const CommandSpec& spec : CommandTable::standard().specs()) {
    (spec.kind == sync ? sync_count : async_count) += 1;
  }
  EXPECT_EQ(sync_count, 14);
  EXPECT_EQ(async_count, 14);
}

TEST(StandardCommandTable, HandlesNothingUntilBound) {
  CommandTable table = CommandTable::standard();
  for (const CommandSpec& spec : table.specs()) {
    EXPECT_EQ(table.find_bound(spec.name), nullptr) << spec.name;
  }
  ASSERT_TRUE(table.bind("backup_run", answer_null()).has_value());
  auto bound = table.find_bound("backup_run");
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->spec.name, "backup_run");
  EXPECT_EQ(table.find_bound("backup_status"), nullptr);
}

TEST(CommandTable, FindsOnlyTheExactName) {
  CommandTable table = CommandTable::standard();
  ASSERT_TRUE(table.bind("backup_run", answer_null()).has_value());
  for (const char* near_miss : {"Backup_Run", "BACKUP_RUN", "backup_run ", " backup_run",
                                "backup-run", "backup", ""}) {
    EXPECT_EQ(table.find_bound(near_miss), nullptr) << '"' << near_miss << '"';
  }
}

TEST(CommandTable, RefusesFaultyBindings) {
  CommandTable table = CommandTable::standard();
  ASSERT_TRUE(table.bind("auth_status", answer_null()).has_value());

  auto unknown = table.bind("no_such_command", answer_null());
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "no command named no_such_command to bind");

  auto twice = table.bind("auth_status", answer_null());
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), "command auth_status already has a handler");

  auto empty = table.bind("auth_login", CommandHandler());
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), "command auth_login needs a handler");
  EXPECT_EQ(table.find_bound("auth_login"), nullptr);
}

TEST(CommandTable, RefusesFaultySpecs) {
  CommandTable table;
  ASSERT_TRUE(table.add({"probe", sync, {{"a", string}}}).has_value());

  auto again = table.add({"probe", async, {}});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "command probe is already in the table");

  auto unnamed = table.add({"", sync, {}});
  ASSERT_FALSE(unnamed.has_value());
  EXPECT_EQ(unnamed.error(), "a command needs a name");

  auto repeated = table.add({"twice", sync, {{"a", string}, {"b", any}, {"a", boolean}}});
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error(), "command twice lists an argument key twice");

  const auto specs = table.specs();
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].kind, sync);
}

TEST(CommandTable, AddedSpecsCanBeBoundBesideTheStandardOnes) {
  CommandTable table = CommandTable::standard();
  ASSERT_TRUE(table.add({"probe", async, {}}).has_value());
  ASSERT_TRUE(table.bind("probe", answer_null()).has_value());
  EXPECT_EQ(table.specs().size(), 29u);
  EXPECT_NE(table.find_bound("probe"), nullptr);
}

}  // namespace
}  // namespace orvane
