// The set-up procedure as the program runs it: the roaming folder from
// XDG_DATA_HOME, the legacy folders from APPDATA. Each start case arranges
// files under a fresh folder, starts, and compares the whole roaming folder
// afterwards, so a stray temporary folder or an unwanted copy shows up.
#include "app/setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/installation_id.h"
#include "core/app/folder_fixture.h"
#include "files/json_file.h"
#include "storage/booking_store.h"
#include "support/other_user.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::permissions_of;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;

constexpr const char* kFolder = "<folder>";
constexpr const char* kAnyId = "<installation id>";
constexpr const char* kApp = "com.orvane.studio";
constexpr const char* kEarlier = "com.orvane.booking";
constexpr const char* kFirstLegacy = "Orvane Bookings";
constexpr const char* kSecondLegacy = "orvane-bookings";

// The stored form the migration rewrites a legacy file into.
std::string stored(const std::string& raw) { return *to_stored_json(json::parse(raw)); }

// The roaming tree of a base folder named `base` holding the installation
// identifier and a data folder with `data_files`.
Tree started_tree(const std::string& base, const Tree& data_files) {
  Tree tree{{base, kFolder},
            {base + "/installation.json", kAnyId},
            {base + "/workspace", kFolder}};
  for (const auto& [name, text] : data_files) tree[base + "/workspace/" + name] = text;
  return tree;
}

// The roaming folder's tree with every valid stored identifier as kAnyId.
Tree roaming_tree_after(const fs::path& roaming) {
  Tree tree = tree_of(roaming);
  for (auto& [name, text] : tree) {
    if (fs::path(name).filename() != kInstallationIdFileName) continue;
    auto parsed = json::parse(text, nullptr, false);
    if (parsed.is_object() && parsed.contains("id") && parsed["id"].is_string() &&
        is_usable_installation_id(parsed["id"].get<std::string>())) {
      text = kAnyId;
    }
  }
  return tree;
}

