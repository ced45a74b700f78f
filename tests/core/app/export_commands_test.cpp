// The exports of a customer pass, a report and a backup through the dispatcher,
// with a save dialog the test scripts: the sign-in and content checks before
// the dialog, the owner's changes while it is open, the extension and
// location rules, the file written complete or not at all, and the leftovers
// of exports killed before their move.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <regex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "app/save_export.h"
#include "core/app/command_harness.h"
#include "core/app/fake_desktop.h"
#include "core/app/folder_fixture.h"
#include "core/files/file_times.h"
#include "core/storage/booking_documents.h"
#include "text/call_json.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::read_file;
using testing_support::set_written;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::write_file;

using Bytes = std::vector<std::uint8_t>;

// Each refusal text below is compared whole against the error's text, so a change to any wording
// in the commands must be made here as well.
constexpr const char* kSignInText = "Please sign in to your workspace.";
constexpr const char* kInvalidImageText = "Invalid customer pass image.";
constexpr const char* kWrongExtensionText = "Save the customer pass as a PNG image.";
constexpr const char* kInsideText = "Save the pass outside the app's workspace directory.";
// Only this prefix is checked, because the text after it comes from the failed move and can differ
// between systems.
constexpr const char* kPersistPrefix = "failed to persist temporary file: ";
constexpr const char* kInvalidReportText = "Invalid report document.";
// Passes the report name rules the tests below check: it starts with the lowercase "orvane-" and
// ends with the lowercase ".pdf".
constexpr const char* kReportName = "orvane-month-report-2026-03.pdf";

// Builds a document of `size` bytes: the header first, then spaces. The header is cut short when
// `size` is smaller, so pdf(4) holds "%PDF" without the hyphen and fails the header check, while
// pdf(5) holds exactly "%PDF-".
Bytes pdf(std::size_t size, const std::string& header = "%PDF-") {
  Bytes bytes(size, ' ');
  // The std::min keeps copy_n inside the buffer when the header is longer than the requested size.
  std::copy_n(header.begin(), std::min(size, header.size()), bytes.begin());
  return bytes;
}

// Builds an image of `size` bytes: the eight signature bytes first, then filler bytes of 0x42. A
// size below eight cuts the signature short, so png(7) holds only seven of its bytes.
Bytes png(std::size_t size) {
  Bytes bytes(size, 0x42);
  const Bytes signature = {137, 80, 78, 71, 13, 10, 26, 10};
  std::copy_n(signature.begin(), std::min(size, signature.size()), bytes.begin());
  return bytes;
}

// A save dialog whose answer the test gives as a function of the request,
// run on the thread that asked, as the program's dialog blocks that thread.
class ScriptedSaveDialog final : public Dialogs {
 public:
  using Script = std::function<std::optional<fs::path>(const SaveDialogRequest&)>;

  // Replaces the answer for every later save_file call; the mutex keeps a change made from the
  // test thread from racing a dialog that is opening on a runtime thread.
  void set(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  // Counts every call to save_file, including calls whose script throws, because the count goes up
  // before the script runs.
  int opened() const { return opened_.load(); }
  SaveDialogRequest last_request() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

  // Records the request and copies the script under the lock, then runs the copy with the lock
  // released. A script can therefore block, throw, or call back into the fixture without holding
  // this mutex.
  std::optional<fs::path> save_file(const SaveDialogRequest& request) override {
    ++opened_;
    Script script;
    {
      std::lock_guard lock(mutex_);
      last_ = request;
      script = script_;
    }
    // With no script set, the dialog answers as if the user cancelled.
    return script ? script(request) : std::nullopt;
  }
  // Folder picking is not part of any export here, so it always answers cancelled.
  std::optional<fs::path> pick_folder() override { return {}; }

 private:
  // Mutable so that the const last_request() can still take the lock.
  mutable std::mutex mutex_;
  Script script_;
  SaveDialogRequest last_;
  // Atomic because the test reads it while the dialog may be called from a runtime thread.
  std::atomic<int> opened_{0};
};

using DialogDesktop = testing_support::WindowlessDesktop<testing_support::NoOpener,
                                                        ScriptedSaveDialog>;

class ExportCommands : public testing::Test {
 public:
  // The member initialisers have already run at this point, so root_ exists and its paths can be
  // created. The owner folders and the output folder must exist before any export, or the location
  // checks would fail on a missing folder.
  ExportCommands() {
    fs::create_directories(ada());
    fs::create_directories(grace());
    fs::create_directories(out());
    // The workspace is rooted at data(), and that is the directory every "outside the workspace"
    // rule below measures against.
    state_.workspace = std::make_unique<Workspace>(data(), "installation-1");
  }

  fs::path data() const { return root_.path() / "workspace"; }
  fs::path ada() const { return data() / "businesses" / "ada"; }
  fs::path grace() const { return data() / "businesses" / "grace"; }
  fs::path out() const { return root_.path() / "out"; }

  // Writes straight into the locked session, standing in for a real sign-in. The lock guard lives
  // until the closing brace, and ASSERT_TRUE leaves the function early if the session cannot be
  // locked.
  void sign_in(const fs::path& folder, const std::string& email) {
    auto session = state_.workspace->session.lock();
    ASSERT_TRUE(session.has_value());
    (*session)->signed_in_email = email;
    (*session)->workspace_dir = folder;
  }
  // Clears the email and points workspace_dir back at data(), which leaves the session in the
  // signed-out state the refusals expect.
  void sign_out() {
    auto session = state_.workspace->session.lock();
    ASSERT_TRUE(session.has_value());
    (*session)->signed_in_email.reset();
    (*session)->workspace_dir = data();
  }
  // The lambda captures the path by value, so the answer stays valid after the caller's argument
  // is gone; std::nullopt scripts a cancel.
  void choose(std::optional<fs::path> path) {
    dialog().set([path](const SaveDialogRequest&) { return path; });
  }
  ScriptedSaveDialog& dialog() { return desktop_.test_dialogs(); }

