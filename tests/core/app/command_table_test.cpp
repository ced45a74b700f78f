/*
 * Checks the command table on its own and as the program builds it. The StandardCommandTable
 * fixture's table_ is checked four ways: compared row by row with the list the pages rely on,
 * counted by kind, looked up by each name, and rebuilt from its ten groups, first one at a time
 * and then all together. Tests on small hand-made tables show three rules: lookup matches names
 * exactly, add refuses a faulty row with a fixed text and keeps earlier rows, and of stops at the
 * first faulty row. The last test shows how copies of one LaterAnswer share a single answer.
 */
#include "app/command_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_registry.h"
#include "core/app/command_harness.h"
#include "core/app/standard_command_table.h"
#include "core/error_text.h"

namespace orvane {
namespace {

using enum ArgType;
using enum CommandKind;
using nlohmann::json;
using testing_support::StandardCommandTable;
using testing_support::error_text;

// A handler that answers null whatever the call; used where only a row's spec matters, not what
// its command does.
CommandHandler answer_null() {
  return [](const CommandCall&) -> Result<json> { return json(); };
}

// The pages depend on every name, kind and argument row as listed here.
TEST_F(StandardCommandTable, HasTheProgramsCommandsInOrder) {
  // Compared by index below, so the order of this list is checked as well as its contents.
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
      {"export_customer_pass", async, {{"bytes", bytes, 5'000'000}}},
      {"export_report", async, {{"bytes", bytes, 50'000'000}, {"filename", string}}},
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
      {"backup_configure", sync, {{"settings", any}}},
      {"backup_choose_folder", async, {}},
      {"backup_restore", sync, {{"id", string}}},
      {"export_backup", async, {{"data", any}}},
      {"updater_action", async, {{"action", string}}},
  };
  const std::vector<CommandSpec> actual = table_.specs();
  // Asserting the size first keeps actual[i] in range for the loop, which walks the 28 rows of
  // expected.
  ASSERT_EQ(actual.size(), 28u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_EQ(actual[i].args, expected[i].args);
  }
}

TEST_F(StandardCommandTable, SplitsEvenlyIntoSyncAndAsync) {
  int sync_count = 0;
  int async_count = 0;
  for (const CommandSpec& spec : table_.specs()) {
    (spec.kind == sync ? sync_count : async_count) += 1;
  }
  // Any kind other than sync lands in the async count, so the one waiting command,
  // auth_google_login, is counted there: 13 async rows plus it make 14, against the 14 sync rows.
  EXPECT_EQ(sync_count, 14);
  EXPECT_EQ(async_count, 14);
}

// A listed spec with no bound handler, or one bound under another name, fails here.
TEST_F(StandardCommandTable, HandlesEveryCommand) {
  for (const CommandSpec& spec : table_.specs()) {
    const auto bound = table_.find_bound(spec.name);
    ASSERT_NE(bound, nullptr) << spec.name;
    EXPECT_EQ(bound->spec.name, spec.name);
  }
}

// Every group stands alone as a table, and no command is in two groups.
TEST_F(StandardCommandTable, EachGroupMakesATableOfItsOwnAndNoGroupRepeatsAnother) {
  // Ten groups, built on the fixture's own state_ and runtime_; some groups take only the state.
  const std::vector<std::vector<CommandRow>> groups = {
      launch_commands(state_, runtime_), window_frame_commands(state_), reset_commands(state_),
      account_commands(state_),          booking_commands(state_),      portal_commands(state_),
      google_commands(state_),           export_commands(state_, runtime_),
      backup_commands(state_, runtime_), updater_commands(state_, runtime_)};
  std::vector<CommandRow> all;
  for (const std::vector<CommandRow>& group : groups) {
    // Building a group alone catches a faulty row within it; the size check shows no row of the
    // group was dropped.
    Result<CommandTable> alone = CommandTable::of(group);
    ASSERT_TRUE(alone) << alone.error().text();
    EXPECT_EQ(alone->specs().size(), group.size());
    all.insert(all.end(), group.begin(), group.end());
  }
  // Since add refuses a name already in the table, building all rows at once fails if two groups
  // share a name; matching the standard table's size shows the groups together give as many rows
  // as it has.
  Result<CommandTable> together = CommandTable::of(all);
  ASSERT_TRUE(together) << together.error().text();
  EXPECT_EQ(together->specs().size(), table_.specs().size());
}

TEST(CommandTable, FindsOnlyTheExactName) {
  CommandTable table = CommandTable::of({{{"backup_run", sync, {}}, answer_null()}}).value();
  ASSERT_NE(table.find_bound("backup_run"), nullptr);
  // Each near miss differs from backup_run only by case, a space, a hyphen, a shortened name or
  // being empty, and each must miss.
  for (const char* near_miss : {"Backup_Run", "BACKUP_RUN", "backup_run ", " backup_run",
                                "backup-run", "backup", ""}) {
    EXPECT_EQ(table.find_bound(near_miss), nullptr) << '"' << near_miss << '"';
  }
}

TEST(CommandTable, RefusesFaultyRowsAndKeepsTheGoodOnes) {
  CommandTable table;
  // probe goes in first so that the duplicate case below has a name to clash with.
  ASSERT_TRUE(table.add({{"probe", sync, {{"a", string}}}, answer_null()}).has_value());

  struct Case {
    const char* what;
    CommandRow row;
    const char* text;
  };
  // The duplicate row has kind async while probe is sync, so it is refused by name alone; both
  // unbound rows give the same text whether the empty handler is a plain or a later one.
  const Case cases[] = {
      {"a duplicate row", {{"probe", async, {}}, answer_null()},
       "command probe is already in the table"},
      {"no name", {{"", sync, {}}, answer_null()}, "a command needs a name"},
      {"a key twice", {{"twice", sync, {{"a", string}, {"b", any}, {"a", boolean}}}, answer_null()},
       "command twice lists an argument key twice"},
      {"no handler", {{"unbound", sync, {}}, CommandHandler()}, "command unbound has no handler"},
      {"no later handler", {{"unbound", async, {}}, LaterCommandHandler()},
       "command unbound has no handler"},
  };
  for (const Case& c : cases) {
    Status added = table.add(c.row);
    ASSERT_FALSE(added.has_value()) << c.what;
    EXPECT_EQ(added.error().text(), c.text) << c.what;
  }
  // One row left, its kind still sync, shows no refused row replaced or joined probe.
  const auto specs = table.specs();
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].kind, sync);
  EXPECT_NE(table.find_bound("probe"), nullptr);
  EXPECT_EQ(table.find_bound("twice"), nullptr);
  EXPECT_EQ(table.find_bound("unbound"), nullptr);
}

