// Saving and loading the booking document, against the storage floor of
// storage_baseline.h measured in the same run.
//
// For documents of 1,000, 5,000 and 19,000 appointments (the last about
// 9.9 MB, close to the storage limit), a signed-in workspace first stores the
// document once; then each round changes one appointment's notes and saves
// through the dispatcher as save_bookings is, saves the same rows through
// the baseline, loads through the dispatcher as load_bookings is, and reads
// the rows back through the baseline. Each round also saves once with an
// automatic backup due (written from the stored document, with one older
// copy rotated away, as every day's first save does once the folder is
// full), against the save with nothing due. Then, for the largest document,
// a folder full of 30 and of 100 copies: a save with nothing due, one with a
// backup due, and one with a backup due just after a program start (the
// kept checks on disk, nothing in memory) each round, with the copies each
// one read and the writing of the copy on its own. Medians of the rounds are
// printed, each ratio the median of the rounds' own ratios. The document is
// handed over already parsed, as the desktop layer hands it to the dispatcher.
//
//   orvane-bookings-bench [rounds, 1 to 50; default 7]
//
// Two more modes serve the pages benchmark (bench/pages), so that it measures
// the same documents and sets the page's work beside the core's own save:
//
//   orvane-bookings-bench document <appointments> <near-limit 0|1> <today> <file>
//     writes the benchmark's document, dated from <today>, as compact JSON;
//   orvane-bookings-bench save <file> [rounds]
//     stores the document of <file> once, then times save_bookings of it
//     (one appointment's notes changed each round) and prints one JSON line
//     {"bytes":...,"save_ms":median}.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "auth/owner_session.h"
#include "backups/backup_checks_file.h"
#include "backups/backup_copies.h"
#include "backups/backup_files.h"
#include "backups/backup_records.h"
#include "base/clock.h"
#include "bench_desktop.h"
#include "booking_corpus.h"
#include "files/json_file.h"
#include "storage/calendar_text.h"
#include "storage/compact_size.h"
#include "storage_baseline.h"

namespace orvane::bench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Stopwatch = std::chrono::steady_clock;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A signed-in workspace with the booking commands bound, as the program
// has it.
class SignedInWorkspace {
 public:
  explicit SignedInWorkspace(const fs::path& root)
      : folder_(root / kBusinessesFolderName / "owner") {
    fs::create_directories(folder_);
    state_.workspace = std::make_unique<Workspace>(root, "bench");
    Result<SessionGuard> session = lock_state(*state_.workspace);
    if (session) open_workspace(**session, folder_, "owner@example.com", false);
  }

  Result<JsonAnswer> call(const std::string& name, json args) {
    std::optional<Result<JsonAnswer>> answer;
    dispatcher_.dispatch_or_reject(
        Invocation{name, std::move(args), "main",
                   [&answer](Result<JsonAnswer> result) { answer = std::move(result); }});
    return std::move(answer).value_or(fail("no answer"));
  }

  const fs::path& folder() const { return folder_; }

 private:
  CommandTable bound_table() {
    CommandTable table = CommandTable::of(booking_commands(state_)).value();
    return table;
  }

  fs::path folder_;
  BenchDesktop desktop_;
  AppState state_{desktop_};
  Runtime runtime_{1, 1};
  Dispatcher dispatcher_{bound_table(), runtime_};
};

double milliseconds_of(const std::function<bool()>& step, bool& ok) {
  const auto start = Stopwatch::now();
  ok = step() && ok;
  return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of each round's ratio: the two were measured one after the
// other, so a round the machine ran slow weighs on both alike.
double median_ratio(const std::vector<double>& measured, const std::vector<double>& against) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < measured.size() && round < against.size(); ++round) {
    ratios.push_back(measured[round] / against[round]);
  }
  return median(std::move(ratios));
}

// Hand-edited backup settings: an interval of 0 hours makes every save's
// backup due, and keeping 2 copies makes each one rotate an older copy away.
void make_backups_due(const fs::path& business_folder, bool due, std::size_t keep = 2) {
  std::ofstream(business_folder / kBackupSettingsFileName, std::ios::trunc)
      << "{\"enabled\":true,\"intervalHours\":" << (due ? 0 : 24) << ",\"keep\":" << keep
      << ",\"folder\":null}";
}