 protected:

  // Each helper sends one command through the dispatcher and returns only its result. Binary bytes
  // travel as a json binary value, not as an array of numbers.
  Result<json> export_pass(const Bytes& image) {
    return testing_support::answer_of(dispatcher_, "export_customer_pass",
                                      json{{"bytes", json::binary(image)}})
        .result;
  }
  Result<json> export_report(const Bytes& document, const std::string& name) {
    return testing_support::answer_of(dispatcher_, "export_report",
                                      json{{"bytes", json::binary(document)}, {"filename", name}})
        .result;
  }
  Result<json> export_backup(const json& document) {
    return testing_support::answer_of(dispatcher_, "export_backup", json{{"data", document}})
        .result;
  }

  // Entries whose name starts like a temporary file, anywhere below the root.
  std::vector<std::string> leftovers() const {
    // Collects entries by their path relative to the root, so the results can be compared with
    // tree_of keys and printed when a test fails.
    std::vector<std::string> found;
    for (const auto& [name, content] : tree_of(root_.path())) {
      const std::string file_name = fs::path(name).filename().string();
      // The generic ".tmp" prefix is checked as well as the export prefix, so a staged file left
      // under either naming shows up.
      if (file_name.starts_with(".tmp") || file_name.starts_with(".orvane-export-")) {
        found.push_back(name);
      }
    }
    return found;
  }

  // The declaration order matters here. root_ is built first and destroyed last, desktop_ comes
  // before state_ because state_ takes it, and state_ and runtime_ come before the dispatcher that
  // is built from both.
  TempFolder root_;
  DialogDesktop desktop_;
  AppState state_{desktop_};
  Runtime runtime_{2, 2};
  // The table holds both the export commands and the backup commands, so export_backup is
  // dispatched by the same dispatcher as the other two exports.
  Dispatcher dispatcher_{testing_support::table_of({export_commands(state_, runtime_),
                                                    backup_commands(state_, runtime_)}),
                         runtime_};
};

// --- Before the dialog ------------------------------------------------------

struct ContentCase {
  const char* label;
  bool signed_in;
  Bytes image;
  std::optional<std::string> refused;  // absent: the dialog opens
};

// GoogleTest calls this to show a case in its output, so a failing case is reported by its label
// and not by the raw bytes.
void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.label; }

class ExportPassContent : public ExportCommands, public testing::WithParamInterface<ContentCase> {};

// One test covers both outcomes. A refused case must fail without opening the dialog. An accepted
// case opens the dialog once, the scripted cancel answers false, and the dialog is given the
// pass's fixed name and a PNG filter.
TEST_P(ExportPassContent, RefusesBeforeTheDialogOrAsksAndWritesNothingOnCancel) {
  const ContentCase& c = GetParam();
  if (c.signed_in) sign_in(ada(), "ada@example.com");
  const auto before = tree_of(root_.path());
  // Every dialog is cancelled, so no accepted case writes a file, and the unchanged-tree check at
  // the end holds on both branches.
  choose(std::nullopt);

  const Result<json> answer = export_pass(c.image);

  if (c.refused) {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(), *c.refused);
    EXPECT_EQ(dialog().opened(), 0);
  } else {
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(*answer, json(false));  // cancelled
    EXPECT_EQ(dialog().opened(), 1);
    const SaveDialogRequest request = dialog().last_request();
    EXPECT_EQ(request.suggested_name, "orvane-customer-pass.png");
    EXPECT_EQ(request.filter_name, "PNG image");
    EXPECT_EQ(request.extensions, std::vector<std::string>{"png"});
  }
  // Taking `before` after the optional sign-in means the only thing compared is whether the export
  // itself touched the disk.
  EXPECT_EQ(tree_of(root_.path()), before);
}

// Precondition: the bytes must not be empty, because element 0 is overwritten.
Bytes with_first(Bytes bytes, std::uint8_t first) {
  bytes[0] = first;
  return bytes;
}

// The signed-out cases come back with the sign-in text even for a seven-byte image, so the sign-in
// check runs before the content check. The size bounds are inclusive: eight bytes and 5,000,000
// bytes pass, while seven bytes and 5,000,001 bytes are refused.
INSTANTIATE_TEST_SUITE_P(
    Images, ExportPassContent,
    testing::Values(ContentCase{"signed out, valid image", false, png(100), kSignInText},
                    ContentCase{"signed out, invalid image", false, png(7), kSignInText},
                    ContentCase{"seven bytes", true, png(7), kInvalidImageText},
                    ContentCase{"empty", true, Bytes{}, kInvalidImageText},
                    ContentCase{"the signature alone", true, png(8), std::nullopt},
                    ContentCase{"a wrong signature", true, with_first(png(8), 0x88),
                                kInvalidImageText},
                    ContentCase{"five million bytes", true, png(5'000'000), std::nullopt},
                    ContentCase{"one byte more", true, png(5'000'001), kInvalidImageText}));

// --- The chosen location ----------------------------------------------------

struct LocationCase {
  const char* label;
  const char* chosen;  // below the test's root unless it is "bare:<name>"
  std::optional<std::string> refused;  // absent: written there
};

void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.label; }

class ExportPassLocation : public ExportCommands,
                           public testing::WithParamInterface<LocationCase> {};

