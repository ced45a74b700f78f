// The updater against the fake HTTPS update server: the check address and
// its replies, the package download with its progress and signature check,
// and the install that replaces a file whole or leaves it as it was.
#include "updater/updater.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "core/updater/signing_fixture.h"
#include "support/fake_portal.h"
#include "updater/executable_swap.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::Bytes;
using testing_support::bytes_of;
using testing_support::FakePortal;
using testing_support::ScriptedReply;
using testing_support::SigningFolder;

constexpr const char* kCheckPath = "/api/software/updates/booking/stable/linux/x86_64/1.0.0";
constexpr const char* kPackagePath = "/downloads/orvane-bookings-1.1.0";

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

class UpdaterAgainstServer : public testing::Test {
 protected:
  UpdaterAgainstServer() {
    auto started = FakePortal::start();
    EXPECT_TRUE(started.has_value()) << started.error();
    if (started) server_ = std::move(*started);
  }

  Updater updater() const {
    const UpdaterSettings settings{.endpoint = kUpdaterEndpoint,
                                   .public_key = keys_.trusted->public_key_base64()};
    return Updater::prepare(settings, server_->seams()).value();
  }

  // The release the server announces for `package`, signed by `keys`.
  UpdateRelease release_for(const Bytes& package, const testing_support::MinisignKeys& keys) const {
    return {.version = "1.1.0",
            .notes = "Faster calendar",
            .package_url = std::string(kPortalBaseUrl) + kPackagePath,
            .signature = testing_support::base64_of(SigningFolder::signed_by(keys, package))};
  }

  void serve_package(const Bytes& package, ScriptedReply reply = {}) {
    reply.body.assign(package.begin(), package.end());
    reply.content_type = "application/octet-stream";
    server_->script(kPackagePath, std::move(reply));
  }

  SigningFolder keys_;
  std::unique_ptr<FakePortal> server_;
  Bytes package_ = bytes_of(std::string(4096, 'p') + "the new program");
};

TEST_F(UpdaterAgainstServer, ChecksTheFilledInAddressAndReadsTheRelease) {
  const json announced = {{"version", "1.1.0"}, {"notes", "Faster calendar"},
                          {"url", std::string(kPortalBaseUrl) + kPackagePath}, {"signature", "c2ln"}};
  server_->script(kCheckPath, reply_of(200, announced.dump()));

  const auto found = updater().check();

  ASSERT_TRUE(found.has_value()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "1.1.0");
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().method, "GET");
  EXPECT_EQ(requests.front().path, kCheckPath);
}

TEST_F(UpdaterAgainstServer, ACheckThatFailsSaysWhy) {
  server_->script(kCheckPath, reply_of(500, R"({"error":"down"})"));
  EXPECT_EQ(updater().check().error(),
            std::string(kUpdateServerStatusPrefix) + "500 Internal Server Error");

  server_->script(kCheckPath, reply_of(200, "{\"version\": 1"));
  EXPECT_EQ(updater().check().error(),
            std::string(kInvalidReleaseReplyPrefix) + "it is not a JSON object.");

  server_->stop();
  EXPECT_TRUE(updater().check().error().starts_with(kUnreachableUpdateServerPrefix));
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

  ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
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
  EXPECT_EQ(updater().download(release_for(package_, *keys_.trusted), {}).error(),
            std::string(kDownloadStatusPrefix) + "404 Not Found");

  serve_package(package_, cut_short);
  EXPECT_TRUE(updater().download(release_for(package_, *keys_.trusted), {}).error().starts_with(
      kDownloadBrokenPrefix));

  serve_package(tampered);
  EXPECT_EQ(updater().download(release_for(package_, *keys_.trusted), {}).error(), kBadSignatureText);

  serve_package(package_);
  EXPECT_EQ(updater().download(release_for(package_, *keys_.stranger), {}).error(),
            kUnknownSigningKeyText);

  UpdateRelease not_a_signature = release_for(package_, *keys_.trusted);
  not_a_signature.signature = testing_support::base64_of("untrusted comment: only this\n");
  EXPECT_EQ(updater().download(not_a_signature, {}).error(), kBadSignatureFormText);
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
};

TEST_F(Install, ReplacesTheFileWholeKeepingItsPermissions) {
  const Status installed = updater().install(release_for(package_, *keys_.trusted), package_, target());

  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(file_text(target()), std::string(package_.begin(), package_.end()));
  EXPECT_EQ(fs::status(target()).permissions(), fs::perms(0750));
  EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"});
}

TEST_F(Install, ChecksTheSignatureAgainAndLeavesTheFileAsItWasWhenItFails) {
  Bytes changed_since_download = package_;
  changed_since_download.back() ^= 0x01;

  EXPECT_EQ(updater().install(release_for(package_, *keys_.trusted), changed_since_download, target()).error(),
            kBadSignatureText);
  EXPECT_EQ(updater().install(release_for(package_, *keys_.stranger), package_, target()).error(),
            kUnknownSigningKeyText);
  EXPECT_FALSE(
      updater().install(release_for(package_, *keys_.trusted), package_, folder() / "gone" / "program").has_value());

  EXPECT_EQ(file_text(target()), "the running program");
  EXPECT_EQ(files_in_folder(), std::vector<fs::path>{"orvane-bookings"});
}

TEST(RunningExecutable, IsThisTestProgram) {
  const auto path = running_executable();
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(path->filename(), "updater_tests");
}

TEST(UpdateAddress, FillsEveryPlaceholder) {
  EXPECT_EQ(fill_endpoint(kUpdaterEndpoint, "linux", "x86_64", "1.0.0"),
            std::string(kPortalBaseUrl) + "/api/software/updates/booking/stable/linux/x86_64/1.0.0");
  EXPECT_EQ(status_with_reason(404), "404 Not Found");
  EXPECT_EQ(status_with_reason(599), "599");
}

}  // namespace
}  // namespace orvane