struct Figures {
  std::size_t bytes;
  double save;
  double save_with_backup;
  double save_baseline;
  double load;
  double load_baseline;
  double save_ratio;    // to the baseline
  double backup_ratio;  // the save with a backup due, to the save
  double load_ratio;    // to the baseline
};

bool measure(std::size_t appointments, bool near_limit, int rounds, Figures& figures) {
  const std::string today = local_now(std::chrono::system_clock::now()).today;
  json document = bench_document(appointments, near_limit, today);
  figures.bytes = compact_json_size(document).value_or(0);

  ScratchFolder scratch;
  SignedInWorkspace workspace(scratch.path() / "data");
  const fs::path baseline_database = scratch.path() / "baseline" / "bookings.db";
  const fs::path baseline_copy = scratch.path() / "baseline" / "bookings.json";
  Result<StoredRows> rows = stored_rows(document, scratch.path() / "rows" / "bookings.db");
  if (!rows) {
    std::fprintf(stderr, "baseline rows: %s\n", rows.error().text().c_str());
    return false;
  }
  // Both start from a store that holds the document, as every save but the
  // first does.
  const Result<JsonAnswer> first = workspace.call("save_bookings", {{"data", document}});
  if (!first) {
    std::fprintf(stderr, "first save: %s\n", first.error().text().c_str());
    return false;
  }
  if (Status written = write_baseline(baseline_database, baseline_copy, *rows, document);
      !written) {
    std::fprintf(stderr, "baseline: %s\n", written.error().text().c_str());
    return false;
  }

  // The first save made the first backup; a second one fills the folder
  // to the copies kept.
  make_backups_due(workspace.folder(), true);
  if (!workspace.call("save_bookings", {{"data", document}})) return false;
  make_backups_due(workspace.folder(), false);

  std::vector<double> saves, saves_with_backup, save_baselines, loads, load_baselines;
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    document["appointments"][static_cast<std::size_t>(round)]["notes"] =
        "Changed in round " + std::to_string(round);
    json args = {{"data", document}};
    saves.push_back(milliseconds_of(
        [&] { return workspace.call("save_bookings", std::move(args)).has_value(); }, ok));
    make_backups_due(workspace.folder(), true);
    json again = {{"data", document}};
    saves_with_backup.push_back(milliseconds_of(
        [&] { return workspace.call("save_bookings", std::move(again)).has_value(); }, ok));
    make_backups_due(workspace.folder(), false);
    save_baselines.push_back(milliseconds_of(
        [&] {
          return write_baseline(baseline_database, baseline_copy, *rows, document).has_value();
        },
        ok));
    loads.push_back(milliseconds_of(
        [&] { return workspace.call("load_bookings", json::object()).has_value(); }, ok));
    load_baselines.push_back(
        milliseconds_of([&] { return read_baseline(baseline_database, *rows).has_value(); }, ok));
  }
  // Every due round must have made its backup, not failed it quietly.
  if (Result<BackupHistory> history = read_backup_history(workspace.folder());
      !history || history->last_error) {
    std::fprintf(stderr, "backup: %s\n",
                 history ? history->last_error->c_str() : history.error().text().c_str());
    return false;
  }
  figures.save = median(saves);
  figures.save_with_backup = median(saves_with_backup);
  figures.save_baseline = median(save_baselines);
  figures.load = median(loads);
  figures.load_baseline = median(load_baselines);
  figures.save_ratio = median_ratio(saves, save_baselines);
  figures.backup_ratio = median_ratio(saves_with_backup, saves);
  figures.load_ratio = median_ratio(loads, load_baselines);
  return ok;
}

struct CopiesFigures {
  double save;           // nothing due
  double save_reads;     // copies read by such a save
  double due;            // a backup due, the folder's copies checked before
  double due_reads;
  double first_due;      // the run's first due backup, which checks every copy
  double first_due_reads;
  double start_due;      // a backup due just after a program start
  double start_due_reads;
  double copy_write;     // the copy's text written and flushed on its own
  double ratio;          // the due save less the copy's writing, to the save
};