TEST_P(ExportPassLocation, WritesOnlyAProperNameOutsideTheDataDirectory) {
  const LocationCase& c = GetParam();
  sign_in(ada(), "ada@example.com");
  // This sibling's name begins with "workspace", so the inside-the-workspace check must compare
  // whole path components and not string prefixes, or the last case would be refused.
  fs::create_directories(root_.path() / "workspace-copy");
  // A link into the data directory, used to show that the chosen path is resolved before it is
  // compared.
  fs::create_directory_symlink(data(), root_.path() / "link-to-data");
  const std::string chosen = c.chosen;
  // For example, "bare:pass.png" becomes the relative path "pass.png", which has no folder part,
  // while "out/pass.png" becomes root/out/pass.png.
  const fs::path path =
      chosen.starts_with("bare:") ? fs::path(chosen.substr(5)) : root_.path() / chosen;
  choose(path);
  // The snapshot is taken after the sibling and the link are made, so they belong to the expected
  // tree of a refused case.
  const auto before = tree_of(root_.path());
  const Bytes image = png(64);

  const Result<json> answer = export_pass(image);

  if (c.refused) {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(), *c.refused);
    EXPECT_EQ(tree_of(root_.path()), before);
  } else {
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(*answer, json(true));
    // The file must hold exactly the bytes that were sent.
    EXPECT_EQ(read_file(path), std::string(image.begin(), image.end()));
  }
  // Checked on both branches: neither a refusal nor a successful move may leave a staged file
  // behind.
  EXPECT_TRUE(leftovers().empty());
}

// The extension comparison ignores case, but the extension must be exactly "png" after the last
// dot: "pass.png.txt", "pass.pn", "pass.pngs" and a bare ".png" are all refused. A missing folder
// is refused with the system's own text, and every route into the workspace, whether through dot
// segments or a link, gets the inside text.
INSTANTIATE_TEST_SUITE_P(
    Locations, ExportPassLocation,
    testing::Values(
        LocationCase{"png", "out/pass.png", std::nullopt},
        LocationCase{"capitals", "out/pass.PNG", std::nullopt},
        LocationCase{"mixed case", "out/pass.Png", std::nullopt},
        LocationCase{"dots in the name", "out/my.pass.png", std::nullopt},
        LocationCase{"a further extension", "out/pass.png.txt", kWrongExtensionText},
        LocationCase{"no dot", "out/pass", kWrongExtensionText},
        LocationCase{"only the extension", "out/.png", kWrongExtensionText},
        LocationCase{"two letters", "out/pass.pn", kWrongExtensionText},
        LocationCase{"four letters", "out/pass.pngs", kWrongExtensionText},
        LocationCase{"a trailing dot", "out/pass.", kWrongExtensionText},
        LocationCase{"no folder", "bare:pass.png", "Invalid image location"},
        LocationCase{"a missing folder", "missing/pass.png", "No such file or directory"},
        LocationCase{"the data directory", "workspace/pass.png", kInsideText},
        LocationCase{"a business folder", "workspace/businesses/ada/pass.png", kInsideText},
        LocationCase{"another business", "workspace/businesses/grace/pass.png", kInsideText},
        LocationCase{"dots on the way", "out/../workspace/./businesses/pass.png", kInsideText},
        LocationCase{"through a link", "link-to-data/businesses/pass.png", kInsideText},
        LocationCase{"a sibling with the same start", "workspace-copy/pass.png",
                     std::nullopt}));

// "a file for a folder" needs that file first.
TEST_F(ExportCommands, AFileStandingForTheFolderIsRefusedWithTheSystemsText) {
  sign_in(ada(), "ada@example.com");
  // A plain file takes the place where the chosen path expects a folder.
  write_file(out() / "pass.png", "x");
  choose(out() / "pass.png" / "inner.png");
  const Result<json> answer = export_pass(png(16));
  ASSERT_FALSE(answer.has_value());
  // The system's text is passed through unchanged, and the existing file keeps its single byte.
  EXPECT_EQ(answer.error().text(), "Not a directory");
  EXPECT_EQ(read_file(out() / "pass.png"), "x");
}

// --- The owner while the dialog is open -------------------------------------

struct OwnerCase {
  const char* label;
  std::function<void(ExportCommands&)> meanwhile;
  std::optional<std::string> refused;  // absent: written
};

void PrintTo(const OwnerCase& c, std::ostream* out) { *out << c.label; }

class ExportPassOwner : public ExportCommands, public testing::WithParamInterface<OwnerCase> {};

TEST_P(ExportPassOwner, TheSameOwnerMustBeSignedInWhenTheDialogCloses) {
  const OwnerCase& c = GetParam();
  sign_in(ada(), "ada@example.com");
  const fs::path path = out() / "pass.png";
  // The script captures the case, the path and the fixture by reference, runs the owner change
  // while the "dialog" is open, and then answers the path. The checks after the dialog therefore
  // see the changed session.
  dialog().set([&](const SaveDialogRequest&) -> std::optional<fs::path> {
    c.meanwhile(*this);
    return path;
  });

  const Result<json> answer = export_pass(png(32));

  if (c.refused) {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(), *c.refused);
    // A refused export after the dialog must not leave the chosen file behind either.
    EXPECT_FALSE(fs::exists(path));
  } else {
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_TRUE(leftovers().empty());
}

