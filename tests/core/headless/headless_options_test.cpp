/*
 * Checks how parse_headless_options turns command-line words into a HeadlessOptions: the listening
 * port, the repeatable host redirections and the extra CA file kept under seams, and the updater's
 * public key and install target. Every test goes through the local parse helper, which builds the
 * word list the parser takes. Good input is checked field by field. Bad input is checked through a
 * table of argument lists, each paired with a piece of text the error must contain.
 */
#include "platform/headless/headless_options.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/app_config.h"

namespace orvane {
namespace {

// Builds views into the caller's strings so that each test can write its arguments as a braced
// list of owned strings.
Result<HeadlessOptions> parse(const std::vector<std::string>& words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  return parse_headless_options(views);
}

// With no flags the port stays 0, which the test name reads as any port, and no redirection or CA
// file is set.
TEST(HeadlessOptions, NoArgumentsMeanAnyPortAndNoSeams) {
  auto options = parse({});
  ASSERT_TRUE(options.has_value()) << options.error().text();
  EXPECT_EQ(options->port, 0);
  EXPECT_TRUE(options->seams.connect_to.empty());
  EXPECT_FALSE(options->seams.ca_file.has_value());
}

TEST(HeadlessOptions, ReadsPortAndRepeatedConnectTo) {
  // Flags may come in any order, and a repeated --connect-to adds to the list in the order given
  // rather than replacing it; 65535 is the highest port that parses.
  auto options = parse({"--connect-to", "portal.orvane.example:443:127.0.0.1:9443", "--port",
                        "65535", "--connect-to", "oauth2.googleapis.com:443:localhost:1"});
  ASSERT_TRUE(options.has_value()) << options.error().text();
  EXPECT_EQ(options->port, 65535);
  // Each value splits at its three colons into host, port, address and port, so "localhost:1"
  // becomes address "localhost" and port 1.
  std::vector<ConnectTo> expected{{"portal.orvane.example", 443, "127.0.0.1", 9443},
                                  {"oauth2.googleapis.com", 443, "localhost", 1}};
  EXPECT_EQ(options->seams.connect_to, expected);
}

TEST(HeadlessOptions, KeepsTheCaFileAsAnAbsolutePath) {
  // mkdtemp replaces the trailing XXXXXX of this writable array in place, which yields a fresh
  // folder under /tmp.
  char folder_template[] = "/tmp/orvane-options-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::filesystem::path folder = folder_template;
  // Only the file's existence matters here, since a missing path or a folder is refused in the
  // table below.
  std::ofstream(folder / "ca.pem") << "-----BEGIN CERTIFICATE-----\n";
  const std::filesystem::path before = std::filesystem::current_path();
  // The relative "ca.pem" can only be found, and then made absolute, from inside the new folder.
  std::filesystem::current_path(folder);

  auto options = parse({"--ca-file", "ca.pem"});
  // A second --ca-file is refused even when it repeats the same value.
  auto twice = parse({"--ca-file", "ca.pem", "--ca-file", "ca.pem"});

  // The working folder is restored before any ASSERT, because an ASSERT returns early and would
  // leave later tests running in a folder that is then removed.
  std::filesystem::current_path(before);
  ASSERT_TRUE(options.has_value()) << options.error().text();
  EXPECT_EQ(options->seams.ca_file, folder / "ca.pem");
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().text(), "--ca-file given twice");
  std::filesystem::remove_all(folder);
}

struct RejectedCase {
  std::vector<std::string> args;
  std::string error_mentions;
};

// Each instance runs one RejectedCase, holding the arguments and the text its error must contain.
class RejectedOptions : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedOptions, AnswerAnErrorNamingTheFault) {
  auto options = parse(GetParam().args);
  ASSERT_FALSE(options.has_value());
  // A substring match lets the message add context around the quoted fault.
  EXPECT_NE(options.error().text().find(GetParam().error_mentions), std::string::npos)
      << options.error().text();
}

// The faults are unknown flags and bare words, quoted back, the --flag=value form, missing values,
// ports outside 0..65535 or with a sign or a space, and repeated single flags. Redirections need
// exactly four fields with a non-empty host and address and a nonzero port. CA files must be
// existing files, and install targets must be absolute paths in an existing folder that do not end
// in a slash.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedOptions,
    ::testing::Values(
        RejectedCase{{"--bogus"}, "\"--bogus\""}, RejectedCase{{"--port=8080"}, "\"--port=8080\""},
        RejectedCase{{"8080"}, "\"8080\""}, RejectedCase{{"--port"}, "--port needs a value"},
        RejectedCase{{"--port", "http"}, "\"http\""},
        RejectedCase{{"--port", "65536"}, "\"65536\""}, RejectedCase{{"--port", "-1"}, "\"-1\""},
        RejectedCase{{"--port", " 80"}, "\" 80\""},
        RejectedCase{{"--port", "1", "--port", "2"}, "--port given twice"},
        RejectedCase{{"--connect-to"}, "--connect-to needs a value"},
        RejectedCase{{"--connect-to", "a:1:b"}, "HOST:PORT:ADDRESS:PORT"},
        RejectedCase{{"--connect-to", "a:1:b:2:3"}, "HOST:PORT:ADDRESS:PORT"},
        RejectedCase{{"--connect-to", ":1:b:2"}, "HOST:PORT:ADDRESS:PORT"},
        RejectedCase{{"--connect-to", "a:1::2"}, "HOST:PORT:ADDRESS:PORT"},
        RejectedCase{{"--connect-to", "a:0:b:2"}, "\"0\""},
        RejectedCase{{"--connect-to", "a:1:b:x"}, "\"x\""},
        RejectedCase{{"--ca-file", "/no/such/ca.pem"}, "\"/no/such/ca.pem\""},
        RejectedCase{{"--ca-file", "/tmp"}, "not an existing file"},
        RejectedCase{{"--ca-file", ""}, "not an existing file"},
        RejectedCase{{"--updater-public-key", "bm90IGEga2V5"}, "not a minisign public-key file"},
        RejectedCase{{"--updater-public-key", std::string(kUpdaterPublicKey), "--updater-public-key",
                      std::string(kUpdaterPublicKey)},
                     "--updater-public-key given twice"},
        RejectedCase{{"--install-updates-to", "relative/program"}, "not an absolute path"},
        RejectedCase{{"--install-updates-to", "/no/such/folder/program"}, "in an existing folder"},
        RejectedCase{{"--install-updates-to", "/tmp/"}, "\"/tmp/\""}));

TEST(HeadlessOptions, TakesTheUpdatersKeyAndInstallTarget) {
  auto options = parse({"--updater-public-key", std::string(kUpdaterPublicKey), "--install-updates-to",
                        "/tmp/orvane-installed"});
  ASSERT_TRUE(options.has_value()) << options.error().text();
  EXPECT_EQ(options->updater.public_key, std::string(kUpdaterPublicKey));
  EXPECT_EQ(options->updater.install_to, std::filesystem::path("/tmp/orvane-installed"));
  // Without updater flags the updater part equals a default-constructed UpdaterSeams.
  EXPECT_EQ(parse({})->updater, UpdaterSeams{});
}

}  // namespace
}  // namespace orvane
