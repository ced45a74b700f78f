// The program's migration checks a legacy owner.json as an owner account
// before carrying it over.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/setup.h"
#include "auth/account.h"
#include "config/app_config.h"
#include "core/app/folder_fixture.h"
#include "core/auth/known_accounts.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::account_record;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::write_file;

// Each test gets a fresh temporary root that holds two folders: a roaming folder where the new
// workspace is made, and a legacy appdata folder that the migration reads from.
class AccountMigration : public testing::Test {
 protected:
  fs::path roaming() const { return root_.path() / "roaming"; }
  fs::path legacy() const { return root_.path() / "appdata" / "Orvane Bookings"; }

  // Runs the workspace setup with the legacy folder as its only source and the standard migration
  // checks, so the owner.json check applies to whatever the test wrote there.
  Result<std::unique_ptr<Workspace>> start() {
    return setup_workspace(roaming(), {legacy()}, standard_migration_checks());
  }

  TempFolder root_;
};

TEST_F(AccountMigration, CarriesOverAValidOwnerAccount) {
  write_file(legacy() / "owner.json", account_record("Ada@Example.com").dump());

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  const std::string stored = read_file((*made)->data_dir / "owner.json");
  EXPECT_EQ(account_from_json(nlohmann::json::parse(stored)),
            (Account{"Ada@Example.com", testing_support::kKnownSalt, testing_support::kKnownHash}));
}

TEST_F(AccountMigration, RefusesAnOwnerThatIsNotAnAccountAndCreatesNoDataFolder) {
  // Two inputs that are not an account: an object with a name and an email but no account fields,
  // and the helper's account record with an empty email.
  for (const std::string& text : {std::string(R"({"name": "Ana", "email": "ana@example.com"})"),
                                  account_record("").dump()}) {
    write_file(legacy() / "owner.json", text);
    // This snapshot lets the test show that a refused migration leaves the legacy source byte for
    // byte as it was.
    const std::map<std::string, std::string> legacy_before = tree_of(legacy());

    Result<std::unique_ptr<Workspace>> made = start();

    ASSERT_FALSE(made.has_value()) << text;
    EXPECT_EQ(made.error().text(), kOwnerAccountDamagedText);
    EXPECT_FALSE(fs::exists(roaming() / std::string(kAppIdentifier) / "workspace"));
    EXPECT_EQ(tree_of(legacy()), legacy_before);
  }
}

}  // namespace
}  // namespace orvane
