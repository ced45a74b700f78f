/*
 * Tests how JSON is stored on disk. to_stored_json must produce exact text: plain json keys sorted
 * by bytes, ordered_json in insertion order, two-space indent, only the required escapes, and
 * refusal of invalid UTF-8 or too-deep values. write_json_atomic must create owner-only folders
 * and 0600 files through a temporary file that never survives. read_json_file must give a value,
 * no value, or an error. Each disk test gets a fresh mkdtemp folder from StoredFileTest and checks
 * the result by reading bytes, listing names and calling stat directly. Tests that change
 * process-wide state (umask, file-size limit, the SIGXFSZ handler) restore it before they end.
 */
#include "files/json_file.h"
#include "files/path_text.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/nested_json.h"
#include "files/open_folder.h"
#include "files/private_folders.h"
#include "files/staged_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::nested_arrays;

// ---------------------------------------------------------------------------
// The stored text

struct StoredTextCase {
  // Used as the gtest parameter name by the instantiation below, so it may hold only letters,
  // digits and underscores.
  std::string name;
  json value;
  // The exact bytes expected, with no newline after the closing brace or value.
  std::string text;
};

// Keys go in as phase and then message, but plain json keeps its keys sorted, so the stored text
// lists message first.
json phase_then_message() {
  json value = json::object();
  value["phase"] = "idle";
  value["message"] = "Ready";
  return value;
}

std::vector<StoredTextCase> stored_text_cases() {
  return {
      {"Null", nullptr, "null"},
      {"Boolean", true, "true"},
      {"NegativeInteger", -7, "-7"},
      {"Fraction", 1.5, "1.5"},
      {"EmptyObject", json::object(), "{}"},
      {"EmptyArray", json::array(), "[]"},
      {"EmptyText", "", "\"\""},
      {"Nested", json::parse(R"({"b":[1,{},[]],"a":{"c":"x"}})"),
       "{\n"
       "  \"a\": {\n"
       "    \"c\": \"x\"\n"
       "  },\n"
       "  \"b\": [\n"
       "    1,\n"
       "    {},\n"
       "    []\n"
       "  ]\n"
       "}"},
      {"NonAsciiAsIs", json{{"name", "Zoë – 日本 😀"}},
       "{\n  \"name\": \"Zoë – 日本 😀\"\n}"},
      {"OnlyRequiredEscapes", "q\" b\\ n\n t\t r\r bf\b\f c\x01 u\x1f s/ d\x7f",
       "\"q\\\" b\\\\ n\\n t\\t r\\r bf\\b\\f c\\u0001 u\\u001f s/ d\x7f\""},
      {"KeysInByteOrder", json::parse(R"({"b":1,"é":2,"B":3,"ab":4,"a":5})"),
       "{\n  \"B\": 3,\n  \"a\": 5,\n  \"ab\": 4,\n  \"b\": 1,\n  \"é\": 2\n}"},
      {"PhaseThenMessageSorted", phase_then_message(),
       "{\n  \"message\": \"Ready\",\n  \"phase\": \"idle\"\n}"},
  };
}

// Makes gtest show only the case name in failure messages instead of dumping the struct's bytes.
void PrintTo(const StoredTextCase& c, std::ostream* out) { *out << c.name; }

class StoredTextTest : public ::testing::TestWithParam<StoredTextCase> {};

// Compares the text byte for byte; if conversion fails, the error text is printed before the test
// stops.
TEST_P(StoredTextTest, WritesExactText) {
  Result<std::string> text = to_stored_json(GetParam().value);
  ASSERT_TRUE(text.has_value()) << text.error().text();
  EXPECT_EQ(*text, GetParam().text);
}

// Names each instance after its case, for example Values/StoredTextTest.WritesExactText/Nested.
INSTANTIATE_TEST_SUITE_P(Values, StoredTextTest, ::testing::ValuesIn(stored_text_cases()),
                         [](const auto& case_info) { return case_info.param.name; });