TEST(CommandTable, BuildingStopsAtTheFirstFaultyRow) {
  // Row two has no handler and its text is the one reported, so the duplicate "one" in row three
  // is never reached.
  Result<CommandTable> built = CommandTable::of({{{"one", sync, {}}, answer_null()},
                                                 {{"two", sync, {}}, CommandHandler()},
                                                 {{"one", sync, {}}, answer_null()}});
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().text(), "command two has no handler");
}

TEST(LaterAnswer, PassesOnTheFirstAnswerOnlyAndAnswersTheDropTextWhenNeverCalled) {
  std::vector<Result<json>> given;
  // record turns each CommandAnswer into a value with value_of and keeps them in the order given.
  auto record = [&given](CommandAnswer answer) {
    given.push_back(testing_support::value_of(answer));
  };
  {
    LaterAnswer answer(record, "dropped");
    // copy and answer share one answer: copy speaks first, so only "first" is recorded and
    // answer's later failure is dropped.
    LaterAnswer copy = answer;
    copy(json("first"));
    answer(fail("second"));
  }
  { LaterAnswer unanswered(record, "dropped"); }
  // The unanswered LaterAnswer, destroyed at its closing brace without a call, gave the second
  // entry: its drop text as an error.
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0], json("first"));
  EXPECT_EQ(error_text(given[1]), "dropped");
}

}  // namespace
}  // namespace orvane
