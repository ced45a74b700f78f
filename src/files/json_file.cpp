// Stored JSON files: the stored text, the atomic writer and the guarded reader.
//
// The writer uses POSIX calls because the C++ library can neither create a
// file exclusively with a chosen mode nor flush a file or folder to the disk.
#include "files/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "base/system_text.h"
#include "files/path_text.h"
#include "files/private_folders.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kIndent = 2;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr int kTempNameAttempts = 16;
constexpr const char* kNoRandomText =
    "Cannot save data: no random source for a temporary file name.";

template <class Json>
bool nested_deeper_than(const Json& root, int limit) {
  std::vector<std::pair<const Json*, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (depth == limit) return true;
    for (const Json& child : *value) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

template <class Json>
Result<std::string> dump_stored(const Json& value) {
  // The serialiser recurses once per level.
  if (nested_deeper_than(value, kMaxStoredDepth)) return fail(kTooDeepText);
  try {
    return value.dump(kIndent, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
  } catch (const typename Json::type_error&) {
    // The strict handler refuses a string that is not valid UTF-8.
    return fail(kInvalidUtf8Text);
  }
}

// A temporary file beside the target: closed and deleted when it goes out of
// scope, unless it was renamed onto the target.
class TempFile {
 public:
  static Result<TempFile> create(const fs::path& folder) {
    fs::path path;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      std::optional<std::string> name = random_temp_name();
      if (!name) return fail(kNoRandomText);
      path = folder / *name;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) return TempFile(std::move(path), fd);
      if (errno != EEXIST) return fail(at_path(system_text(errno), path));
    }
    return fail(at_path(system_text(EEXIST), path));
  }

  TempFile(TempFile&& other) noexcept
      : path_(std::move(other.path_)),
        fd_(std::exchange(other.fd_, -1)),
        exists_(std::exchange(other.exists_, false)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile& operator=(TempFile&&) = delete;

  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (exists_) ::unlink(path_.c_str());
  }

  Status write_all(std::string_view text) {
    while (!text.empty()) {
      const ssize_t written = ::write(fd_, text.data(), text.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return fail(at_path(system_text(errno), path_));
      }
      text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  // Flushes the file's data to the disk, not only out of our buffers, and
  // closes it; a failing close can be the first report of a lost write.
  Status flush_and_close() {
    const int flushed = ::fsync(fd_);
    const int flush_error = errno;
    const int closed = ::close(std::exchange(fd_, -1));
    if (flushed != 0) return fail(system_text(flush_error));
    if (closed != 0) return fail(system_text(errno));
    return {};
  }

  Status rename_onto(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return fail(system_text(errno));
    }
    exists_ = false;
    return {};
  }

 private:
  TempFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  fs::path path_;
  int fd_;
  bool exists_ = true;
};


// Serialises first, so that a value that cannot be stored leaves no trace.
template <class Json>
Status write_stored(const fs::path& target, const Json& value) {
  Result<std::string> text = dump_stored(value);
  if (!text) return fail(text.error());
  return write_text_atomic(target, *text);
}

// No value when the file does not exist.
Result<std::optional<std::string>> read_whole_file(const fs::path& path) {
  // O_NONBLOCK matters only for a pipe in the file's place: it then reads as
  // empty instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return fail(read_failure(errno, path));
  }
  std::string bytes;
  std::array<char, 1 << 16> chunk{};
  for (;;) {
    const ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(read_failure(error, path));
    }
    bytes.append(chunk.data(), static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

Result<nlohmann::json> parse_stored(std::string_view bytes) {
  // The parser skips a byte-order mark by itself; stored text never has one.
  if (bytes.starts_with(kByteOrderMark)) return fail(kDamagedFileText);
  // The parser also stops at a zero byte as if the text ended there, which
  // would accept a value followed by the zero-filled tail a crash can leave.
  // JSON text never holds a raw zero byte.
  if (bytes.find('\0') != std::string_view::npos) return fail(kDamagedFileText);
  nlohmann::json value = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(kDamagedFileText);
  // Copying or writing a value recurses once per level, so a file nested
  // deeper than anything we write counts as damaged rather than crashing later.
  if (nested_deeper_than(value, kMaxStoredDepth)) return fail(kDamagedFileText);
  return value;
}

}  // namespace

Result<std::string> to_stored_json(const nlohmann::json& value) { return dump_stored(value); }

Result<std::string> to_stored_json(const nlohmann::ordered_json& value) {
  return dump_stored(value);
}

Status write_text_atomic(const fs::path& target, std::string_view text) {
  return write_text_atomic(target, text, AtomicWriteRules{});
}

Status write_text_atomic(const fs::path& target, std::string_view text,
                         const AtomicWriteRules& rules) {
  const fs::path folder = target.parent_path();
  if (folder.empty()) return fail(rules.no_folder_text);
  if (rules.make_folders) {
    if (Status made = make_private_folders(folder); !made) return made;
  }
  Result<TempFile> temp = TempFile::create(folder);
  if (!temp) return fail(temp.error());
  if (Status written = temp->write_all(text); !written) return written;
  if (Status flushed = temp->flush_and_close(); !flushed) return flushed;
  if (Status renamed = temp->rename_onto(target); !renamed) {
    return fail(rules.rename_failed_prefix + renamed.error().text());
  }
  sync_folder(folder);
  return {};
}

Status write_json_atomic(const fs::path& target, const nlohmann::json& value) {
  return write_stored(target, value);
}

Status write_json_atomic(const fs::path& target, const nlohmann::ordered_json& value) {
  return write_stored(target, value);
}

Error read_failure(int error_number, const fs::path& path) {
  return Error(at_path(kReadFailedPrefix + system_text(error_number), path),
               ErrorKind::kUnreadable);
}

Result<std::optional<nlohmann::json>> read_json_file(const fs::path& path) {
  Result<std::optional<std::string>> bytes = read_whole_file(path);
  if (!bytes) return fail(bytes.error());
  if (!bytes->has_value()) return std::optional<nlohmann::json>();
  Result<nlohmann::json> value = parse_stored(**bytes);
  if (!value) return fail(value.error());
  return std::optional<nlohmann::json>(std::move(*value));
}

}  // namespace orvane