// Only the owner's folder and email after the dialog decide the outcome. Signing out and back in
// as the same owner is accepted, and so is a differently spelt path to the same folder; a
// different owner or a signed-out session is refused.
INSTANTIATE_TEST_SUITE_P(
    Owners, ExportPassOwner,
    testing::Values(
        OwnerCase{"another owner signed in",
                  [](ExportCommands& test) {
                    test.sign_out();
                    test.sign_in(test.grace(), "grace@example.com");
                  },
                  kWorkspaceChangedText},
        OwnerCase{"signed out", [](ExportCommands& test) { test.sign_out(); }, kSignInText},
        OwnerCase{"the same owner back",
                  [](ExportCommands& test) {
                    test.sign_out();
                    test.sign_in(test.ada(), "ada@example.com");
                  },
                  std::nullopt},
        OwnerCase{"the same folder spelt with extra separators",
                  [](ExportCommands& test) {
                    // The spelling has a doubled separator, a "." segment and a trailing
                    // separator. It is accepted, so the folders are compared after normalising
                    // their paths.
                    test.sign_in(fs::path(test.data().string() + "//businesses/./ada/"),
                              "ada@example.com");
                  },
                  std::nullopt}));

// --- Writing ----------------------------------------------------------------

TEST_F(ExportCommands, SavingOverAFileReplacesIt) {
  sign_in(ada(), "ada@example.com");
  // The old content is there to show that the export replaces the file and does not append to it.
  write_file(out() / "pass.png", "the old pass");
  choose(out() / "pass.png");
  const Bytes image = png(300);
  const Result<json> answer = export_pass(image);
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(read_file(out() / "pass.png"), std::string(image.begin(), image.end()));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportCommands, AFailedMoveLeavesWhatWasThereAndNoTemporaryFile) {
  sign_in(ada(), "ada@example.com");
  // The chosen name is a non-empty directory, so the final move onto it fails after the staging
  // step.
  write_file(out() / "taken.png" / "kept.txt", "kept");
  choose(out() / "taken.png");
  const auto before = tree_of(root_.path());
  const Result<json> answer = export_pass(png(40));
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().text().starts_with(kPersistPrefix)) << answer.error().text();
  // The whole tree is compared, so this also shows that the staged file is removed after the
  // failed move.
  EXPECT_EQ(tree_of(root_.path()), before);
}

TEST_F(ExportCommands, TheFileTakesTheUsersUsualPermissions) {
  sign_in(ada(), "ada@example.com");
  // The expected modes are the default 0666 with the umask bits removed: 0666 with 022 removed
  // gives 0644, and with 077 removed gives 0600.
  for (const auto& [mask, expected] : {std::pair{022u, 0644u}, std::pair{077u, 0600u}}) {
    const mode_t previous = ::umask(static_cast<mode_t>(mask));
    // std::to_string prints the mask in decimal, so the files are named pass-18.png for 022 and
    // pass-63.png for 077.
    const fs::path path = out() / ("pass-" + std::to_string(mask) + ".png");
    choose(path);
    const Result<json> answer = export_pass(png(20));
    ::umask(previous);
    // The process umask was put back on the line above, before this ASSERT can leave the loop, so
    // a failure cannot leave later tests running under the test's mask.
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(testing_support::permissions_of(path), expected) << "umask " << mask;
  }
}

// A replaced file keeps its mode; a new one follows the umask, never writable
// by group or others, and a backup is the owner's alone.
enum class ExportKind { pass, report, backup };

// One row of the mode table: which export runs, the umask while it runs, the mode of a file
// already at the chosen name (if any), and the mode the written file must end with.
struct ModeCase {
  const char* label;
  ExportKind kind;
  unsigned int mask;
  std::optional<unsigned int> existing;  // absent: a new file
  unsigned int expected;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.label; }

class ExportMode : public ExportCommands, public testing::WithParamInterface<ModeCase> {};

TEST_P(ExportMode, ReplacedFilesKeepTheirModeAndNewOnesAreNeverWritableByOthers) {
  const ModeCase& c = GetParam();
  sign_in(ada(), "ada@example.com");
  // Indexed by the ExportKind value, so this array must stay in the same order as the enum: pass,
  // report, backup.
  const char* const names[] = {"export.png", "export.pdf", "export.json"};
  const fs::path path = out() / names[static_cast<int>(c.kind)];
  if (c.existing) {
    write_file(path, "the old file");
    // The chmod runs before the umask is changed, so the old file gets exactly the mode in the
    // table.
    ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(*c.existing)), 0);
  }
  choose(path);
  // The umask is set only around the export call, and it is put back before any ASSERT can return
  // early.
  const mode_t previous = ::umask(static_cast<mode_t>(c.mask));
  // Result<json> needs a starting value; each of the three kinds replaces it in the switch.
  Result<json> answer = fail("not run");
  switch (c.kind) {
    case ExportKind::pass: answer = export_pass(png(20)); break;
    case ExportKind::report: answer = export_report(pdf(20), kReportName); break;
    case ExportKind::backup: answer = export_backup(testing_support::valid_document()); break;
  }
  ::umask(previous);
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(*answer, json(true));
  // Checking that the old content is gone shows the file was really replaced, so the mode check
  // that follows is about the new file.
  EXPECT_NE(read_file(path), "the old file");
  EXPECT_EQ(testing_support::permissions_of(path), c.expected);
  EXPECT_TRUE(leftovers().empty());
}