// ordered_json keeps insertion order at every level, so the nested detail object keeps z before a
// even though a would sort first.
TEST(StoredTextOrdered, KeepsFieldOrderOfTypedRecords) {
  ordered_json record;
  record["phase"] = "idle";
  record["message"] = "Ready";
  record["detail"] = ordered_json{{"z", 1}, {"a", ordered_json::array()}};

  Result<std::string> text = to_stored_json(record);

  ASSERT_TRUE(text.has_value()) << text.error().text();
  EXPECT_EQ(*text,
            "{\n"
            "  \"phase\": \"idle\",\n"
            "  \"message\": \"Ready\",\n"
            "  \"detail\": {\n"
            "    \"z\": 1,\n"
            "    \"a\": []\n"
            "  }\n"
            "}");
}

// The depth limit is inclusive: nesting of exactly kMaxStoredDepth is accepted and one level more
// is refused with kTooDeepText.
TEST(StoredTextDepth, RefusesValuesNestedBeyondTheLimit) {
  EXPECT_TRUE(to_stored_json(nested_arrays(kMaxStoredDepth)).has_value());

  Result<std::string> too_deep = to_stored_json(nested_arrays(kMaxStoredDepth + 1));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().text(), kTooDeepText);
}

// ---------------------------------------------------------------------------
// A fresh folder per test, and helpers to look at what is on the disk.

class StoredFileTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X's in place and creates the folder with mode 0700, which is why the
  // pattern is a mutable string and dir_ is taken from it afterwards.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  // Errors are ignored so cleanup can never fail a test; remove_all also clears anything a failed
  // test left behind.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Reads in binary so newlines and NUL bytes compare exactly; a file that cannot be opened reads
  // as an empty string.
  static std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Overwrites the file with exactly these bytes; because the view carries its size, embedded NULs
  // such as those in ZeroBytesAfterValue are written too.
  static void put_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  // Sorted so comparisons do not depend on directory order; any leftover temporary file shows up
  // as an extra name.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Keeps the permission bits plus setuid, setgid and sticky. stat follows links, and a failed
  // stat gives 0, which matches none of the expected modes.
  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777u;
  }

  fs::path dir_;
};

// ---------------------------------------------------------------------------
// write_json_atomic

using WriteJsonTest = StoredFileTest;

// Three levels of missing folders are created; each must be 0700 and the file 0600, whatever the
// test process's umask allows.
TEST_F(WriteJsonTest, CreatesMissingFoldersOwnerOnly) {
  const fs::path target = dir_ / "a" / "b" / "c" / "data.json";

  Status written = write_json_atomic(target, json{{"x", 1}});

  ASSERT_TRUE(written.has_value()) << written.error().text();
  EXPECT_EQ(bytes_of(target), "{\n  \"x\": 1\n}");
  for (const fs::path& folder : {dir_ / "a", dir_ / "a" / "b", dir_ / "a" / "b" / "c"}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  EXPECT_EQ(mode_of(target), 0600u);
}

// Under a umask that takes the owner's search bit (0177), a folder left to
// the umask could hold nothing; as root that shows only in its mode.
class PrivateFolderModeTest : public StoredFileTest, public ::testing::WithParamInterface<mode_t> {
 protected:
  // The umask is changed only after the base SetUp, so the test folder itself is made under the
  // usual mask.
  void SetUp() override {
    StoredFileTest::SetUp();
    // umask returns the mask it replaces; that value is kept for TearDown.
    previous_ = ::umask(GetParam());
  }
  void TearDown() override {
    ::umask(previous_);
    // The umask is restored before removal, so cleanup runs under the usual mask.
    StoredFileTest::TearDown();
  }

  mode_t previous_ = 0;
};

// The three ways of making folders are checked together. Under umask 0177, for example, a folder
// left to the mask would be 0600 and unusable, yet each must come out 0700.
TEST_P(PrivateFolderModeTest, MadeFoldersAreOwnerOnlyAndStoredFilesStay0600) {
  const fs::path target = dir_ / "a" / "b" / "data.json";
  const Status written = write_json_atomic(target, json{{"x", 1}});
  const Status made = make_private_folders(dir_ / "c" / "d");
  Result<StagedFolder> staged = StagedFolder::create(dir_);

  ASSERT_TRUE(written.has_value()) << written.error().text();
  ASSERT_TRUE(made.has_value()) << made.error().text();
  ASSERT_TRUE(staged.has_value()) << staged.error().text();
  for (const fs::path& folder : {dir_ / "a", dir_ / "a" / "b", dir_ / "c", dir_ / "c" / "d", staged->path()}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of(dir_), 0700u) << "a folder that was there is left as it was";
}

// Builds names such as Umask022 from the octal mask; mask 0 gives Umask00.
INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFolderModeTest, ::testing::Values(mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0177}),
                         [](const ::testing::TestParamInfo<mode_t>& tested) {
                           std::ostringstream name;
                           name << "Umask0" << std::oct << tested.param;
                           return name.str();
                         });

