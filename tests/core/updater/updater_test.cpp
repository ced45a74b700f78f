// The updater against the fake HTTPS update server: the check address and
// its replies, the package download with its progress and signature check,
// and the install that replaces a file whole or leaves it as it was.
#include "updater/updater.h"

#include <elf.h>
#include <link.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "core/updater/signing_fixture.h"
#include "support/fake_portal.h"
#include "text/base64.h"
#include "updater/executable_swap.h"
#include "updater/package_processor.h"
#include "updater/self_check.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::Bytes;
using testing_support::bytes_of;
using testing_support::FakePortal;
using testing_support::ScriptedReply;
using testing_support::SigningFolder;
using testing_support::stand_in_program;
using testing_support::StandIn;
using namespace std::chrono_literals;

constexpr const char* kCheckPath = "/api/software/updates/booking/stable/linux/x86_64/1.0.0";
constexpr const char* kPackagePath = "/downloads/orvane-bookings-1.1.0";
constexpr auto kPatience = 30s;
// How soon a stopped transfer must end: closing the program waits for it.
constexpr auto kStopBound = 2s;

ScriptedReply reply_of(int status, std::string body, std::string type = "application/json") {
  ScriptedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.content_type = std::move(type);
  return reply;
}

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The failure text, or a text saying there was none, so that a success
// fails the comparison instead of reading an absent error.
template <class T>
std::string error_of(const Result<T>& result) {
  return result ? "(no error)" : result.error().text();
}

Bytes file_bytes(const fs::path& file) {
  const std::string text = file_text(file);
  return Bytes(text.begin(), text.end());
}

// The bytes of the first shared library of this process whose path holds
// `name`: a real library of this computer's processor.
Bytes loaded_library(const char* name) {
  std::pair<const char*, fs::path> wanted{name, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* found = static_cast<std::pair<const char*, fs::path>*>(data);
        if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, found->first) == nullptr) return 0;
        found->second = info->dlpi_name;
        return 1;
      },
      &wanted);
  EXPECT_FALSE(wanted.second.empty()) << name << " is not loaded";
  return wanted.second.empty() ? Bytes{} : file_bytes(wanted.second);
}

// The program headers of the 64-bit program `program`.
std::vector<Elf64_Phdr> segments_of(const Bytes& program) {
  Elf64_Ehdr header{};
  std::memcpy(&header, program.data(), sizeof header);
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  for (std::size_t at = 0; at < segments.size(); ++at) {
    std::memcpy(&segments[at], program.data() + header.e_phoff + at * header.e_phentsize, sizeof(Elf64_Phdr));
  }
  return segments;
}

// The first half of what `program` loads (what follows, such as debugging
// sections, would start without harm when cut).
Bytes cut_short(const Bytes& program) {
  std::size_t loaded = 0;
  for (const Elf64_Phdr& segment : segments_of(program)) {
    if (segment.p_type == PT_LOAD) loaded = std::max<std::size_t>(loaded, segment.p_offset + segment.p_filesz);
  }
  return Bytes(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(loaded / 2));
}

// `program` with the last name of its loader's path changed to one that
// does not exist, its length kept.
Bytes with_missing_loader(Bytes program) {
  for (const Elf64_Phdr& segment : segments_of(program)) {
    if (segment.p_type != PT_INTERP) continue;
    const auto path = program.begin() + static_cast<std::ptrdiff_t>(segment.p_offset);
    const auto end = std::find(path, path + static_cast<std::ptrdiff_t>(segment.p_filesz), '\0');
    *(std::find(std::reverse_iterator(end), std::reverse_iterator(path), '/').base()) = 'X';
    return program;
  }
  ADD_FAILURE() << "the program names no loader";
  return program;
}

// `program` asking for versions of the C library that no system has yet, as
// a build on a newer system does: each "GLIBC_2." it names becomes "GLIBC_9.".
Bytes needing_newer_c_library(Bytes program) {
  constexpr std::string_view kOld = "GLIBC_2.";
  auto at = program.begin();
  while ((at = std::search(at, program.end(), kOld.begin(), kOld.end())) != program.end()) {
    at[6] = '9';
    at += static_cast<std::ptrdiff_t>(kOld.size());
  }
  return program;
}