struct StartCase {
  std::string name;
  bool appdata_set;
  Tree roaming_before;  // files below the roaming folder
  Tree appdata_before;  // files below the APPDATA folder
  std::optional<std::string> error;  // the set-up's text when it must fail
  std::string data_dir;              // below the roaming folder, when it succeeds
  Tree roaming_after;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// Owner accounts as stored: the salt's hex text and a 64-byte key.
const std::string kOwnerA =
    R"({"email":"ana@example.com","salt":"00112233445566778899aabbccddeeff","hash":"5699cfee2c5c280e66678242092f368ce88ff05305af2c75a9e629d473deb2165b3797e0e31ec3cda30414573befb697f928384c38b187e8c176107e5be20f01"})";
const std::string kOwnerB =
    R"({"email":"ben@example.com","salt":"00112233445566778899aabbccddeeff","hash":"5699cfee2c5c280e66678242092f368ce88ff05305af2c75a9e629d473deb2165b3797e0e31ec3cda30414573befb697f928384c38b187e8c176107e5be20f01"})";
const std::string kBookings =
    R"({"settings":{},"appointments":[],"clients":[],"staff":[],"services":[]})";
const std::string kRegistration = R"({"business":"Studio B","phone":"1"})";
// A legacy document with amounts as texts, which a save refuses and the
// store keeps as numbers.
const std::string kBookingsWithTextPrices =
    R"({"settings":{},"appointments":[{"id":"a1","client":"Nimali","date":"2025-06-12",)"
    R"("time":"10:00","duration":30,"price":"10"}],"clients":[],"staff":[],)"
    R"("services":[{"id":"v1","name":"Cut","duration":30,"price":"10"}]})";

std::vector<StartCase> start_cases() {
  const std::string first = std::string(kFirstLegacy) + "/";
  const std::string second = std::string(kSecondLegacy) + "/";
  const std::string app_data = std::string(kApp) + "/workspace";
  return {
      {"NoOlderData", true, {}, {}, std::nullopt, app_data, started_tree(kApp, {})},
      {"EarlierIdentifiersFolderStaysInUse",
       true,
       {{std::string(kEarlier) + "/workspace/owner.json", kOwnerA}},
       {{first + "owner.json", kOwnerB}},
       std::nullopt,
       std::string(kEarlier) + "/workspace",
       started_tree(kEarlier, {{"owner.json", kOwnerA}})},
      {"BothLegacyFoldersHoldAnOwner",
       true,
       {},
       {{first + "owner.json", kOwnerA},
        {second + "owner.json", kOwnerB},
        {second + "bookings.json", kBookings}},
       std::nullopt,
       app_data,
       started_tree(kApp, {{"owner.json", stored(kOwnerA)}})},
      {"OnlyBookingsJson",
       true,
       {},
       {{first + "registration.json", kRegistration},
        {second + "bookings.json", kBookings},
        {second + "registration.json", kRegistration}},
       std::nullopt,
       app_data,
       started_tree(kApp, {{"bookings.json", stored(kBookings)},
                           {"registration.json", stored(kRegistration)}})},
      {"AllThreeFiles",
       true,
       {},
       {{first + "owner.json", kOwnerA},
        {first + "bookings.json", kBookings},
        {first + "registration.json", kRegistration},
        {first + "notes.txt", "kept where it is"}},
       std::nullopt,
       app_data,
       started_tree(kApp, {{"owner.json", stored(kOwnerA)},
                           {"bookings.json", stored(kBookings)},
                           {"registration.json", stored(kRegistration)}})},
      {"LegacyBookingsWithTextPrices",
       true,
       {},
       {{first + "owner.json", kOwnerA}, {first + "bookings.json", kBookingsWithTextPrices}},
       std::nullopt,
       app_data,
       started_tree(kApp, {{"owner.json", stored(kOwnerA)},
                           {"bookings.json", stored(kBookingsWithTextPrices)}})},
      {"DamagedLegacyOwner",
       true,
       {},
       {{first + "owner.json", "{\"name\": "}},
       kDamagedFileText,
       "",
       {{kApp, kFolder}}},
      {"DamagedLegacyBookingsAfterAGoodOwner",
       true,
       {},
       {{first + "owner.json", kOwnerA}, {first + "bookings.json", ""}},
       kDamagedFileText,
       "",
       {{kApp, kFolder}}},
      {"FileNamedWorkspace",
       true,
       {{app_data, "not a folder"}},
       {{first + "owner.json", kOwnerA}},
       std::nullopt,
       app_data,
       {{kApp, kFolder},
        {std::string(kApp) + "/installation.json", kAnyId},
        {app_data, "not a folder"}}},
      {"AppdataUnset",
       false,
       {},
       {{first + "owner.json", kOwnerA}},
       std::nullopt,
       app_data,
       started_tree(kApp, {})},
  };
}

class StartCases : public testing::TestWithParam<StartCase> {
 protected:
  TempFolder root_;
};

TEST_P(StartCases, MigratesOnceAndLeavesLegacyFoldersAlone) {
  const StartCase& c = GetParam();
  const fs::path roaming = root_.path() / "roaming";
  const fs::path appdata = root_.path() / "appdata";
  fs::create_directories(roaming);
  for (const auto& [name, text] : c.roaming_before) write_file(roaming / name, text);
  for (const auto& [name, text] : c.appdata_before) write_file(appdata / name, text);
  const Tree legacy_before = tree_of(appdata);
  ScopedEnv xdg("XDG_DATA_HOME", roaming.string());
  ScopedEnv appdata_env("APPDATA",
                        c.appdata_set ? std::optional<std::string>(appdata.string()) : std::nullopt);

  Result<std::unique_ptr<Workspace>> made = setup_app();

  if (c.error) {
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().text(), *c.error);
  } else {
    ASSERT_TRUE(made.has_value()) << made.error().text();
    EXPECT_EQ((*made)->data_dir, roaming / c.data_dir);
  }
  EXPECT_EQ(roaming_tree_after(roaming), c.roaming_after);
  EXPECT_EQ(tree_of(appdata), legacy_before);
}