// The file holds just the stored text: no byte-order mark and no final newline, with keys in
// sorted order.
TEST_F(WriteJsonTest, WritesTheStoredTextWithoutAnythingAround) {
  const fs::path target = dir_ / "status.json";

  ASSERT_TRUE(write_json_atomic(target, phase_then_message()).has_value());

  EXPECT_EQ(bytes_of(target), "{\n  \"message\": \"Ready\",\n  \"phase\": \"idle\"\n}");
}

// Insertion order survives the write, unlike plain json in the previous test.
TEST_F(WriteJsonTest, OrderedRecordKeepsFieldOrderOnDisk) {
  const fs::path target = dir_ / "record.json";
  ordered_json record;
  record["phase"] = "idle";
  record["message"] = "Ready";

  ASSERT_TRUE(write_json_atomic(target, record).has_value());

  EXPECT_EQ(bytes_of(target), "{\n  \"phase\": \"idle\",\n  \"message\": \"Ready\"\n}");
}

// The pre-existing file is 0644 in a 0755 folder, and the first write is longer than the second.
// The result must hold none of the earlier bytes, be 0600, leave no temporary name behind, and
// leave the folder's mode as it was.
TEST_F(WriteJsonTest, SecondWriteLeavesOnlySecondTextAndNoTemporaryFile) {
  const fs::path target = dir_ / "data.json";
  ::chmod(dir_.c_str(), 0755);
  put_bytes(target, "a longer first text that must not survive in any part");
  ::chmod(target.c_str(), 0644);

  ASSERT_TRUE(write_json_atomic(target, json{{"v", 1}, {"w", "long enough"}}).has_value());
  ASSERT_TRUE(write_json_atomic(target, json{{"v", 2}}).has_value());

  EXPECT_EQ(bytes_of(target), "{\n  \"v\": 2\n}");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"data.json"});
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of(dir_), 0755u) << "an existing folder keeps its mode";
}

// A bare file name and an empty path both lack a folder part and are refused with
// kInvalidDataDirectoryText.
TEST_F(WriteJsonTest, TargetWithoutFolderPartIsRefused) {
  for (const fs::path& target : {fs::path("data.json"), fs::path()}) {
    Status written = write_json_atomic(target, json::object());
    ASSERT_FALSE(written.has_value()) << target;
    EXPECT_EQ(written.error().text(), kInvalidDataDirectoryText) << target;
  }
}