// A new pass or report takes 0666 without the umask bits, with group and others write left off
// even under umask 000. A new backup is 0600 whatever the umask. A replaced file keeps its mode
// under any umask, except that write by others is dropped: 0666 becomes 0664.
INSTANTIATE_TEST_SUITE_P(
    Modes, ExportMode,
    testing::Values(
        ModeCase{"a new pass, umask 000", ExportKind::pass, 0, std::nullopt, 0644},
        ModeCase{"a new pass, umask 002", ExportKind::pass, 002, std::nullopt, 0644},
        ModeCase{"a new pass, umask 027", ExportKind::pass, 027, std::nullopt, 0640},
        ModeCase{"a new report, umask 000", ExportKind::report, 0, std::nullopt, 0644},
        ModeCase{"a new report, umask 077", ExportKind::report, 077, std::nullopt, 0600},
        ModeCase{"a new backup, umask 000", ExportKind::backup, 0, std::nullopt, 0600},
        ModeCase{"a new backup, umask 022", ExportKind::backup, 022, std::nullopt, 0600},
        ModeCase{"a private pass replaced, umask 022", ExportKind::pass, 022, 0600u, 0600},
        ModeCase{"a private report replaced, umask 000", ExportKind::report, 0, 0640u, 0640},
        ModeCase{"a shared report replaced, umask 077", ExportKind::report, 077, 0660u, 0660},
        ModeCase{"a private backup replaced, umask 000", ExportKind::backup, 0, 0600u, 0600},
        ModeCase{"a readable backup replaced, umask 077", ExportKind::backup, 077, 0644u,
                 0644},
        ModeCase{"a report writable by all replaced", ExportKind::report, 0, 0666u, 0664}));

// A link at the chosen name is replaced by a new file; what it pointed to
// lends its mode to nothing and stays as it was.
TEST_F(ExportCommands, ALinkAtTheChosenNameIsReplacedAsANewFile) {
  sign_in(ada(), "ada@example.com");
  write_file(out() / "target.png", "kept");
  // The target is made writable by everyone, so a mode copied from it would show up as 0666 on the
  // new file.
  ASSERT_EQ(::chmod((out() / "target.png").c_str(), 0666), 0);
  // The chosen name is a link to the target, not a file of its own.
  fs::create_symlink(out() / "target.png", out() / "pass.png");
  choose(out() / "pass.png");
  const mode_t previous = ::umask(022);
  const Result<json> answer = export_pass(png(20));
  ::umask(previous);
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_FALSE(fs::is_symlink(out() / "pass.png"));
  // Under umask 022 a new file gets 0644, so this shows the link was replaced by a new file and
  // the target's 0666 was not copied.
  EXPECT_EQ(testing_support::permissions_of(out() / "pass.png"), 0644u);
  EXPECT_EQ(read_file(out() / "target.png"), "kept");
  EXPECT_EQ(testing_support::permissions_of(out() / "target.png"), 0666u);
}

// The page's text, read as the desktop layers read it, reaches the command
// as bytes; a malformed array never reaches it.
TEST_F(ExportCommands, ThePagesTextIsReadStraightIntoTheFile) {
  sign_in(ada(), "ada@example.com");
  choose(out() / "pass.png");
  const Bytes image = png(5'000'000);
  // The command text is built as the page would send it, with the bytes as a JSON array of
  // numbers. At five million bytes this also exercises the largest accepted image.
  std::string text = R"({"cmd":"export_customer_pass","args":{"bytes":[)";
  for (std::uint8_t byte : image) text += std::to_string(byte) + ",";
  // This swaps the comma after the last number for the closing bracket; it needs a non-empty
  // image, or it would overwrite the opening bracket.
  text.back() = ']';
  text += "}}";
  Result<json> call = parse_call_json(text);
  ASSERT_TRUE(call.has_value()) << call.error().text();
  // Only the parsed "args" object is dispatched, the same way the desktop layer hands it over.
  const Result<json> answer =
      testing_support::answer_of(dispatcher_, "export_customer_pass", (*call)["args"]).result;
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(read_file(out() / "pass.png"), std::string(image.begin(), image.end()));

  // "1e2" is valid JSON for the number 100, but written in exponent form, so it is not accepted as
  // a byte.
  call = parse_call_json(R"({"cmd":"export_customer_pass","args":{"bytes":[137,80,1e2]}})");
  ASSERT_TRUE(call.has_value()) << call.error().text();
  const Result<json> refused =
      testing_support::answer_of(dispatcher_, "export_customer_pass", (*call)["args"]).result;
  ASSERT_FALSE(refused.has_value());
  // The error names the command, the argument and the element index, counted from zero, so the
  // third element is index 2.
  EXPECT_EQ(refused.error().text(),
            "invalid args `bytes` for command `export_customer_pass`: "
            "expected a byte (0 to 255), found the number 100.0 at index 2");
  // The count is still the one from the first export, so the refused arguments never reached the
  // dialog.
  EXPECT_EQ(dialog().opened(), 1);
}

// --- Leftovers of killed exports --------------------------------------------