INSTANTIATE_TEST_SUITE_P(Part, StartCases, testing::ValuesIn(start_cases()),
                         [](const auto& case_info) { return case_info.param.name; });

// ---------------------------------------------------------------------------

class SetupTest : public testing::Test {
 protected:
  fs::path roaming() const { return root_.path() / "roaming"; }
  fs::path base() const { return roaming() / kApp; }
  fs::path first_legacy() const { return root_.path() / "appdata" / kFirstLegacy; }

  Result<std::unique_ptr<Workspace>> start() {
    return setup_workspace(roaming(), {first_legacy(), root_.path() / "appdata" / kSecondLegacy});
  }

  TempFolder root_;
};

TEST_F(SetupTest, BuildsASignedOutWorkspaceWithAnIdleUpdater) {
  Result<std::unique_ptr<Workspace>> made = start();
  ASSERT_TRUE(made.has_value()) << made.error().text();
  Workspace& workspace = **made;

  const fs::path data_dir = base() / "workspace";
  EXPECT_EQ(workspace.data_dir, data_dir);
  {
    Result<SessionGuard> session = lock_state(workspace);
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ((*session)->workspace_dir, data_dir);
    EXPECT_EQ((*session)->root_dir, data_dir);
  }
  {
    Result<UpdateStatusGuard> status = lock_updater_status(*workspace.updater_status);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(**status, json::parse(R"({"availableVersion": null,
        "message": "Ready to check for updates.", "notes": "", "percent": 0,
        "phase": "idle"})"));
    EXPECT_TRUE((**status)["percent"].is_number_integer());
  }
  auto pending = workspace.pending_update.try_lock();
  ASSERT_TRUE(pending.has_value());
  EXPECT_FALSE((*pending)->found.has_value());
  EXPECT_FALSE((*pending)->package.has_value());
  EXPECT_FALSE(workspace.portal_sync.held());
}

TEST_F(SetupTest, KeepsTheInstallationIdAcrossStarts) {
  Result<std::unique_ptr<Workspace>> first = start();
  ASSERT_TRUE(first.has_value()) << first.error().text();
  Result<std::unique_ptr<Workspace>> second = start();
  ASSERT_TRUE(second.has_value()) << second.error().text();

  EXPECT_TRUE(is_usable_installation_id((*first)->installation_id));
  EXPECT_EQ((*second)->installation_id, (*first)->installation_id);
  EXPECT_EQ(permissions_of(base() / kInstallationIdFileName), 0600u);
  EXPECT_EQ(permissions_of(base()), 0700u);
  EXPECT_EQ(permissions_of(base() / "workspace"), 0700u);
}

// A start after writes were killed: what they left in the base folder (an
// identifier's temporary file, a migration's staged folder), in the data
// folder and in a business folder goes; look-alikes and links stay.
TEST_F(SetupTest, RemovesTheLeftoversOfInterruptedWritesBeforeWriting) {
  ASSERT_TRUE(start().has_value());
  const fs::path data = base() / "workspace";
  const fs::path outside = root_.path() / "outside";
  write_file(outside / "keep.json", "{}");
  write_file(base() / ".tmpId0001", "{\"id\": \"half");
  write_file(base() / ".tmpStage1" / "owner.json", kOwnerA);
  write_file(data / ".tmpCopy01", "[1, 2");
  write_file(data / ".tmpStage2" / "owner.json", kOwnerA);
  write_file(data / ".tmpCopy0", "look-alike");
  write_file(data / "businesses" / "b1" / ".tmpCopy02", "[1");
  fs::create_symlink(outside / "keep.json", data / ".tmpLink01");
  Tree expected = roaming_tree_after(roaming());
  for (const char* gone : {"/.tmpId0001", "/.tmpStage1", "/.tmpStage1/owner.json",
                           "/workspace/.tmpCopy01", "/workspace/.tmpStage2",
                           "/workspace/.tmpStage2/owner.json",
                           "/workspace/businesses/b1/.tmpCopy02"}) {
    ASSERT_EQ(expected.erase(std::string(kApp) + gone), 1u) << gone;
  }

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ(roaming_tree_after(roaming()), expected);
  EXPECT_EQ(tree_of(outside), (Tree{{"keep.json", "{}"}}));
}

