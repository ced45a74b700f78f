/*
 * Runs write_generated_sources on small asset sets made by build_set, then reads back what it
 * wrote into a scratch folder. It expects one blob file per asset and an assembler file that
 * includes each blob under a numbered symbol. It also expects a C++ table that refers to those
 * symbols with their sizes. Further tests check that keys are escaped into valid string literals,
 * and that an output folder which cannot be created yields an error.
 */
#include "generated_sources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "asset_test_support.h"

namespace orvane {
namespace {

// Reads the whole file as raw bytes, so the blobs can be compared exactly.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class GeneratedSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string test_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name joins the test name and the process id, so separate tests and concurrent runs never
    // share a folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("orvane-generated-" + test_name + "-" + std::to_string(::getpid()));
    // Clears anything an earlier run left behind, so only this test's output is read.
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

TEST_F(GeneratedSourcesTest, WritesOneBlobPerAssetAndSourcesThatReferToThem) {
  const auto set = asset_tests::build_set(
      {asset_tests::text_file("/index.html", "<html>"), asset_tests::text_file("/app.js", "a();")});
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(write_generated_sources(set->built(), folder_));

  const std::string assembler = read_text(folder_ / "embedded_assets.S");
  const std::string tables = read_text(folder_ / "embedded_assets.cpp");
  // Example for slot 0: the file is blobs/asset-0.br, the symbol is orvane_asset_blob_0, and the
  // table holds "{orvane_asset_blob_0, <size>u}".
  for (std::size_t slot = 0; slot < set->built().assets.size(); ++slot) {
    const std::filesystem::path blob =
        folder_ / "blobs" / ("asset-" + std::to_string(slot) + ".br");
    const std::vector<std::uint8_t>& body = set->built().assets[slot].body;
    EXPECT_EQ(read_text(blob), std::string(body.begin(), body.end()));
    const std::string symbol = "orvane_asset_blob_" + std::to_string(slot);
    // The label must be followed directly by an .incbin of that blob's full path.
    EXPECT_NE(assembler.find(symbol + ":\n\t.incbin \"" + blob.string() + "\""), std::string::npos);
    EXPECT_NE(tables.find("{" + symbol + ", " + std::to_string(body.size()) + "u}"),
              std::string::npos);
  }
  EXPECT_NE(assembler.find(".section .rodata"), std::string::npos);
  // The GNU-stack note marks the object as not needing an executable stack.
  EXPECT_NE(assembler.find(".section .note.GNU-stack,\"\",@progbits"), std::string::npos);
  // app.js makes script_hashes non-empty, so front() is valid here.
  EXPECT_NE(tables.find(std::string(set->built().script_hashes.front())), std::string::npos);
}

TEST_F(GeneratedSourcesTest, KeysBecomeSafeStringLiterals) {
  const auto set =
      asset_tests::build_set({asset_tests::text_file("/say \"hi\"\\caf\xC3\xA9?.txt", "x")});
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(write_generated_sources(set->built(), folder_));
  const std::string tables = read_text(folder_ / "embedded_assets.cpp");
  // The quote, the backslash and each byte of é become three-digit octal escapes: é is 0xC3 0xA9,
  // which gives \303\251. "?" and other plain ASCII stay as they are.
  EXPECT_NE(tables.find(R"("/say \042hi\042\134caf\303\251?.txt")"), std::string::npos);
}

TEST_F(GeneratedSourcesTest, AnOutputFolderThatCannotBeMadeIsAnError) {
  std::filesystem::create_directories(folder_);
  // A regular file named "file" makes it impossible to create the folder file/out beneath it.
  std::ofstream(folder_ / "file") << "in the way";
  const auto set = asset_tests::build_set({asset_tests::text_file("/index.html", "<html>")});
  ASSERT_NE(set, nullptr);
  const Status written = write_generated_sources(set->built(), folder_ / "file" / "out");
  ASSERT_FALSE(written.has_value());
  // Only the start of the message is fixed. The path that follows it is not checked.
  EXPECT_TRUE(written.error().text().starts_with("could not create ")) << written.error().text();
}

}  // namespace
}  // namespace orvane