// The copies a full folder of `copies` holds besides the newest one: copies
// of it under older names, dated as an earlier run of the program left them
// (a day old, so that their checks are remembered).
bool place_older_copies(const fs::path& backups, std::size_t copies) {
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(backups)) made.push_back(entry.path());
  if (made.size() != 1) return false;
  std::ifstream in(made.front(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  for (std::size_t n = 1; n < copies; ++n) {
    char name[96];
    std::snprintf(name, sizeof name, "orvane-auto-%lld-00000000-0000-4000-8000-%012zu.json",
                  static_cast<long long>(now - static_cast<std::int64_t>(n) * 3600), n);
    std::ofstream(backups / name, std::ios::binary) << text;
    fs::last_write_time(backups / name, fs::file_time_type::clock::now() - std::chrono::hours(24));
  }
  return true;
}

// Each round saves with nothing due, with a backup due, and with a backup
// due after the program's memory of its checks is forgotten as at a start
// (backup_checks_file.h), in a folder of `copies` copies kept, counting the
// copies read (backup_copies.h); the first due save is shown apart. Beside
// them, the copy's text written through the core's atomic writer.
bool measure_copies(std::size_t appointments, std::size_t copies, int rounds,
                    CopiesFigures& figures) {
  // Dated from today just before its first save, which takes its bookings
  // as new: a document made before midnight would be refused after it.
  json document =
      bench_document(appointments, true, local_now(std::chrono::system_clock::now()).today);
  ScratchFolder scratch;
  SignedInWorkspace workspace(scratch.path() / "data");
  const fs::path backups = scratch.path() / "data" / kDefaultBackupsFolderName / "owner";
  // The first save makes the first copy.
  if (const Result<JsonAnswer> first = workspace.call("save_bookings", {{"data", document}});
      !first) {
    std::fprintf(stderr, "first save: %s\n", first.error().text().c_str());
    return false;
  }
  if (!place_older_copies(backups, copies)) return false;
  make_backups_due(workspace.folder(), false, copies);
  std::string copy_text;
  for (const auto& entry : fs::directory_iterator(backups)) {
    std::ifstream in(entry.path(), std::ios::binary);
    copy_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    break;
  }

  std::vector<double> saves, save_reads, dues, due_reads, start_dues, start_due_reads, copy_writes;
  bool ok = true;
  // A save with a backup due: answers its time, and sets `read` to the
  // copies it read.
  const auto due_save = [&](json args, double& read) {
    make_backups_due(workspace.folder(), true, copies);
    const std::uint64_t before = backup_copy_reads();
    const double due = milliseconds_of(
        [&] { return workspace.call("save_bookings", std::move(args)).has_value(); }, ok);
    read = static_cast<double>(backup_copy_reads() - before);
    make_backups_due(workspace.folder(), false, copies);
    return due;
  };
  for (int round = 0; round <= rounds; ++round) {
    document["appointments"][static_cast<std::size_t>(round)]["notes"] =
        "Changed in round " + std::to_string(round);
    json args = {{"data", document}};
    const std::uint64_t reads = backup_copy_reads();
    saves.push_back(milliseconds_of(
        [&] { return workspace.call("save_bookings", std::move(args)).has_value(); }, ok));
    save_reads.push_back(static_cast<double>(backup_copy_reads() - reads));
    double read = 0;
    const double due = due_save({{"data", document}}, read);
    if (round == 0) {
      figures.first_due = due;
      figures.first_due_reads = read;
    } else {
      dues.push_back(due);
      due_reads.push_back(read);
    }
    forget_checks_of_this_run();
    start_dues.push_back(due_save({{"data", document}}, read));
    start_due_reads.push_back(read);
    const fs::path written = scratch.path() / "copy.json";
    copy_writes.push_back(milliseconds_of(
        [&] { return write_text_atomic(written, copy_text).has_value(); }, ok));
    fs::remove(written);
  }
  if (Result<BackupHistory> history = read_backup_history(workspace.folder());
      !history || history->last_error) {
    std::fprintf(stderr, "backup: %s\n",
                 history ? history->last_error->c_str() : history.error().text().c_str());
    return false;
  }
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(backups)) ++left;
  if (left != copies) {
    std::fprintf(stderr, "backup: %zu copies left, %zu kept\n", left, copies);
    return false;
  }
  figures.save = median(saves);
  figures.save_reads = median(save_reads);
  figures.due = median(dues);
  figures.due_reads = median(due_reads);
  figures.start_due = median(start_dues);
  figures.start_due_reads = median(start_due_reads);
  figures.copy_write = median(copy_writes);
  // Round 0's due save is the first of the run, shown apart.
  std::vector<double> due_less_copy, later_saves;
  for (std::size_t round = 1; round < saves.size(); ++round) {
    due_less_copy.push_back(dues[round - 1] - copy_writes[round]);
    later_saves.push_back(saves[round]);
  }
  figures.ratio = median_ratio(due_less_copy, later_saves);
  return ok;
}