// A copy killed in any business's folder is gone by the next start, before
// its owner signs in. Only temporary files directly in a business folder go
// (nothing stages a folder there), and no link is followed: not a business
// folder that is a link, nor a link with a temporary name.
TEST_F(SetupTest, ClearsTheInterruptedWritesOfEveryBusinessFolderAtStart) {
  ASSERT_TRUE(start().has_value());
  const fs::path businesses = base() / "workspace" / "businesses";
  const fs::path outside = root_.path() / "outside";
  const Tree outside_files{{".tmpOut001", "outside"},
                           {"b9", kFolder},
                           {"b9/.tmpOut002", "[1"}};
  for (const auto& [name, text] : outside_files) {
    if (text != kFolder) write_file(outside / name, text);
  }
  const Tree gone{{"b1/.tmpCopy01", "{\"appointments\": [1, 2"},
                  {"b1/.tmpAb3dE9", "{"},
                  {"b2/.tmpZz9Yx8", "[1"}};
  const Tree kept{{"b1/bookings.json", kBookings},
                  {"b1/owner.json", kOwnerA},
                  {"b1/.tmpCopy1", "look-alike"},
                  {"b1/bookings.json.tmpCopy01", "look-alike"},
                  {"b1/.tmpStage1/registration.json", "{"},
                  {"b1/backups/.tmpDeep01", "one level only"},
                  {"b2/owner.json", kOwnerB}};
  for (const Tree* files : {&gone, &kept}) {
    for (const auto& [name, text] : *files) write_file(businesses / name, text);
  }
  fs::create_symlink(outside / "b9", businesses / "linked");
  fs::create_symlink(outside / ".tmpOut001", businesses / "b2" / ".tmpLink01");
  Tree expected = tree_of(businesses);
  for (const auto& entry : gone) ASSERT_EQ(expected.erase(entry.first), 1u) << entry.first;

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ(tree_of(businesses), expected);
  EXPECT_EQ(tree_of(outside), outside_files);
}

// A data folder whose businesses folder is a link is started without
// entering it.
TEST_F(SetupTest, DoesNotEnterABusinessesFolderThatIsALink) {
  ASSERT_TRUE(start().has_value());
  const fs::path outside = root_.path() / "outside";
  write_file(outside / "b1" / ".tmpCopy01", "[1");
  fs::create_symlink(outside, base() / "workspace" / "businesses");

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ(tree_of(outside), (Tree{{"b1", kFolder}, {"b1/.tmpCopy01", "[1"}}));
}

TEST_F(SetupTest, TakesOverTheIdKeptInTheMigratedLegacyFolder) {
  write_file(first_legacy() / "owner.json", kOwnerA);
  write_file(first_legacy() / kInstallationIdFileName, R"({"id": "earlier-install-7"})");

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ((*made)->installation_id, "earlier-install-7");
}

TEST_F(SetupTest, FailsOnADamagedIdFileAndKeepsIt) {
  write_file(base() / kInstallationIdFileName, "{\"id\": 12}");

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().text(), kDamagedFileText);
  EXPECT_EQ(read_file(base() / kInstallationIdFileName), "{\"id\": 12}");
}

TEST_F(SetupTest, MigratesAtTheNextStartOnceTheLegacyFileIsRepaired) {
  write_file(first_legacy() / "owner.json", "{");
  ASSERT_FALSE(start().has_value());
  EXPECT_FALSE(fs::exists(base() / "workspace"));

  write_file(first_legacy() / "owner.json", kOwnerA);
  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ(read_file(base() / "workspace" / "owner.json"), stored(kOwnerA));
}