// Waits until `server` has received a request for `path`.
bool has_received(const FakePortal& server, std::string_view path) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& request : server.requests()) {
      if (request.path == path) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

class UpdaterAgainstServer : public testing::Test {
 protected:
  UpdaterAgainstServer() {
    auto started = FakePortal::start();
    EXPECT_TRUE(started.has_value()) << started.error().text();
    if (started) server_ = std::move(*started);
  }

  Updater updater() const {
    const UpdaterSettings settings{.endpoint = kUpdaterEndpoint,
                                   .public_key = keys_.trusted->public_key_base64()};
    return Updater::prepare(settings, server_->seams()).value();
  }

  // The release 1.1.0 the server announces for `package`, signed by `keys`
  // as the release of `signed_as`.
  UpdateRelease release_for(const Bytes& package, const testing_support::MinisignKeys& keys,
                            std::string_view signed_as = "1.1.0") const {
    return {.version = "1.1.0",
            .notes = "Faster calendar",
            .package_url = std::string(kPortalBaseUrl) + kPackagePath,
            .signature = base64_standard(SigningFolder::released_by(keys, package, signed_as))};
  }

  void serve_package(const Bytes& package, ScriptedReply reply = {}) {
    reply.body.assign(package.begin(), package.end());
    reply.content_type = "application/octet-stream";
    server_->script(kPackagePath, std::move(reply));
  }

  SigningFolder keys_;
  std::unique_ptr<FakePortal> server_;
  Bytes package_ = testing_support::program_for_this_processor();
};

TEST_F(UpdaterAgainstServer, ChecksTheFilledInAddressAndReadsTheRelease) {
  const json announced = {{"version", "1.1.0"}, {"notes", "Faster calendar"},
                          {"url", std::string(kPortalBaseUrl) + kPackagePath}, {"signature", "c2ln"}};
  server_->script(kCheckPath, reply_of(200, announced.dump()));

  const auto found = updater().check();

  ASSERT_TRUE(found.has_value()) << found.error().text();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "1.1.0");
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().method, "GET");
  EXPECT_EQ(requests.front().path, kCheckPath);
}

TEST_F(UpdaterAgainstServer, ACheckThatFailsSaysWhy) {
  server_->script(kCheckPath, reply_of(500, R"({"error":"down"})"));
  EXPECT_EQ(updater().check().error().text(),
            std::string(kUpdateServerStatusPrefix) + "500 Internal Server Error");

  server_->script(kCheckPath, reply_of(200, "{\"version\": 1"));
  EXPECT_EQ(updater().check().error().text(),
            std::string(kInvalidReleaseReplyPrefix) + "it is not a JSON object.");

  server_->stop();
  EXPECT_TRUE(updater().check().error().text().starts_with(kUnreachableUpdateServerPrefix));
}

TEST_F(UpdaterAgainstServer, DownloadsTheVerifiedPackageAskingForBytesAndReportingEachPiece) {
  serve_package(package_);
  std::size_t reported = 0;
  std::optional<std::uint64_t> total;

  const auto downloaded = updater().download(release_for(package_, *keys_.trusted),
                                             [&](std::size_t piece, std::optional<std::uint64_t> announced) {
                                               reported += piece;
                                               total = announced;
                                             });

  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().text();
  EXPECT_EQ(*downloaded, package_);
  EXPECT_EQ(reported, package_.size());
  EXPECT_EQ(total, package_.size());
  EXPECT_EQ(server_->requests().back().header("Accept"), "application/octet-stream");
}

TEST_F(UpdaterAgainstServer, RefusesAPackageThatIsMissingCutShortTamperedOrSignedByAStranger) {
  Bytes tampered = package_;
  tampered[10] ^= 0x20;
  ScriptedReply cut_short;
  cut_short.declared_length = package_.size() * 2;

  serve_package(package_);
  server_->script(kPackagePath, reply_of(404, "{}"));
  EXPECT_EQ(updater().download(release_for(package_, *keys_.trusted), {}).error().text(),
            std::string(kDownloadStatusPrefix) + "404 Not Found");

  serve_package(package_, cut_short);
  EXPECT_TRUE(updater()
                  .download(release_for(package_, *keys_.trusted), {})
                  .error()
                  .text()
                  .starts_with(kDownloadBrokenPrefix));

  serve_package(tampered);
  EXPECT_EQ(updater().download(release_for(package_, *keys_.trusted), {}).error().text(),
            kBadSignatureText);

  serve_package(package_);
  EXPECT_EQ(updater().download(release_for(package_, *keys_.stranger), {}).error().text(),
            kUnknownSigningKeyText);

  UpdateRelease not_a_signature = release_for(package_, *keys_.trusted);
  not_a_signature.signature = base64_standard("untrusted comment: only this\n");
  EXPECT_EQ(updater().download(not_a_signature, {}).error().text(), kBadSignatureFormText);
}

