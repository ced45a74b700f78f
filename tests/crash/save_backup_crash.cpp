// Saves and automatic backups killed at random moments. A worker saves the
// booking document again and again, each save followed by its automatic
// backup (always due here, with rotation) and every third by a forced one;
// it is killed at a random moment, and the files it leaves are checked:
// every backup file there parses as a backup of this business, the stored
// records read, and the database holds at least the last acknowledged save.
// Runs repeat until 200 saves and backups were acknowledged.
//
//   orvane-crash-save-backup [seed]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "backups/backup_files.h"
#include "backups/backup_records.h"
#include "backups/backup_runs.h"
#include "core/storage/booking_documents.h"
#include "crash_harness.h"
#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "storage/booking_store.h"

namespace orvane::crash {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kOperationsWanted = 200;
constexpr std::int64_t kStartSeconds = 1'700'000'000;
constexpr int kClients = 400;  // enough text that a save takes a few milliseconds

struct Places {
  fs::path data;
  fs::path business;
  fs::path backups;
};

// Save `n`'s document: its number in the business name.
json document_of(int n) {
  json document = testing_support::valid_document();
  document["settings"]["business"] = "Save " + std::to_string(n);
  for (int i = 0; i < kClients; ++i) {
    document["clients"].push_back({{"id", "bulk-" + std::to_string(i)},
                                   {"name", "Client " + std::to_string(i) + " of save " + std::to_string(n)},
                                   {"phone", "0771234567"}});
  }
  return document;
}

int save_number_of(const json& document) {
  const std::string name = document["settings"].value("business", "");
  return name.starts_with("Save ") ? std::atoi(name.c_str() + 5) : 0;
}

void work(const Places& places, int first, const Acknowledge& acknowledge) {
  for (int n = first;; ++n) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(kStartSeconds + n));
    const AfterSave backup = [&places, n](const fs::path& folder, std::chrono::system_clock::time_point) {
      [[maybe_unused]] auto status = create_backup(places.data, folder, false, kStartSeconds + n);
    };
    if (!save_booking_document(places.business, document_of(n), now, backup)) std::_Exit(4);
    acknowledge("save " + std::to_string(n));
    if (n % 3 == 0) {
      if (!create_backup(places.data, places.business, true, kStartSeconds + n)) std::_Exit(5);
      acknowledge("backup " + std::to_string(n));
    }
  }
}

// What a run left; the text of the first fault found.
Status check(const Places& places, int last_save) {
  Result<std::vector<BackupEntry>> entries = list_backup_files(places.backups);
  if (!entries) return fail("listing: " + entries.error().text());
  for (const BackupEntry& entry : *entries) {
    Result<std::optional<json>> file = read_json_file(places.backups / entry.id);
    if (!file || !*file) {
      return fail(entry.id + " does not read: " + (file ? "gone" : file.error().text()));
    }
    const json& backup = **file;
    if (!backup.is_object() || backup.value("kind", "") != kBackupKind ||
        backup.value("workspaceKey", "") != "crash" || !backup["data"].is_object()) {
      return fail(entry.id + " is not a whole backup");
    }
  }
  if (!read_backup_settings(places.business)) return fail("the settings do not read");
  if (Result<BackupHistory> history = read_backup_history(places.business); !history) {
    return fail("the history does not read: " + history.error().text());
  }
  Result<std::optional<json>> stored = load_document(places.business / kDatabaseFileName);
  if (!stored) return fail("the database does not load: " + stored.error().text());
  const int stored_save = *stored ? save_number_of(**stored) : 0;
  if (stored_save < last_save) {
    return fail("save " + std::to_string(last_save) + " was acknowledged, the database holds " +
                std::to_string(stored_save));
  }
  return {};
}

int run(std::uint32_t seed) {
  char pattern[] = "/tmp/orvane-crash-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  const Places places{.data = root / "workspace",
                      .business = root / "workspace" / "businesses" / "crash",
                      .backups = root / "workspace" / "backups" / "crash"};
  fs::create_directories(places.business);
  // Hand-edited: every save's backup is due, and rotation runs at once.
  std::ofstream(places.business / kBackupSettingsFileName)
      << R"({"enabled":true,"intervalHours":0,"keep":4,"folder":null})";

  std::mt19937 random(seed);
  // From before the first save ends to after several steps, in a build
  // without optimisation as well.
  std::uniform_int_distribution<int> kill_after_us(500, 1'500'000);
  int last_save = 0;
  int operations = 0;
  int runs = 0;
  int status = 0;
  while (operations < kOperationsWanted) {
    ++runs;
    const Result<CrashRun> crashed = run_and_kill(
        [&](const Acknowledge& acknowledge) { work(places, last_save + 1, acknowledge); },
        std::chrono::microseconds(kill_after_us(random)));
    if (!crashed) {
      std::fprintf(stderr, "run %d: %s\n", runs, crashed.error().text().c_str());
      status = 1;
      break;
    }
    for (const std::string& step : crashed->acknowledged) {
      ++operations;
      if (step.starts_with("save ")) last_save = std::atoi(step.c_str() + 5);
    }
    if (Status sound = check(places, last_save); !sound) {
      std::fprintf(stderr, "run %d (seed %u): %s\n", runs, seed, sound.error().text().c_str());
      status = 1;
      break;
    }
  }
  std::printf("%d saves and backups acknowledged over %d killed runs (seed %u)%s\n", operations, runs,
              seed, status == 0 ? "; every file read back whole" : "");
  std::error_code ignored;
  if (status == 0) fs::remove_all(root, ignored);
  return status;
}

}  // namespace
}  // namespace orvane::crash

int main(int argc, char** argv) {
  const std::uint32_t seed =
      argc == 2 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : std::random_device{}();
  return orvane::crash::run(seed);
}