TEST_F(SetupTest, ALegacyCopyWithTextPricesSetsUpAndItsDataLoads) {
  write_file(first_legacy() / "bookings.json", kBookingsWithTextPrices);
  const std::vector<fs::path> legacy{first_legacy()};

  Result<std::unique_ptr<Workspace>> made =
      setup_workspace(roaming(), legacy, standard_migration_checks());
  ASSERT_TRUE(made.has_value()) << made.error().text();
  const fs::path data_dir = (*made)->data_dir;
  const Result<std::optional<std::string>> loaded = load_booking_document(data_dir);

  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  ASSERT_TRUE(loaded->has_value());
  const json document = json::parse(**loaded);
  EXPECT_EQ(document["appointments"][0]["client"], "Nimali");
  EXPECT_EQ(document["appointments"][0]["price"].dump(), "10.0");
  EXPECT_EQ(document["services"][0]["price"].dump(), "10.0");
  EXPECT_EQ(read_file(first_legacy() / "bookings.json"), kBookingsWithTextPrices);
  EXPECT_EQ(read_file(data_dir / "bookings.json"), stored(kBookingsWithTextPrices));
  EXPECT_TRUE(setup_workspace(roaming(), legacy, standard_migration_checks()).has_value());
}

TEST_F(SetupTest, FailsWithTheSystemsTextWhenTheBaseFolderCannotBeMade) {
  write_file(roaming(), "a file where the roaming folder should be");

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().text(), "Not a directory at path \"" + roaming().string() + "\"");
}

// ---------------------------------------------------------------------------
// The program's own folders as a start finds them

struct OwnFolderCase {
  std::string name;
  std::string folder;  // below the roaming folder
  mode_t mode;         // as an earlier start left it
  std::string data_dir;
};

void PrintTo(const OwnFolderCase& c, std::ostream* out) { *out << c.name; }

// The text of a set-up as an ordinary user ("started in" and the data folder
// when it succeeds): this process when it is one, else (as root, whom no
// folder mode stops) a child that becomes one, with `root` handed to that
// user first, all but `kept_by_root`.
std::string setup_text_as_ordinary_user(const fs::path& root, const fs::path& roaming,
                                        const std::optional<fs::path>& kept_by_root = {}) {
  auto text_of_setup = [&roaming] {
    Result<std::unique_ptr<Workspace>> made = setup_workspace(roaming, {});
    return made ? "started in " + (*made)->data_dir.string() : made.error().text();
  };
  if (!testing_support::running_as_root()) return text_of_setup();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path() == kept_by_root) continue;
    EXPECT_EQ(::lchown(entry.path().c_str(), testing_support::kOtherUserId,
                       testing_support::kOtherGroupId), 0);
  }
  EXPECT_EQ(::chown(root.c_str(), testing_support::kOtherUserId, testing_support::kOtherGroupId), 0);
  return testing_support::answer_as_other_user(text_of_setup);
}

class OwnFolderModes : public testing::TestWithParam<OwnFolderCase> {
 protected:
  TempFolder root_;
};