// Each value is refused in three ways with kInvalidUtf8Text. Afterwards the old content is intact
// and the "new" folder was never created, so validation happens before any folder or file is
// touched.
TEST_F(WriteJsonTest, InvalidUtf8IsRefusedBeforeAnythingIsWritten) {
  const fs::path existing = dir_ / "data.json";
  put_bytes(existing, "old");
  const std::vector<json> invalid_values = {
      json{{"name", "\xC3\x28"}},          // broken two-byte sequence
      json{{"\xFF", 1}},                   // in a key
      json::array({"ok", "\xE2\x82"}),     // truncated at the end
      json("\xC0\xAF"),                    // overlong encoding
      json("\xED\xA0\x80"),                // encoded surrogate
  };

  for (const json& value : invalid_values) {
    Result<std::string> text = to_stored_json(value);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().text(), kInvalidUtf8Text);

    Status into_existing = write_json_atomic(existing, value);
    ASSERT_FALSE(into_existing.has_value());
    EXPECT_EQ(into_existing.error().text(), kInvalidUtf8Text);

    Status into_new_folder = write_json_atomic(dir_ / "new" / "data.json", value);
    ASSERT_FALSE(into_new_folder.has_value());
    EXPECT_EQ(into_new_folder.error().text(), kInvalidUtf8Text);
  }
  EXPECT_EQ(bytes_of(existing), "old");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"data.json"});
}

// The error is exactly the system's message for the failure, with no path, whether the file sits
// directly under the blocker or a folder must be made inside it.
TEST_F(WriteJsonTest, FolderBlockedByRegularFileGivesSystemText) {
  put_bytes(dir_ / "blocker", "keep me");

  for (const fs::path& target : {dir_ / "blocker" / "data.json",
                                dir_ / "blocker" / "sub" / "data.json"}) {
    Status written = write_json_atomic(target, json::object());
    ASSERT_FALSE(written.has_value()) << target;
    EXPECT_EQ(written.error().text(), "Not a directory") << target;
  }
  EXPECT_EQ(bytes_of(dir_ / "blocker"), "keep me");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"blocker"});
}

TEST_F(WriteJsonTest, RenameFailureKeepsTargetAndRemovesTemporaryFile) {
  const fs::path target = dir_ / "data.json";
  fs::create_directory(target);
  put_bytes(target / "inside", "keep me");

  Status written = write_json_atomic(target, json{{"x", 1}});

  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().text(), "Is a directory");
  EXPECT_EQ(bytes_of(target / "inside"), "keep me");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"data.json"});
}

// Makes every write past `limit` bytes of a file fail with EFBIG for as long
// as it lives, instead of ending the process.
class FileSizeLimit {
 public:
  // Saves the current limit and the SIGXFSZ handler, then lowers only the soft limit. Ignoring
  // SIGXFSZ turns an oversized write into an EFBIG error instead of a signal.
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_limit_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Puts back the saved limit and handler when the scope ends.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
    ::signal(SIGXFSZ, saved_handler_);
  }
  // Copying is deleted so the saved state is restored exactly once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_limit_{};
  sighandler_t saved_handler_;
};

// The old text is written before the limit applies. The 200-byte value cannot fit in 16 bytes, so
// the write to the temporary file fails.
TEST_F(WriteJsonTest, WriteFailureKeepsOldContentAndRemovesTemporaryFile) {
  const fs::path target = dir_ / "data.json";
  ASSERT_TRUE(write_json_atomic(target, json{{"v", "old"}}).has_value());
  const std::string old_text = bytes_of(target);

  Status written;
  {
    // The braces lift the limit before the checks below read files.
    FileSizeLimit limit(16);
    written = write_json_atomic(target, json{{"v", std::string(200, 'n')}});
  }

  ASSERT_FALSE(written.has_value());
  // The error names the temporary file, which lives in the target's folder and whose name begins
  // with ".tmp".
  const std::string expected_start = "File too large at path \"" + (dir_ / ".tmp").string();
  EXPECT_TRUE(written.error().text().starts_with(expected_start)) << written.error().text();
  EXPECT_EQ(bytes_of(target), old_text);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"data.json"});
}