// A package announced larger than the limit is refused when the reply's head
// arrives: nothing of its body is kept.
TEST_F(UpdaterAgainstServer, RefusesAPackageAnnouncedLargerThanTheLimitBeforeItsBody) {
  ScriptedReply too_large;
  too_large.declared_length = kMaxPackageBytes + 1;
  serve_package(package_, too_large);
  std::size_t reported = 0;

  const auto downloaded = updater().download(
      release_for(package_, *keys_.trusted),
      [&](std::size_t piece, std::optional<std::uint64_t>) { reported += piece; });

  EXPECT_EQ(error_of(downloaded), kPackageTooLargeText);
  EXPECT_EQ(reported, 0u);
}

// Redirects are never followed; the refusal names the status with its
// reason phrase, as every other status refusal does.
TEST_F(UpdaterAgainstServer, RefusesARedirectingPackageAddressNamingTheStatusAndItsReason) {
  const std::vector<std::pair<int, std::string>> redirects = {{301, "301 Moved Permanently"},
                                                              {302, "302 Found"},
                                                              {303, "303 See Other"},
                                                              {307, "307 Temporary Redirect"},
                                                              {308, "308 Permanent Redirect"}};
  for (const auto& [status, named] : redirects) {
    ScriptedReply redirect = reply_of(status, "");
    redirect.headers = {{"Location", std::string(kPortalBaseUrl) + "/elsewhere"}};
    server_->script(kPackagePath, redirect);

    EXPECT_EQ(error_of(updater().download(release_for(package_, *keys_.trusted), {})),
              std::string(kDownloadStatusPrefix) + named);
  }
  for (const auto& request : server_->requests()) EXPECT_EQ(request.path, kPackagePath);
}

// The version offered is the server's word; only the trusted comment is
// signed. An older release's package and signature offered as a newer
// version are refused, as is a signature that names no version or two.
TEST_F(UpdaterAgainstServer, RefusesAPackageWhoseSignatureIsForAnotherVersion) {
  serve_package(package_);
  const std::vector<std::string> comments = {"orvane-bookings version:1.0.1", "orvane test package",
                                             "version:1.1.0 version:1.0.1", "version:1.1.0.1"};
  for (const std::string& comment : comments) {
    UpdateRelease offered = release_for(package_, *keys_.trusted);
    offered.signature =
        base64_standard(SigningFolder::signed_by(*keys_.trusted, package_, comment));
    EXPECT_EQ(error_of(updater().download(offered, {})),
              "The update package's signature is not for version 1.1.0.")
        << comment;
  }
  EXPECT_TRUE(updater().download(release_for(package_, *keys_.trusted), {}).has_value());
}

// A package for another processor would replace the program and leave it
// unable to start: a signature that does not name this processor, or a
// correctly signed package built for another one, is refused.
TEST_F(UpdaterAgainstServer, RefusesAPackageForAnotherProcessor) {
  serve_package(package_);
  for (const std::string comment :
       {"orvane-bookings version:1.1.0", "version:1.1.0 arch:aarch64", "version:1.1.0 arch:x86_64 arch:aarch64",
        "version:1.1.0 arch:X86_64", "version:1.1.0 arch:"}) {
    UpdateRelease offered = release_for(package_, *keys_.trusted);
    offered.signature = base64_standard(SigningFolder::signed_by(*keys_.trusted, package_, comment));
    EXPECT_EQ(error_of(updater().download(offered, {})), signed_for_another_processor_text()) << comment;
  }
  const Bytes foreign = testing_support::elf_program(ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_AARCH64);
  serve_package(foreign);
  EXPECT_EQ(error_of(updater().download(release_for(foreign, *keys_.trusted), {})),
            program_for_another_processor_text());
}