// A folder of the program's own that lost the owner's bits (a umask of 0177
// made it 0600, and an ordinary user then reaches nothing in it), even every
// bit (0000) or the read bit (0300, and then its owner cannot open it for
// reading, which root always can), is given back 0700 at the next start of
// an ordinary user, and the start goes on in it.
TEST_P(OwnFolderModes, AreGivenBack0700AtStart) {
  const OwnFolderCase& c = GetParam();
  const fs::path roaming = root_.path() / "roaming";
  const std::string data = c.data_dir + "/";
  for (const char* folder : {"businesses/b1", "backups/b1"}) {
    fs::create_directories(roaming / (data + folder));
  }
  write_file(roaming / (data + "businesses/b1/owner.json"), kOwnerA);
  ASSERT_EQ(::chmod((roaming / c.folder).c_str(), c.mode), 0);

  EXPECT_EQ(setup_text_as_ordinary_user(root_.path(), roaming),
            "started in " + (roaming / c.data_dir).string());
  EXPECT_EQ(permissions_of(roaming / c.folder), 0700u);
  EXPECT_EQ(read_file(roaming / (data + "businesses/b1/owner.json")), kOwnerA);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OwnFolderModes,
    testing::Values(
        OwnFolderCase{"ApplicationFolder", kApp, 0600, "com.orvane.studio/workspace"},
        OwnFolderCase{"ApplicationFolderAt0000", kApp, 0000, "com.orvane.studio/workspace"},
        OwnFolderCase{"ApplicationFolderAt0300", kApp, 0300, "com.orvane.studio/workspace"},
        OwnFolderCase{"EarlierApplicationFolder", kEarlier, 0600, "com.orvane.booking/workspace"},
        OwnFolderCase{"EarlierApplicationFolderAt0000", kEarlier, 0000,
                      "com.orvane.booking/workspace"},
        OwnFolderCase{"DataFolder", "com.orvane.studio/workspace", 0600,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"DataFolderAt0000", "com.orvane.studio/workspace", 0000,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"BusinessesFolder", "com.orvane.studio/workspace/businesses", 0755,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"BusinessesFolderAt0300", "com.orvane.studio/workspace/businesses", 0300,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"BusinessFolder", "com.orvane.studio/workspace/businesses/b1", 0500,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"BusinessFolderAt0000", "com.orvane.studio/workspace/businesses/b1", 0000,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"BackupsFolder", "com.orvane.studio/workspace/backups", 0777,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"BusinessBackupFolder", "com.orvane.studio/workspace/backups/b1", 0600,
                      "com.orvane.studio/workspace"},
        OwnFolderCase{"BusinessBackupFolderAt0300", "com.orvane.studio/workspace/backups/b1",
                      0300, "com.orvane.studio/workspace"}),
    [](const auto& case_info) { return case_info.param.name; });

// Only the program's own folders change: not the roaming folder above them,
// nor a folder a link in the businesses folder points to.
TEST_F(SetupTest, LeavesTheFoldersAboveAndALinkedFolderAsTheyAre) {
  ASSERT_TRUE(start().has_value());
  const fs::path outside = root_.path() / "outside";
  fs::create_directories(outside);
  fs::create_directories(base() / "workspace" / "businesses");
  fs::create_symlink(outside, base() / "workspace" / "businesses" / "linked");
  ASSERT_EQ(::chmod(outside.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(roaming().c_str(), 0751), 0);

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ(permissions_of(outside), 0755u);
  EXPECT_EQ(permissions_of(roaming()), 0751u);
}

// The application folder may be a link to a folder kept elsewhere (on
// another disk): the start works through it, and changes neither the link
// nor the mode of the folder it points to.
TEST_F(SetupTest, WorksThroughAnApplicationFolderThatIsALinkAndChangesNeither) {
  const fs::path elsewhere = root_.path() / "other-disk" / "orvane";
  fs::create_directories(elsewhere / "workspace" / "businesses" / "b1");
  write_file(elsewhere / "workspace" / "businesses" / "b1" / "owner.json", kOwnerA);
  fs::create_directories(roaming());
  fs::create_symlink(elsewhere, base());
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0750), 0);

  Result<std::unique_ptr<Workspace>> made = start();

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ((*made)->data_dir, base() / "workspace");
  EXPECT_TRUE(fs::is_symlink(base()));
  EXPECT_EQ(fs::read_symlink(base()), elsewhere);
  EXPECT_EQ(permissions_of(elsewhere), 0750u);
  EXPECT_TRUE(fs::exists(elsewhere / kInstallationIdFileName));
  EXPECT_EQ(read_file(elsewhere / "workspace" / "businesses" / "b1" / "owner.json"), kOwnerA);
}