// A folder path so long that the folder itself can be made but a temporary
// file name inside it is over the system's path limit. One folder name holds
// a quote and a backslash, which the error text must escape.
TEST_F(WriteJsonTest, TemporaryFileFailureNamesTheQuotedTemporaryPath) {
  constexpr std::size_t kFolderLength = 4085;  // + "/.tmpXXXXXX" = 4096
  std::string folder = (dir_ / "say \"hi\\there\"").string();
  while (kFolderLength - folder.size() > 250) folder += "/" + std::string(200, 'f');
  // The loop adds 201-character steps while more than 250 characters remain, then one last name
  // fills the path to exactly kFolderLength, counting 1 for its slash. Every folder name therefore
  // stays at 249 characters or fewer.
  folder += "/" + std::string(kFolderLength - folder.size() - 1, 'g');
  ASSERT_EQ(folder.size(), kFolderLength);

  // The folders can be created, but the temporary file name inside the last one is over the limit.
  Status written = write_json_atomic(fs::path(folder) / "d.json", json::object());

  ASSERT_FALSE(written.has_value());
  // Builds the folder as the error text must show it, with a backslash before every quote and
  // backslash.
  std::string escaped_folder;
  for (char c : folder) {
    if (c == '"' || c == '\\') escaped_folder += '\\';
    escaped_folder += c;
  }
  const std::string start = "File name too long at path \"" + escaped_folder + "/.tmp";
  const std::string& text = written.error().text();
  ASSERT_TRUE(text.starts_with(start)) << text.substr(0, 80);
  // After the prefix come six random characters and the closing quote: 7 in all.
  const std::string random_part = text.substr(start.size());
  ASSERT_EQ(random_part.size(), 7u) << random_part;
  EXPECT_TRUE(std::all_of(random_part.begin(), random_part.end() - 1,
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      << random_part;
  EXPECT_EQ(random_part.back(), '"');
  // The folder chain was made but nothing was left in the deepest folder.
  EXPECT_TRUE(fs::is_empty(folder));
}

// ---------------------------------------------------------------------------
// read_json_file

enum class Outcome { kValue, kDamaged };

struct ReadCase {
  std::string name;
  std::string bytes;
  Outcome outcome;
  std::string expected_json;  // for kValue: the value, as plain JSON text
};

// Only one JSON value with optional surrounding space, tab, CR or LF reads as a value. Empty text,
// a byte-order mark, anything after the value (a second value, a comment, NUL padding) and invalid
// UTF-8 in or outside strings all read as damaged.
std::vector<ReadCase> read_cases() {
  return {
      {"Object", R"({"a": [1, "x"]})", Outcome::kValue, R"({"a": [1, "x"]})"},
      {"WhiteSpaceAround", " \n\t[1, 2]\r\n ", Outcome::kValue, "[1, 2]"},
      {"Scalar", "42", Outcome::kValue, "42"},
      {"NonAscii", "\"Zoë 日本\"", Outcome::kValue, "\"Zoë 日本\""},
      {"Empty", "", Outcome::kDamaged, ""},
      {"OnlyWhiteSpace", "  \n\t\r\n", Outcome::kDamaged, ""},
      {"ByteOrderMark", "\xEF\xBB\xBF{}", Outcome::kDamaged, ""},
      {"TrailingText", "{} x", Outcome::kDamaged, ""},
      {"TwoValues", "{}{}", Outcome::kDamaged, ""},
      {"TrailingComment", "{} // note", Outcome::kDamaged, ""},
      {"SyntaxError", R"({"a": })", Outcome::kDamaged, ""},
      {"Truncated", R"({"a": [1, 2)", Outcome::kDamaged, ""},
      {"InvalidUtf8InText", "\"\xC3\x28\"", Outcome::kDamaged, ""},
      {"InvalidUtf8OutsideText", "{} \xFF", Outcome::kDamaged, ""},
      {"ZeroBytesAfterValue", "{}" + std::string(8, '\0'), Outcome::kDamaged, ""},
  };
}

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadJsonTableTest : public StoredFileTest,
                          public ::testing::WithParamInterface<ReadCase> {};

// Whatever the outcome, the file's bytes are unchanged and no other name appears, so reading never
// rewrites or moves a damaged file.
TEST_P(ReadJsonTableTest, AnswersValueOrDamagedAndNeverWrites) {
  const ReadCase& c = GetParam();
  const fs::path path = dir_ / "data.json";
  put_bytes(path, c.bytes);

  Result<std::optional<json>> read = read_json_file(path);

  if (c.outcome == Outcome::kValue) {
    ASSERT_TRUE(read.has_value()) << read.error().text();
    ASSERT_TRUE(read->has_value());
    // Compares parsed values, so the spacing in the file does not matter.
    EXPECT_EQ(**read, json::parse(c.expected_json));
  } else {
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text(), kDamagedFileText);
  }
  EXPECT_EQ(bytes_of(path), c.bytes);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"data.json"});
}