// An export killed before its move leaves its staged file in the owner's
// folder; the next export there removes those old enough that no running
// export still writes them, and nothing else.
TEST_F(ExportCommands, AnExportRemovesOldLeftoversOfKilledExportsAndNothingElse) {
  sign_in(ada(), "ada@example.com");
  const fs::path elsewhere = root_.path() / "elsewhere";
  // A link named like a staged file that points outside the folder; it must be left alone, and so
  // must its target.
  const fs::path link = out() / ".orvane-export-Link01.tmp";
  // Only the first two entries are real old staged files in the chosen folder. The rest are
  // decoys: one that is too new, a generic temporary name, a different suffix, one in a subfolder,
  // a folder with the staged name, and staged names in another folder.
  const std::vector<fs::path> files = {
      out() / ".orvane-export-Ab3dE9.tmp",     out() / ".orvane-export-012345.tmp",
      out() / ".orvane-export-Young1.tmp",     out() / ".tmpABC123",
      out() / ".orvane-export-Ab3dE9.tmp.pdf", out() / "deeper" / ".orvane-export-Deep01.tmp",
      out() / ".orvane-export-Fold01.tmp" / "inside.pdf",
      elsewhere / ".orvane-export-Other1.tmp", elsewhere / "kept.pdf"};
  // This also writes elsewhere/kept.pdf; the next line overwrites it with the content the test
  // checks at the end.
  for (const fs::path& file : files) write_file(file, "half a report");
  write_file(elsewhere / "kept.pdf", "the owner's file");
  fs::create_symlink(elsewhere / "kept.pdf", link);
  const auto old = std::chrono::system_clock::now() - std::chrono::minutes(5);
  // Five minutes old counts as old enough to sweep. The ten-second time given to Young1 further
  // down is not.
  for (const fs::path& file : files) set_written(file, old);
  // The folder's time is set after the file inside it has been written, since writing into the
  // folder would otherwise change the time again.
  set_written(out() / ".orvane-export-Fold01.tmp", old);
  set_written(link, old);
  // This overrides the old time given to Young1 by the loop above, making it the one staged file
  // that must survive because it is new.
  set_written(out() / ".orvane-export-Young1.tmp",
              std::chrono::system_clock::now() - std::chrono::seconds(10));
  // The expected tree is the current one minus the two swept files, plus the exported report under
  // the name chosen in the dialog.
  auto expected = tree_of(root_.path());
  expected.erase("out/.orvane-export-Ab3dE9.tmp");
  expected.erase("out/.orvane-export-012345.tmp");
  const Bytes document = pdf(2048);
  expected["out/march.pdf"] = std::string(document.begin(), document.end());
  choose(out() / "march.pdf");

  const Result<json> answer = export_report(document, kReportName);

  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(*answer, json(true));
  EXPECT_EQ(tree_of(root_.path()), expected);
  // tree_of names a link by where it leads; the link and its target by hand.
  EXPECT_TRUE(fs::is_symlink(link));
  // The target's content is unchanged, so the sweep neither followed the link nor removed it.
  EXPECT_EQ(read_file(elsewhere / "kept.pdf"), "the owner's file");
}

// A refused export stops before the folder is touched at all.
TEST_F(ExportCommands, ARefusedExportLeavesOldLeftoversAsTheyAre) {
  sign_in(ada(), "ada@example.com");
  write_file(out() / ".orvane-export-Ab3dE9.tmp", "half a report");
  set_written(out() / ".orvane-export-Ab3dE9.tmp",
              std::chrono::system_clock::now() - std::chrono::minutes(5));
  const auto before = tree_of(root_.path());
  // The ".txt" extension gets the report refused at the location check, which comes before the
  // sweep, so the old staged file survives.
  choose(out() / "march.txt");

  const Result<json> answer = export_report(pdf(64), kReportName);

  ASSERT_FALSE(answer.has_value());
  // The tree is unchanged, including the file that the sweep test above would have removed.
  EXPECT_EQ(tree_of(root_.path()), before);
}

// --- Reports ----------------------------------------------------------------

struct ReportCase {
  const char* label;
  bool signed_in;
  Bytes document;
  std::string name;
  std::optional<std::string> refused;  // absent: the dialog opens
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.label; }

class ExportReportContent : public ExportCommands,
                            public testing::WithParamInterface<ReportCase> {};

TEST_P(ExportReportContent, RefusesBeforeTheDialogOrProposesThePagesName) {
  const ReportCase& c = GetParam();
  if (c.signed_in) sign_in(ada(), "ada@example.com");
  const auto before = tree_of(root_.path());
  choose(std::nullopt);

  const Result<json> answer = export_report(c.document, c.name);

  if (c.refused) {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(), *c.refused);
    EXPECT_EQ(dialog().opened(), 0);
  } else {
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(*answer, json(false));  // cancelled
    const SaveDialogRequest request = dialog().last_request();
    EXPECT_EQ(request.suggested_name, c.name);
    EXPECT_EQ(request.filter_name, "PDF document");
    EXPECT_EQ(request.extensions, std::vector<std::string>{"pdf"});
  }
  EXPECT_EQ(tree_of(root_.path()), before);
}

// The signed-out rows show that the sign-in check comes first. The content bounds are inclusive: 5
// and 50,000,000 bytes pass, 4 and 50,000,001 do not, and the header needs its hyphen. The name
// must start with lowercase "orvane-" and end with lowercase ".pdf", and it must not contain
// separators, a line break, a nul, or a control from U+0080 to U+009F. Other characters pass even
// when one of their bytes is 0x80, so the check works on decoded characters, not raw bytes. The
// nul row passes its length of 12 (seven, one and four bytes) so the embedded nul is not cut off.
INSTANTIATE_TEST_SUITE_P(
    Reports, ExportReportContent,
    testing::Values(
        ReportCase{"signed out, valid", false, pdf(100), kReportName, kSignInText},
        ReportCase{"signed out, invalid", false, pdf(4), "report.pdf", kSignInText},
        ReportCase{"a month", true, pdf(100), kReportName, std::nullopt},
        ReportCase{"a year", true, pdf(100), "orvane-year-report-2026.pdf", std::nullopt},
        ReportCase{"the header alone", true, pdf(5), kReportName, std::nullopt},
        ReportCase{"the shortest name", true, pdf(9), "orvane-.pdf", std::nullopt},
        ReportCase{"fifty million bytes", true, pdf(50'000'000), kReportName, std::nullopt},
        ReportCase{"four bytes", true, pdf(4), kReportName, kInvalidReportText},
        ReportCase{"one byte more", true, pdf(50'000'001), kReportName, kInvalidReportText},
        ReportCase{"no hyphen in the header", true, pdf(100, "%PDF1.4"), kReportName,
                   kInvalidReportText},
        ReportCase{"a capital suffix", true, pdf(100), "orvane-month-report-2026-03.PDF",
                   kInvalidReportText},
        ReportCase{"another prefix", true, pdf(100), "report-2026-03.pdf", kInvalidReportText},
        ReportCase{"a capital prefix", true, pdf(100), "Orvane-month-report.pdf",
                   kInvalidReportText},
        ReportCase{"the prefix alone", true, pdf(100), "orvane-", kInvalidReportText},
        ReportCase{"a slash", true, pdf(100), "orvane-../report.pdf", kInvalidReportText},
        ReportCase{"a backslash", true, pdf(100), "orvane-..\\report.pdf", kInvalidReportText},
        ReportCase{"a line break", true, pdf(100), "orvane-month\n-report.pdf",
                   kInvalidReportText},
        ReportCase{"a nul", true, pdf(100), std::string("orvane-\0.pdf", 12),
                   kInvalidReportText},
        ReportCase{"the first C1 control", true, pdf(100), "orvane-\xC2\x80.pdf",
                   kInvalidReportText},
        ReportCase{"a next-line control", true, pdf(100), "orvane-month\xC2\x85report.pdf",
                   kInvalidReportText},
        ReportCase{"the last C1 control", true, pdf(100), "orvane-\xC2\x9F.pdf",
                   kInvalidReportText},
        ReportCase{"a no-break space", true, pdf(100), "orvane-\xC2\xA0.pdf", std::nullopt},
        ReportCase{"a letter ending in byte 80", true, pdf(100), "orvane-\xC4\x80.pdf",
                   std::nullopt},
        ReportCase{"an umlaut", true, pdf(100), "orvane-m\xC3\xA4rz.pdf", std::nullopt}));