// Closing the program stops a transfer that would otherwise wait out a long
// stall: within the bound, with its own text, handing back nothing.
TEST_F(UpdaterAgainstServer, AStopEndsARunningCheckOrDownloadAtOnce) {
  ScriptedReply stalled_check = reply_of(204, "");
  stalled_check.stall_before_head = 60s;
  server_->script(kCheckPath, stalled_check);
  ScriptedReply trickle;
  trickle.stall_mid_body = 60s;
  serve_package(package_, trickle);
  const UpdateRelease release = release_for(package_, *keys_.trusted);

  std::stop_source check_stop;
  auto check = std::async(std::launch::async, [&] { return updater().check(check_stop.get_token()); });
  std::stop_source download_stop;
  std::promise<void> first_piece;
  auto download = std::async(std::launch::async, [&] {
    bool told = false;
    return updater().download(release, [&](std::size_t, std::optional<std::uint64_t>) {
      if (!std::exchange(told, true)) first_piece.set_value();
    }, download_stop.get_token());
  });
  ASSERT_EQ(first_piece.get_future().wait_for(kPatience), std::future_status::ready);
  ASSERT_TRUE(has_received(*server_, kCheckPath));

  const auto stopping = std::chrono::steady_clock::now();
  check_stop.request_stop();
  download_stop.request_stop();
  ASSERT_EQ(check.wait_for(kStopBound), std::future_status::ready);
  ASSERT_EQ(download.wait_until(stopping + kStopBound), std::future_status::ready);

  EXPECT_EQ(error_of(check.get()), kStoppedForClosingText);
  EXPECT_EQ(error_of(download.get()), kStoppedForClosingText);
}

class Install : public UpdaterAgainstServer {
 protected:
  Install() {
    fs::create_directories(folder());
    std::ofstream(target(), std::ios::binary) << "the running program";
    fs::permissions(target(), fs::perms(0750));
  }
  fs::path folder() const { return keys_.path() / "bin"; }
  fs::path target() const { return folder() / "orvane-bookings"; }
  std::vector<fs::path> files_in_folder() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder())) files.push_back(entry.path().filename());
    return files;
  }
  // The name of the install's staged file once the install has claimed it,
  // looked for without pause; none when none is claimed within the patience.
  // The install gives the file the target's mode (0750 here; it is made
  // 0600) only after it locked it and found the name still its own: a file
  // that took the name before that look would send the install on to another
  // name, and never be met by its check.
  std::optional<fs::path> claimed_staged_name() const {
    const fs::perms final_mode = fs::status(target()).permissions();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const fs::path& name : files_in_folder()) {
        std::error_code gone;
        if (name != target().filename() && fs::symlink_status(folder() / name, gone).permissions() == final_mode) {
          return name;
        }
      }
    }
    return std::nullopt;
  }
};

// Also under a umask that takes the owner's execute bit away: the staged
// file has its final permissions before it is started.
TEST_F(Install, ReplacesTheFileWholeKeepingItsPermissionsUnderAnyUmask) {
  const UpdateRelease release = release_for(package_, *keys_.trusted);
  for (const mode_t mask : {mode_t{022}, mode_t{0177}}) {
    const mode_t previous = ::umask(mask);
    const Status installed = updater().install(release, package_, target());
    ::umask(previous);

    ASSERT_TRUE(installed.has_value()) << "umask " << std::oct << mask << ": " << installed.error().text();
    EXPECT_EQ(file_text(target()), std::string(package_.begin(), package_.end()));
    EXPECT_EQ(fs::status(target()).permissions(), fs::perms(0750));
    EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"});
  }
}

// Another file renamed over the staged name while the package is checked
// (the stand-in answers only once its name is gone) is never installed:
// what is installed is the file that was checked, or nothing.
TEST_F(Install, NeverInstallsAFileThatTookTheStagedNameDuringTheCheck) {
  const Bytes package = stand_in_program(StandIn::answers_once_replaced);
  const fs::path script = keys_.path() / "script";
  std::ofstream(script) << "#!/bin/sh\necho 'Orvane Bookings'\n";
  fs::permissions(script, fs::perms(0700));

  auto installing = std::async(std::launch::async, [&] {
    return updater().install(release_for(package, *keys_.trusted), package, target());
  });
  const std::optional<fs::path> staged = claimed_staged_name();
  ASSERT_TRUE(staged.has_value()) << "the install claimed no staged name";
  EXPECT_TRUE(staged->string().starts_with(".orvane-bookings.update-")) << *staged;
  std::error_code ignored;
  fs::rename(script, folder() / *staged, ignored);
  const Status installed = installing.get();

  if (installed) {
    EXPECT_TRUE(file_bytes(target()) == package) << "another file was installed";
  } else {
    EXPECT_EQ(file_text(target()), "the running program") << installed.error().text();
  }
  EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"});
}