INSTANTIATE_TEST_SUITE_P(Contents, ReadJsonTableTest, ::testing::ValuesIn(read_cases()),
                         [](const auto& case_info) { return case_info.param.name; });

using ReadJsonTest = StoredFileTest;

// A missing file and a missing parent folder both give a result with no value rather than an
// error, and nothing is created.
TEST_F(ReadJsonTest, MissingFileOrFolderIsAbsent) {
  for (const fs::path& path : {dir_ / "data.json", dir_ / "missing" / "data.json"}) {
    Result<std::optional<json>> read = read_json_file(path);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_FALSE(read->has_value()) << path;
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Errors other than absence are kUnreadable, with the system's message after "Cannot read saved
// data: " and the path added by at_path. A file in the parent's place is therefore an error, not
// missing data.
TEST_F(ReadJsonTest, OtherReadFailuresGiveTheSystemTextAndThePath) {
  fs::create_directory(dir_ / "folder.json");
  put_bytes(dir_ / "blocker", "keep me");
  const struct {
    fs::path path;
    std::string error;
  } cases[] = {
      {dir_ / "folder.json", "Cannot read saved data: Is a directory"},
      // Something holds the data folder's place: not the same as no data.
      {dir_ / "blocker" / "data.json", "Cannot read saved data: Not a directory"},
  };

  for (const auto& c : cases) {
    Result<std::optional<json>> read = read_json_file(c.path);
    ASSERT_FALSE(read.has_value()) << c.path;
    EXPECT_EQ(read.error().text(), at_path(c.error, c.path));
    EXPECT_EQ(read.error().kind(), ErrorKind::kUnreadable);
  }
  EXPECT_EQ(bytes_of(dir_ / "blocker"), "keep me");
}

// A blocking open of a FIFO for reading waits for a writer, so this test would hang unless
// read_json_file avoids that wait; it expects kDamagedFileText instead.
TEST_F(ReadJsonTest, PipeInPlaceOfFileReadsAsDamagedWithoutWaiting) {
  const fs::path path = dir_ / "data.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

  Result<std::optional<json>> read = read_json_file(path);

  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().text(), kDamagedFileText);
}

// A write and then a read give back an equal value, including non-ASCII text, a fraction and null.
TEST_F(ReadJsonTest, ReadsBackWhatWasWritten) {
  const fs::path path = dir_ / "data.json";
  const json value = json::parse(R"({"name": "Zoë", "list": [1, 2.5, null, {}], "ok": true})");
  ASSERT_TRUE(write_json_atomic(path, value).has_value());

  Result<std::optional<json>> read = read_json_file(path);

  ASSERT_TRUE(read.has_value()) << read.error().text();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(**read, value);
}

// A file nested 100000 levels reads as damaged rather than failing some other way.
TEST_F(ReadJsonTest, FileNestedDeeperThanWeWriteReadsAsDamaged) {
  const fs::path path = dir_ / "data.json";
  constexpr std::size_t kDepth = 100000;
  put_bytes(path, std::string(kDepth, '[') + std::string(kDepth, ']'));

  Result<std::optional<json>> read = read_json_file(path);

  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().text(), kDamagedFileText);
}

// At exactly kMaxStoredDepth the file reads, and the value can be written back, so the read and
// write limits agree at the boundary.
TEST_F(ReadJsonTest, FileAtTheDepthLimitReadsBack) {
  const fs::path path = dir_ / "data.json";
  const auto depth = static_cast<std::size_t>(kMaxStoredDepth);
  put_bytes(path, std::string(depth, '[') + std::string(depth, ']'));

  Result<std::optional<json>> read = read_json_file(path);

  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_TRUE(write_json_atomic(path, **read).has_value());
}