// A folder above the program's own that its user narrowed to 0600 (here
// .local, above the roaming folder) stops the start: the failure names that
// folder and the reason, and the folder is left as it is.
TEST(SetupAboveOwnFolders, AFolderThatStopsTheStartIsNamedAndLeftAsItIs) {
  TempFolder root;
  const fs::path local = root.path() / "home" / ".local";
  fs::create_directories(local / "share" / kApp / "workspace");
  ASSERT_EQ(::chmod(local.c_str(), 0600), 0);

  const std::string text = setup_text_as_ordinary_user(root.path(), local / "share");

  EXPECT_EQ(text, "Permission denied at path \"" + local.string() + "\"");
  EXPECT_EQ(permissions_of(local), 0600u);
  ::chmod(local.c_str(), 0700);
}

// An application folder that is not the user's own (an earlier start with
// another user's rights made it) and that the user cannot enter is not
// changed; the start fails naming it, with the reason.
TEST(SetupOfAnotherUsersApplicationFolder, FailsNamingItAndLeavesItAsItIs) {
  if (!testing_support::running_as_root()) GTEST_SKIP() << "only root can play another user";
  TempFolder root;
  const fs::path roaming = root.path() / "roaming";
  const fs::path app = roaming / kApp;
  fs::create_directories(app / "workspace");
  ASSERT_EQ(::chmod(app.c_str(), 0700), 0);

  const std::string text = setup_text_as_ordinary_user(root.path(), roaming, app);

  EXPECT_EQ(text, "Permission denied at path \"" + app.string() + "\"");
  EXPECT_EQ(permissions_of(app), 0700u);
}

TEST(SetupAppTest, FailsWhenNoUserDataFolderIsKnown) {
  TempFolder root;
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv appdata("APPDATA", root.path().string());
  write_file(root.path() / kFirstLegacy / "owner.json", kOwnerA);

  Result<std::unique_ptr<Workspace>> made = setup_app();

  ASSERT_FALSE(made.has_value());
  EXPECT_FALSE(made.error().text().empty());
  EXPECT_EQ(tree_of(root.path()).size(), 2u) << "only the legacy folder and its file";
}

// ---------------------------------------------------------------------------

struct BaseFolderCase {
  std::string name;
  Tree before;  // below the roaming folder; a name ending in "/" is a folder
  std::vector<std::pair<std::string, std::string>> links;  // link name, target
  std::string expected_base;
};

void PrintTo(const BaseFolderCase& c, std::ostream* out) { *out << c.name; }

class BaseFolderChoice : public testing::TestWithParam<BaseFolderCase> {};

TEST_P(BaseFolderChoice, PrefersTheApplicationFolder) {
  const BaseFolderCase& c = GetParam();
  TempFolder root;
  for (const auto& [name, text] : c.before) {
    if (name.ends_with('/')) {
      fs::create_directories(root.path() / name);
    } else {
      write_file(root.path() / name, text);
    }
  }
  for (const auto& [name, target] : c.links) {
    fs::create_directories((root.path() / name).parent_path());
    fs::create_symlink(target, root.path() / name);
  }

  EXPECT_EQ(choose_base_folder(root.path()), root.path() / c.expected_base);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BaseFolderChoice,
    testing::Values(
        BaseFolderCase{"Neither", {}, {}, kApp},
        BaseFolderCase{"OnlyEarlier", {{"com.orvane.booking/workspace/", ""}}, {}, kEarlier},
        BaseFolderCase{"Both",
                       {{"com.orvane.booking/workspace/", ""},
                        {"com.orvane.studio/workspace/", ""}},
                       {},
                       kApp},
        BaseFolderCase{"EarlierWorkspaceIsAFile", {{"com.orvane.booking/workspace", "x"}}, {}, kApp},
        BaseFolderCase{"CurrentIsAFile",
                       {{"com.orvane.booking/workspace/", ""}, {"com.orvane.studio/workspace", "x"}},
                       {},
                       kApp},
        BaseFolderCase{"CurrentIsADanglingLink",
                       {{"com.orvane.booking/workspace/", ""}},
                       {{"com.orvane.studio/workspace", "/nonexistent/orvane"}},
                       kEarlier}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace orvane
