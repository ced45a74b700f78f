#include "backups/backup_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <simdjson.h>

#include "backups/backup_files.h"
#include "backups/backup_records.h"
#include "files/json_file.h"
#include "files/unique_fd.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCopyByteOrderMark = "\xEF\xBB\xBF";
// Beyond this many files remembered (copies of many folders over a long run),
// the memory starts again empty rather than growing without end.
constexpr std::size_t kMaxRemembered = 10'000;

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileMarks marks_of(const struct stat& status) {
  return FileMarks{.device = status.st_dev,
                   .inode = status.st_ino,
                   .size = static_cast<std::int64_t>(status.st_size),
                   .modified_ns = nanoseconds(status.st_mtim),
                   .changed_ns = nanoseconds(status.st_ctim)};
}

// Marks of a regular file at `file`, links not followed.
std::optional<FileMarks> regular_file_marks(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return marks_of(status);
}

bool settled(const FileMarks& marks) {
  const std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  return marks.modified_ns <= now_ns - kSettledSeconds * 1'000'000'000;
}

class CopyMemory {
 public:
  std::optional<CopyCheck> find(const fs::path& file) {
    std::scoped_lock lock(mutex_);
    const auto found = files_.find(file.native());
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

  void remember(const fs::path& file, CopyCheck check) {
    std::scoped_lock lock(mutex_);
    make_room();
    files_.insert_or_assign(file.native(), std::move(check));
    ++version_;
  }

  // A check an earlier run found gives way to what this run knows.
  void recall(const fs::path& file, CopyCheck check) {
    std::scoped_lock lock(mutex_);
    make_room();
    if (files_.try_emplace(file.native(), std::move(check)).second) ++version_;
  }

  void forget(const fs::path& file) {
    std::scoped_lock lock(mutex_);
    version_ += files_.erase(file.native());
  }

  void forget_all() {
    std::scoped_lock lock(mutex_);
    files_.clear();
    ++version_;
  }

  std::uint64_t version() {
    std::scoped_lock lock(mutex_);
    return version_;
  }

 private:
  // Called with the lock held.
  void make_room() {
    if (files_.size() >= kMaxRemembered) files_.clear();
  }

  std::mutex mutex_;
  std::unordered_map<std::string, CopyCheck> files_;
  std::uint64_t version_ = 0;
};

CopyMemory& memory() {
  static CopyMemory shared;
  return shared;
}

std::atomic<std::uint64_t> copy_reads{0};

// The workspace key the file's whole text names with this backup kind; none
// when the text is not one JSON value (a byte-order mark or a zero byte,
// which the stored-file reader refuses, included) or names no such key.
std::optional<std::string> owner_named_in(const simdjson::padded_string& text) {
  const std::string_view bytes(text.data(), text.size());
  if (bytes.starts_with(kCopyByteOrderMark) || bytes.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // simdjson reads a copy about ten times faster than the JSON library.
  simdjson::dom::parser parser;
  simdjson::dom::element file;
  if (parser.allocate(text.size(), kMaxStoredDepth) != simdjson::SUCCESS ||
      parser.parse(text).get(file) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  std::string_view kind;
  std::string_view owner;
  if (!file.is_object() || file["kind"].get(kind) != simdjson::SUCCESS || kind != kBackupKind ||
      file["workspaceKey"].get(owner) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return std::string(owner);
}

// Reads `file` whole and checks it; answers what may be remembered about
// it, or none when it changed while it was read (it is then no copy now).
std::optional<CopyCheck> read_and_check(const fs::path& file) {
  copy_reads.fetch_add(1, std::memory_order_relaxed);
  // O_NONBLOCK: a pipe put in a copy's place reads as empty instead of waiting.
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat before {};
  if (!fd.valid() || ::fstat(fd.get(), &before) != 0 || !S_ISREG(before.st_mode) ||
      static_cast<std::uint64_t>(before.st_size) > kMaxListedBackupBytes) {
    return std::nullopt;
  }
  simdjson::padded_string text(static_cast<std::size_t>(before.st_size));
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t count = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(count);
  }
  struct stat after {};
  if (::fstat(fd.get(), &after) != 0 || !(marks_of(after) == marks_of(before))) {
    return std::nullopt;
  }
  return CopyCheck{.marks = marks_of(before), .owner = owner_named_in(text)};
}

}  // namespace

bool is_whole_copy_of(const fs::path& file, std::string_view key) {
  const std::optional<FileMarks> marks = regular_file_marks(file);
  if (!marks) return false;
  if (const std::optional<CopyCheck> known = memory().find(file);
      known && known->marks == *marks) {
    return known->owner == key;
  }
  const std::optional<CopyCheck> checked = read_and_check(file);
  if (!checked) return false;
  if (settled(checked->marks)) memory().remember(file, *checked);
  return checked->owner == key;
}

void remember_written_copy(const fs::path& file, std::string_view key) {
  const std::optional<FileMarks> marks = regular_file_marks(file);
  if (!marks) return;
  memory().remember(file, CopyCheck{.marks = *marks, .owner = std::string(key)});
}

void forget_copy(const fs::path& file) { memory().forget(file); }

std::optional<CopyCheck> remembered_check(const fs::path& file) { return memory().find(file); }

void recall_check(const fs::path& file, const CopyCheck& check) {
  memory().recall(file, check);
}

std::uint64_t remembered_checks_version() { return memory().version(); }

void forget_all_copies() { memory().forget_all(); }

std::uint64_t backup_copy_reads() { return copy_reads.load(std::memory_order_relaxed); }

}  // namespace orvane