// ---------------------------------------------------------------------------
// The staged file's mode, and the mode of the file it will replace

struct StagedModeCase {
  const char* label;
  // When absent, StagedFile::create is called without a mode.
  std::optional<unsigned int> asked;  // absent: the default
  unsigned int mask;
  // The requested mode with the mask's bits removed, or 0600 by default: 0644 under 027 gives
  // 0640.
  unsigned int expected;
};

void PrintTo(const StagedModeCase& c, std::ostream* out) { *out << c.label; }

class StagedModeTest : public StoredFileTest,
                       public ::testing::WithParamInterface<StagedModeCase> {};

// The folder is opened before the mask changes, and the mask is restored right after create,
// before any assertion can end the test.
TEST_P(StagedModeTest, IsWhatItsWriterAskedLessTheUmask) {
  const StagedModeCase& c = GetParam();
  Result<OpenFolder> folder = OpenFolder::open(dir_);
  ASSERT_TRUE(folder.has_value()) << folder.error().text();
  const mode_t previous = ::umask(static_cast<mode_t>(c.mask));
  Result<StagedFile> staged =
      c.asked ? StagedFile::create(*folder, *c.asked) : StagedFile::create(*folder);
  ::umask(previous);
  ASSERT_TRUE(staged.has_value()) << staged.error().text();
  EXPECT_EQ(mode_of(staged->path()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StagedModeTest,
    ::testing::Values(StagedModeCase{"default, umask 000", std::nullopt, 0, 0600},
                      StagedModeCase{"default, umask 022", std::nullopt, 022, 0600},
                      StagedModeCase{"0644, umask 000", 0644u, 0, 0644},
                      StagedModeCase{"0644, umask 027", 0644u, 027, 0640},
                      StagedModeCase{"0644, umask 077", 0644u, 077, 0600},
                      StagedModeCase{"0600, umask 000", 0600u, 0, 0600}));

// Whether another holder could lock `path` now, without waiting.
bool lockable(const fs::path& path) {
  // flock locks belong to each open file description, so this separate open conflicts with a lock
  // held elsewhere in the same process. The lock is dropped when the descriptor closes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return locked;
}

// A staged file asked to be held is locked from its creation, through the
// switch to reading, until it is in place; one not asked to be is never.
TEST_F(StoredFileTest, AHeldStagedFileStaysLockedUntilItIsInPlace) {
  Result<OpenFolder> folder = OpenFolder::open(dir_);
  ASSERT_TRUE(folder.has_value()) << folder.error().text();
  // Held: asked for an exclusive lock at creation. Plain: the default, with no lock.
  Result<StagedFile> held = StagedFile::create(*folder, 0600, kTempNameForm, StagedLock::exclusive);
  Result<StagedFile> plain = StagedFile::create(*folder);
  ASSERT_TRUE(held.has_value()) << held.error().text();
  ASSERT_TRUE(plain.has_value()) << plain.error().text();
  const fs::path staged = held->path();

  // Locked right after creation, while the plain file is not.
  EXPECT_FALSE(lockable(staged));
  EXPECT_TRUE(lockable(plain->path()));
  ASSERT_TRUE(held->write_all(std::vector<std::uint8_t>{'x'}).has_value());
  ASSERT_TRUE(held->finish_writing().has_value());
  // Still locked after finish_writing, so the lock survives the switch from writing.
  EXPECT_FALSE(lockable(staged));
  ASSERT_TRUE(held->persist_as("placed").has_value());
  // Once in place under its final name, the file can be locked again, so the hold ends with the
  // move.
  EXPECT_TRUE(lockable(dir_ / "placed"));
}

// A link put in the staged file's place, open or closed, never passes the
// new mode on to the file it points at.
TEST_F(StoredFileTest, StagedModeNeverReachesAFileALinkInItsPlacePointsAt) {
  // Runs once with the staged file still open and once after finish_writing; the victim is reset
  // to 0600 each round.
  for (const bool closed : {false, true}) {
    put_bytes(dir_ / "victim", "x");
    ASSERT_EQ(::chmod((dir_ / "victim").c_str(), 0600), 0);
    Result<OpenFolder> folder = OpenFolder::open(dir_);
    ASSERT_TRUE(folder.has_value()) << folder.error().text();
    Result<StagedFile> staged = StagedFile::create(*folder);
    ASSERT_TRUE(staged.has_value()) << staged.error().text();
    if (closed) {
      ASSERT_TRUE(staged->finish_writing().has_value());
    }
    const fs::path name = staged->path();
    // The staged name is swapped for a link to the victim.
    fs::remove(name);
    fs::create_symlink(dir_ / "victim", name);

    (void)staged->set_mode(0666);

    // The victim keeps 0600, so set_mode never follows the link; its result is not checked.
    EXPECT_EQ(mode_of(dir_ / "victim"), 0600u) << (closed ? "closed" : "open");
    // Removes the link so the next round starts with only the victim.
    fs::remove(name);
  }
}

// The move goes ahead only while the staged name still names the file
// written, open or closed: another file moved onto that name never takes
// the target's place.
TEST_F(StoredFileTest, StagedFileIsNotMovedOnceAnotherFileTookItsName) {
  // Runs with the staged file open and after finish_writing; the target is reset each round.
  for (const bool closed : {false, true}) {
    put_bytes(dir_ / "target", "as it was");
    Result<OpenFolder> folder = OpenFolder::open(dir_);
    ASSERT_TRUE(folder.has_value()) << folder.error().text();
    Result<StagedFile> staged = StagedFile::create(*folder);
    ASSERT_TRUE(staged.has_value()) << staged.error().text();
    const std::string written = "written";
    // Passes the string's bytes as a span, without copying.
    ASSERT_TRUE(staged->write_all(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()))
                    .has_value());
    if (closed) {
      ASSERT_TRUE(staged->finish_writing().has_value());
    }
    put_bytes(dir_ / "another", "another file");
    // Renaming replaces the staged name with a different file.
    fs::rename(dir_ / "another", staged->path());

    const Status moved = staged->persist_as("target");

    // The move is refused with a fixed message. The target keeps its old bytes, and the staged
    // name, now holding the other file, is gone too, since only target is listed.
    ASSERT_FALSE(moved.has_value()) << (closed ? "closed" : "open");
    EXPECT_EQ(moved.error().text(), "failed to persist temporary file: its name no longer holds the file written.");
    EXPECT_EQ(bytes_of(dir_ / "target"), "as it was");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"target"});
  }
}