TEST_F(ExportCommands, AReportIsSavedUnderTheNameTheOwnerTyped) {
  sign_in(ada(), "ada@example.com");
  const Bytes document = pdf(2048);
  // The dialog's answer decides the file name, so "March.PDF" is written even though the suggested
  // name must end in lowercase ".pdf".
  for (const char* name : {"March.PDF", "march.pdf"}) {
    choose(out() / name);
    const Result<json> answer = export_report(document, kReportName);
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(*answer, json(true));
    EXPECT_EQ(read_file(out() / name), std::string(document.begin(), document.end()));
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportCommands, AReportIsRefusedWithItsOwnTextsForABadPlace) {
  sign_in(ada(), "ada@example.com");
  // Each bad place gets the report's own wording, not the pass's: a wrong extension, a path with
  // no folder part, and a path inside an owner folder of the workspace.
  const struct {
    fs::path chosen;
    const char* refused;
  } cases[] = {
      {out() / "march.txt", "Save the report as a PDF document."},
      {fs::path("march.pdf"), "Invalid report location"},
      {ada() / "march.pdf", "Save the report outside the app's workspace directory."},
  };
  // The snapshot is taken once, so the tree comparison after the loop shows that none of the three
  // refusals wrote anything.
  const auto before = tree_of(root_.path());
  for (const auto& c : cases) {
    choose(c.chosen);
    const Result<json> answer = export_report(pdf(64), kReportName);
    ASSERT_FALSE(answer.has_value()) << c.chosen;
    EXPECT_EQ(answer.error().text(), c.refused);
  }
  EXPECT_EQ(tree_of(root_.path()), before);
}

// --- The procedure as other exports use it ----------------------------------

class SaveExportFile : public ExportCommands {
 protected:
  // Builds a backup-like export with no required extension and a content check that always passes.
  // The write step counts its calls, runs the on_write_ hook while the staged file is still open,
  // and then writes the given content.
  ExportFile text_export(std::string content) {
    return ExportFile{
        .suggested_name = "orvane-backup.json",
        .filter_label = "JSON backup",
        .filter_extension = "json",
        .required_extension = std::nullopt,
        .wrong_extension_text = "",
        .no_folder_text = "Invalid backup location",
        .inside_data_text = "Save the backup outside the app's workspace directory.",
        .check_content = [] { return Status{}; },
        .write =
            [this, content = std::move(content)](StagedFile& file) {
              // Writes may run on a runtime thread, so the counter is atomic and is read with
              // load() in the test.
              write_calls_++;
              // Runs before any byte is written, so a hook can inspect the folder and the session
              // while the staged file exists.
              if (on_write_) on_write_();
              // The string's characters are viewed as bytes without copying; the captured content
              // lives as long as the lambda does.
              return file.write_all(std::span(
                  reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
            },
    };
  }

  Result<json> run(ExportFile file) {
    // The promise is shared with the callback, so it stays alive even if the answer arrives after
    // run has given up waiting.
    auto promise = std::make_shared<std::promise<Result<json>>>();
    auto answered = promise->get_future();
    // The answer comes through the callback, possibly on another thread. run blocks on the future
    // for up to kPatience and turns a timeout into a "no answer" failure.
    save_export_file(state_, runtime_, std::move(file),
                     LaterAnswer(
                         [promise](CommandAnswer answer) {
                           promise->set_value(testing_support::value_of(answer));
                         },
                         "dropped"));
    if (answered.wait_for(testing_support::kPatience) != std::future_status::ready) {
      return fail("no answer");
    }
    return answered.get();
  }

  std::atomic<int> write_calls_{0};
  // Set by a test before run; when it is left empty, the write step skips the hook.
  std::function<void()> on_write_;
};

TEST_F(SaveExportFile, WithoutARequiredExtensionAnyNameIsWritten) {
  sign_in(ada(), "ada@example.com");
  // "my backup" has no extension at all. It is accepted because required_extension is empty.
  choose(out() / "my backup");
  const Result<json> answer = run(text_export("{}"));
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(read_file(out() / "my backup"), "{}");
  // With no required extension the dialog still offers the filter built from filter_extension.
  EXPECT_EQ(dialog().last_request().extensions, std::vector<std::string>{"json"});
}

TEST_F(SaveExportFile, TheFileIsWrittenWithoutTheSessionLock) {
  sign_in(ada(), "ada@example.com");
  choose(out() / "b.json");
  bool lock_was_free = false;
  on_write_ = [&] {
    // Taking the session lock on another thread means that a lock still held by the save would
    // keep this call waiting. The five-second wait turns that case into a false result.
    auto taken = std::async(std::launch::async,
                            [&] { return state_.workspace->session.lock().has_value(); });
    lock_was_free =
        taken.wait_for(std::chrono::seconds(5)) == std::future_status::ready && taken.get();
  };
  const Result<json> answer = run(text_export("{}"));
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_TRUE(lock_was_free);
}

// Named apart from every other temporary file, so that the sweep of exports
// can never take one that is not an export's.
TEST_F(SaveExportFile, TheFileIsStagedUnderANameOfItsOwn) {
  sign_in(ada(), "ada@example.com");
  choose(out() / "b.json");
  std::vector<std::string> staged;
  on_write_ = [&] {
    // When this runs, the output folder is empty apart from the staged file, so the listing shows
    // only the staged name.
    for (const fs::directory_entry& entry : fs::directory_iterator(out())) {
      staged.push_back(entry.path().filename().string());
    }
  };
  const Result<json> answer = run(text_export("{}"));
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  ASSERT_EQ(staged.size(), 1u);
  // The staged name uses the export prefix, six letters or digits, and ".tmp". That is the same
  // pattern the sweep test's leftovers use.
  EXPECT_TRUE(std::regex_match(staged[0], std::regex(R"(\.orvane-export-[A-Za-z0-9]{6}\.tmp)")))
      << staged[0];
  EXPECT_EQ(read_file(out() / "b.json"), "{}");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SaveExportFile, AControlCharacterInTheSuggestedNameIsRefusedBeforeTheDialog) {
  sign_in(ada(), "ada@example.com");
  // A line feed, a tab and DEL are each refused; a fresh export is built for every name, because
  // run consumes it.
  for (const char* name : {"orvane\n.json", "orvane\t.json", "orvane\x7f.json"}) {
    ExportFile file = text_export("{}");
    file.suggested_name = name;
    const Result<json> answer = run(std::move(file));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(), kSuggestedNameText);
  }
  // Checked after the loop, so none of the three names reached the dialog.
  EXPECT_EQ(dialog().opened(), 0);
}

// The same rule for every export's suggested name: C0 and C1 controls are
// refused before the dialog; other characters, whatever bytes encode them, pass.
struct SuggestedNameCase {
  const char* label;
  std::string name;
  bool refused;
};

void PrintTo(const SuggestedNameCase& c, std::ostream* out) { *out << c.label; }

class SuggestedNames : public SaveExportFile,
                       public testing::WithParamInterface<SuggestedNameCase> {};

TEST_P(SuggestedNames, ControlsAreRefusedBeforeTheDialog) {
  const SuggestedNameCase& c = GetParam();
  sign_in(ada(), "ada@example.com");
  choose(std::nullopt);
  ExportFile file = text_export("{}");
  // Only the suggested name differs from the plain export, so whether the dialog opens depends on
  // the name alone.
  file.suggested_name = c.name;
  const Result<json> answer = run(std::move(file));
  if (c.refused) {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(), kSuggestedNameText);
    EXPECT_EQ(dialog().opened(), 0);
  } else {
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(*answer, json(false));
    // An accepted name reaches the dialog byte for byte, unchanged.
    EXPECT_EQ(dialog().last_request().suggested_name, c.name);
  }
}

// The refused rows cover C0 controls, DEL and C1 controls, including one at the very end of the
// name. The accepted rows use two-, three- and four-byte characters whose later bytes fall in the
// C1 byte range, so the check is made on decoded characters.
INSTANTIATE_TEST_SUITE_P(
    Names, SuggestedNames,
    testing::Values(
        SuggestedNameCase{"a tab", "orvane\t.json", true},
        SuggestedNameCase{"unit separator", "orvane\x1f.json", true},
        SuggestedNameCase{"delete", "orvane\x7f.json", true},
        SuggestedNameCase{"U+0080", "orvane\xC2\x80.json", true},
        SuggestedNameCase{"next line U+0085", "orvane\xC2\x85.json", true},
        SuggestedNameCase{"U+009F", "orvane-backup.json\xC2\x9F", true},
        SuggestedNameCase{"a plain name", "orvane-backup.json", false},
        SuggestedNameCase{"no-break space U+00A0", "orvane\xC2\xA0.json", false},
        SuggestedNameCase{"U+0100, bytes C4 80", "orvane\xC4\x80.json", false},
        SuggestedNameCase{"U+2085, bytes E2 82 85", "orvane\xE2\x82\x85.json", false},
        SuggestedNameCase{"U+1F600, bytes F0 9F 98 80", "orvane\xF0\x9F\x98\x80.json",
                          false}));

TEST_F(SaveExportFile, AFailingDialogAnswersItsFailure) {
  sign_in(ada(), "ada@example.com");
  // The throw happens inside save_file, which stands in for a dialog that cannot open.
  dialog().set([](const SaveDialogRequest&) -> std::optional<fs::path> {
    throw std::runtime_error("no display");
  });
  const Result<json> answer = run(text_export("{}"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "The save dialog failed: no display");
  // The failure is reported before any staging or writing takes place.
  EXPECT_EQ(write_calls_.load(), 0);
}

}  // namespace
}  // namespace orvane