int rounds_from(const char* text) {
  if (text == nullptr) return 7;
  const int rounds = std::atoi(text);
  return rounds >= 1 && rounds <= 50 ? rounds : 0;
}

int write_document(std::size_t appointments, bool near_limit, const std::string& today,
                   const fs::path& file) {
  if (appointments == 0 || !parse_calendar_date(today)) {
    std::fprintf(stderr, "document: need a number of appointments and a date YYYY-MM-DD\n");
    return 2;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bench_document(appointments, near_limit, today).dump();
  out.close();
  if (!out) {
    std::fprintf(stderr, "document: could not write %s\n", file.c_str());
    return 1;
  }
  return 0;
}

Result<json> read_document(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("could not read " + file.string());
  json document = json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                              nullptr, false);
  if (!document.is_object()) return fail(file.string() + " holds no JSON object");
  return document;
}

// The core's save of the document in `file` on its own: the figure the pages
// benchmark subtracts from the page's persist round trip.
int time_save(const fs::path& file, int rounds) {
  Result<json> document = read_document(file);
  if (!document) {
    std::fprintf(stderr, "save: %s\n", document.error().text().c_str());
    return 1;
  }
  json& appointments = (*document)["appointments"];
  if (!appointments.is_array() || appointments.size() < static_cast<std::size_t>(rounds)) {
    std::fprintf(stderr, "save: the document needs at least %d appointments\n", rounds);
    return 1;
  }
  ScratchFolder scratch;
  SignedInWorkspace workspace(scratch.path() / "data");
  if (Result<JsonAnswer> first = workspace.call("save_bookings", {{"data", *document}}); !first) {
    std::fprintf(stderr, "save: %s\n", first.error().text().c_str());
    return 1;
  }
  std::vector<double> saves;
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    appointments[static_cast<std::size_t>(round)]["notes"] = "Changed in round " + std::to_string(round);
    json args = {{"data", *document}};
    saves.push_back(milliseconds_of(
        [&] { return workspace.call("save_bookings", std::move(args)).has_value(); }, ok));
  }
  if (!ok) {
    std::fprintf(stderr, "save: a save was refused\n");
    return 1;
  }
  std::printf("{\"bytes\":%zu,\"save_ms\":%.2f}\n", compact_json_size(*document).value_or(0),
              median(saves));
  return 0;
}