using FolderFileModeTest = StoredFileTest;

// file_mode gives the permission bits of a regular file only. A link (even to a regular file), a
// folder or a missing name all give nullopt.
TEST_F(FolderFileModeTest, ReadsARegularFileOnlyAndNeverThroughALink) {
  put_bytes(dir_ / "private.pdf", "x");
  ASSERT_EQ(::chmod((dir_ / "private.pdf").c_str(), 0640), 0);
  put_bytes(dir_ / "shared.pdf", "x");
  ASSERT_EQ(::chmod((dir_ / "shared.pdf").c_str(), 0755), 0);
  fs::create_symlink(dir_ / "private.pdf", dir_ / "link.pdf");
  fs::create_directory(dir_ / "folder.pdf");
  Result<OpenFolder> folder = OpenFolder::open(dir_);
  ASSERT_TRUE(folder.has_value()) << folder.error().text();

  EXPECT_EQ(folder->file_mode("private.pdf"), std::optional<unsigned int>(0640));
  EXPECT_EQ(folder->file_mode("shared.pdf"), std::optional<unsigned int>(0755));
  EXPECT_EQ(folder->file_mode("link.pdf"), std::nullopt);
  EXPECT_EQ(folder->file_mode("folder.pdf"), std::nullopt);
  EXPECT_EQ(folder->file_mode("missing.pdf"), std::nullopt);
}

}  // namespace
}  // namespace orvane