TEST_F(Install, ChecksTheSignatureAgainAndLeavesTheFileAsItWasWhenItFails) {
  Bytes changed_since_download = package_;
  changed_since_download.back() ^= 0x01;

  EXPECT_EQ(updater()
                .install(release_for(package_, *keys_.trusted), changed_since_download, target())
                .error()
                .text(),
            kBadSignatureText);
  EXPECT_EQ(
      updater().install(release_for(package_, *keys_.stranger), package_, target()).error().text(),
      kUnknownSigningKeyText);
  EXPECT_EQ(error_of(updater().install(release_for(package_, *keys_.trusted, "1.0.1"), package_, target())),
            "The update package's signature is not for version 1.1.0.");
  EXPECT_FALSE(
      updater().install(release_for(package_, *keys_.trusted), package_, folder() / "gone" / "program").has_value());

  EXPECT_EQ(file_text(target()), "the running program");
  EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"});
}

// A correctly signed release of the offered version built for another
// processor, as a wrong upload would publish it, changes nothing.
TEST_F(Install, RefusesAProgramForAnotherProcessorAndLeavesTheFileAsItWas) {
  const Bytes foreign = testing_support::elf_program(ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_AARCH64);
  UpdateRelease release = release_for(foreign, *keys_.trusted);
  EXPECT_EQ(error_of(updater().install(release, foreign, target())), program_for_another_processor_text());
  release.signature = base64_standard(SigningFolder::released_by(*keys_.trusted, package_, "1.1.0", "aarch64"));
  EXPECT_EQ(error_of(updater().install(release, package_, target())), signed_for_another_processor_text());

  EXPECT_EQ(file_text(target()), "the running program");
  EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"});
}

// A correctly signed package of the offered version that passes the header
// checks yet cannot start here, as a wrong upload or a build for a newer
// system would publish it, is started once and refused: the file stays as it
// was, nothing is left beside it, and nothing it started is left running.
TEST_F(Install, RefusesAPackageThatCannotStartHereAndLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    Bytes package;
    std::string reason;  // empty: whatever the system says
    std::string mentions = "";  // a part of what the system says
  };
  const std::vector<Case> cases = {
      {"cut short", cut_short(package_), ""},
      {"a shared library", loaded_library("/libz.so"), ""},
      {"a missing loader", with_missing_loader(package_), "it could not be started (No such file or directory)."},
      {"one that exits 1", stand_in_program(StandIn::exits_1), "it ended with status 1."},
      {"one that says why and exits 1", stand_in_program(StandIn::complains),
       std::string("it ended with status 1 (") + testing_support::kStandInComplaint + ")."},
      {"one that says why in terminal escapes", stand_in_program(StandIn::complains_in_escapes),
       std::string("it ended with status 1 (") + testing_support::kStandInEscapedComplaintShown + ")."},
      {"a build for a newer C library", needing_newer_c_library(package_), "",
       "version `GLIBC_9."},
      {"one that hangs", stand_in_program(StandIn::hangs), "it did not answer within 5 seconds."},
      {"one that answers another name", stand_in_program(StandIn::another_name),
       "it did not answer as Orvane Bookings."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(check_program_for_this_processor(c.package).has_value()) << c.what;

    const std::string refused = error_of(updater().install(release_for(c.package, *keys_.trusted), c.package, target()));

    EXPECT_TRUE(refused.starts_with(kCannotStartPrefix)) << c.what << ": " << refused;
    if (!c.reason.empty()) {
      EXPECT_EQ(refused, kCannotStartPrefix + c.reason) << c.what;
    }
    EXPECT_TRUE(refused.find(c.mentions) != std::string::npos) << c.what << ": " << refused;
    EXPECT_TRUE(file_text(target()) == "the running program") << c.what;
    EXPECT_EQ(fs::status(target()).permissions(), fs::perms(0750)) << c.what;
    EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"}) << c.what;
  }
  // No child is left, running or unreaped.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

// The process ids of the children of `parent` (its main thread's).
std::vector<pid_t> children_of(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; in >> child;) children.push_back(child);
  return children;
}

// Whether `pid` runs: it exists and has not ended (a zombie has).
bool runs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
}

