// A scratch folder for the fuzz targets that read and write files: made once
// per process, in memory (/dev/shm) where the machine has it so that the
// stores' flushes to the disk cost nothing, else under the temporary folder;
// emptied between inputs when the target asks, and removed when the process
// ends normally. With it, what the targets check of the files they leave.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/json_file.h"

namespace orvane::fuzzing {

class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view name) {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path parent = std::filesystem::is_directory(memory, error)
                                             ? memory
                                             : std::filesystem::temp_directory_path();
    std::string pattern = (parent / ("orvane-fuzz-" + std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();  // a target without its folder would test nothing
    }
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // Removes everything inside, keeping the folder itself.
  void empty() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` as the whole file, making its folders first.
inline void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole file; empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A broken promise of the code under test: printed, then the process aborts
// so that libFuzzer keeps the input.
[[noreturn]] inline void broken(std::string_view what) {
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// Whatever the program did, every stored JSON file below `root` reads, and
// no write left its temporary file behind.
inline void check_stored_files(const std::filesystem::path& root) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find(".tmp") != std::string::npos) broken("a temporary file was left: " + name);
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    const Result<std::optional<nlohmann::json>> read = read_json_file(it->path());
    if (!read || !*read) broken("a stored file does not read: " + it->path().string());
  }
}

}  // namespace orvane::fuzzing