int compare_with_baseline(int rounds) {
  constexpr double kGoal = 3.0;
  constexpr double kBackupGoal = 1.5;
  constexpr std::size_t kBackupGoalSize = 19000;
  std::vector<std::pair<std::size_t, Figures>> backup_figures;
  std::printf("%-12s %12s | %9s %9s %6s | %9s %9s %6s\n", "appointments", "bytes", "save ms",
              "baseline", "ratio", "load ms", "baseline", "ratio");
  bool met = true;
  for (const auto& [appointments, near_limit] : {std::pair{std::size_t{1000}, false},
                                                 {std::size_t{5000}, false},
                                                 {std::size_t{19000}, true}}) {
    Figures f{};
    if (!measure(appointments, near_limit, rounds, f)) {
      std::fprintf(stderr, "the run with %zu appointments failed\n", appointments);
      return 1;
    }
    backup_figures.emplace_back(appointments, f);
    const double save_ratio = f.save_ratio;
    const double load_ratio = f.load_ratio;
    met = met && save_ratio <= kGoal && load_ratio <= kGoal;
    std::printf("%-12zu %12zu | %9.1f %9.1f %5.2fx | %9.1f %9.1f %5.2fx\n", appointments, f.bytes,
                f.save, f.save_baseline, save_ratio, f.load, f.load_baseline, load_ratio);
  }
  std::printf("goal: save and load at most %.0fx their baseline at every size: %s\n", kGoal,
              met ? "met" : "not met");
  std::printf("\n%-12s %9s %16s %6s\n", "appointments", "save ms", "backup due, ms", "ratio");
  // The goal holds for the largest document; on small ones the backup's
  // second flushed file weighs more and is shown for reference.
  bool backup_met = true;
  for (const auto& [appointments, f] : backup_figures) {
    const double ratio = f.backup_ratio;
    if (appointments == kBackupGoalSize) backup_met = ratio <= kBackupGoal;
    std::printf("%-12zu %9.1f %16.1f %5.2fx\n", appointments, f.save, f.save_with_backup, ratio);
  }
  std::printf("goal: a save with a backup due at most %.1fx the save at %zu appointments: %s\n",
              kBackupGoal, kBackupGoalSize, backup_met ? "met" : "not met");

  std::printf("\n%zu appointments, a full backup folder (copies read in brackets):\n",
              kBackupGoalSize);
  std::printf("%-7s %15s %16s %9s %7s %21s %21s\n", "copies", "nothing due, ms",
              "backup due, ms", "copy, ms", "ratio", "due after a start", "first due of the run");
  bool copies_met = true;
  for (const std::size_t copies : {std::size_t{30}, std::size_t{100}}) {
    CopiesFigures f{};
    if (!measure_copies(kBackupGoalSize, copies, rounds, f)) {
      std::fprintf(stderr, "the run with %zu copies failed\n", copies);
      return 1;
    }
    // The goal: the due save within 1.5x the save with nothing due, plus the
    // writing of the copy itself.
    const double ratio = f.ratio;
    copies_met = copies_met && ratio <= kBackupGoal && f.save_reads == 0;
    std::printf("%-7zu %9.1f (%3.0f) %10.1f (%3.0f) %9.1f %6.2fx %12.1f ms (%3.0f)"
                " %12.1f ms (%3.0f)\n",
                copies, f.save, f.save_reads, f.due, f.due_reads, f.copy_write, ratio, f.start_due,
                f.start_due_reads, f.first_due, f.first_due_reads);
  }
  std::printf(
      "goal: a save with a backup due at most %.1fx the save with nothing due plus the copy's "
      "writing, and no copy read with nothing due: %s\n",
      kBackupGoal, copies_met ? "met" : "not met");
  return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  using namespace orvane::bench;
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "document" && argc == 6) {
    return write_document(std::strtoul(argv[2], nullptr, 10), std::string(argv[3]) == "1", argv[4],
                          argv[5]);
  }
  if (mode == "save" && (argc == 3 || argc == 4)) {
    const int rounds = rounds_from(argc == 4 ? argv[3] : nullptr);
    if (rounds != 0) return time_save(argv[2], rounds);
  } else if (argc <= 2 && mode != "document" && mode != "save") {
    const int rounds = rounds_from(argc == 2 ? argv[1] : nullptr);
    if (rounds != 0) return compare_with_baseline(rounds);
  }
  std::fprintf(stderr,
               "usage: orvane-bookings-bench [rounds, 1 to 50]\n"
               "       orvane-bookings-bench document <appointments> <near-limit 0|1> <today> <file>\n"
               "       orvane-bookings-bench save <file> [rounds, 1 to 50]\n");
  return 2;
}