// A program killed while it checks a package that never answers takes the
// package with it.
TEST_F(Install, APackageUnderItsCheckEndsWithTheProgram) {
  const fs::path package = folder() / "package";
  const Bytes hangs = stand_in_program(StandIn::hangs);
  std::ofstream(package, std::ios::binary).write(reinterpret_cast<const char*>(hangs.data()),
                                                 static_cast<std::streamsize>(hangs.size()));
  fs::permissions(package, fs::perms(0700));
  const int package_fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(package_fd, 0);

  const pid_t program = ::fork();
  if (program == 0) {
    [[maybe_unused]] const Status checked = run_self_check(package_fd, "orvane-bookings");
    ::_exit(0);
  }
  ::close(package_fd);
  std::vector<pid_t> started;
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       started.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
    started = children_of(program);
  }
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  ASSERT_EQ(started.size(), 1u) << "the check started no package";

  const auto deadline = std::chrono::steady_clock::now() + kStopBound;
  while (runs(started[0]) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(runs(started[0])) << "the package outlived the program";
  if (runs(started[0])) ::kill(started[0], SIGKILL);
}

// What an install cut short left beside the program goes at the next start:
// the regular files of the program's staged form. A link of that form, the
// file it points at, and files of other forms stay.
TEST_F(Install, TheNextStartRemovesTheStagedFilesOfAnInstallCutShort) {
  const fs::path elsewhere = keys_.path() / "elsewhere";
  std::ofstream(elsewhere) << "another file";
  std::ofstream(folder() / ".orvane-bookings.update-a1B2c3") << "a staged package";
  fs::create_symlink(elsewhere, folder() / ".orvane-bookings.update-link00");
  std::ofstream(folder() / ".tmpa1B2c3") << "another writer's";
  std::ofstream(folder() / ".another-program.update-a1B2c3") << "another program's";

  remove_staged_updates(target());

  std::vector<fs::path> left = files_in_folder();
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<fs::path>{".another-program.update-a1B2c3", ".orvane-bookings.update-link00",
                                         ".tmpa1B2c3", "orvane-bookings"}));
  EXPECT_EQ(file_text(elsewhere), "another file");
  EXPECT_EQ(file_text(target()), "the running program");
}

// A staged file whose install still holds it (another copy's, under its
// check) survives the sweep at start; one nobody holds goes.
TEST_F(Install, TheSweepLeavesAStagedFileThatAnotherHolderHasLocked) {
  const fs::path held = folder() / ".orvane-bookings.update-Held00";
  std::ofstream(held) << "a package under its check";
  std::ofstream(folder() / ".orvane-bookings.update-Left00") << "a package cut short";
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  remove_staged_updates(target());
  ::close(holder);

  std::vector<fs::path> left = files_in_folder();
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<fs::path>{".orvane-bookings.update-Held00", "orvane-bookings"}));
  EXPECT_EQ(file_text(held), "a package under its check");
}

// A second copy (one that claimed another single-instance folder) starting
// while an install checks its package leaves that install alone: the
// stand-in answers once its name is gone, which refuses the install, or once
// the sweep has run and told it so, which installs it.
TEST_F(Install, ASecondCopysStartLeavesAnInstallUnderWayToFinish) {
  const Bytes package = stand_in_program(StandIn::answers_once_replaced);
  auto installing = std::async(std::launch::async, [&] {
    return updater().install(release_for(package, *keys_.trusted), package, target());
  });
  const std::optional<fs::path> staged = claimed_staged_name();
  ASSERT_TRUE(staged.has_value()) << "the install claimed no staged name";

  remove_staged_updates(target());
  std::ofstream(folder() / "answer-now") << "the sweep has run";
  const Status installed = installing.get();
  fs::remove(folder() / "answer-now");

  EXPECT_TRUE(installed.has_value()) << installed.error().text();
  EXPECT_TRUE(file_bytes(target()) == package) << "the update was not installed";
  EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"});
}

TEST(RunningExecutable, IsThisTestProgram) {
  const auto path = running_executable();
  ASSERT_TRUE(path.has_value()) << path.error().text();
  EXPECT_EQ(path->filename(), "updater_tests");
}

TEST(UpdateAddress, FillsEveryPlaceholder) {
  EXPECT_EQ(fill_endpoint(kUpdaterEndpoint, "linux", "x86_64", "1.0.0"),
            std::string(kPortalBaseUrl) + "/api/software/updates/booking/stable/linux/x86_64/1.0.0");
  EXPECT_EQ(status_with_reason(404), "404 Not Found");
  EXPECT_EQ(status_with_reason(302), "302 Found");
  EXPECT_EQ(status_with_reason(599), "599");
}

}  // namespace
}  // namespace orvane
