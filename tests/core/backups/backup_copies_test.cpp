// What the check of a backup folder reads: a run reads a copy only when the
// program has not written or read it as it now is, in this run or (through
// the kept checks) an earlier one, so the check on every save, and the
// rotation of a full folder, read no copy the program knows; a copy changed
// on disk, a file put in a copy's place, and a file that may still change
// are read again. Reads are counted, never timed.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backups/backup_checks_file.h"
#include "backups/backup_copies.h"
#include "backups/backup_runs.h"
#include "core/backups/backup_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::backup_text;
using testing_support::BackupRuns;
using testing_support::kDay;
using testing_support::kNow;
using testing_support::keeping;
using testing_support::read_file;
using testing_support::valid_document;

// Dates `file` a day back, as a copy left by an earlier run of the program
// is: its check may then be remembered.
void age(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
}

std::int64_t changed_ns(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  return static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

// Writes `text` to `file`, over the old file in place (the same inode) or
// as a new file, and puts the modification time back as it was: only the
// change time (the file system's clock having moved on, which the writes
// wait for) and perhaps the inode tell that it changed.
void replace_keeping_modified_time(const fs::path& file, const std::string& text,
                                   bool in_place) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::int64_t changed_before = changed_ns(file);
  do {
    if (!in_place) fs::remove(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  } while (changed_ns(file) == changed_before);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class CopyReads : public BackupRuns {
 protected:
  // The copies read by `step`.
  template <typename Step>
  std::uint64_t reads_of(Step step) {
    const std::uint64_t before = backup_copy_reads();
    step();
    return backup_copy_reads() - before;
  }
  // The copies a run at `now` reads.
  std::uint64_t run_reads(std::int64_t now, bool force = false) {
    return reads_of([&] {
      const Result<BackupStatus> status = create_backup(data(), business(), force, now);
      EXPECT_TRUE(status) << status.error().text();
    });
  }
  // The program stops and starts again: it remembers only what it kept.
  void restart() { forget_checks_of_this_run(); }
  fs::path kept_checks() const { return business() / kBackupChecksFileName; }
  // A full folder of 30 copies, each checked or written by this run: 29
  // that an earlier run left, and the one a due backup at kNow made.
  void fill_checked_folder() {
    configure(keeping(30));
    for (int day = 31; day >= 2; --day) {
      const std::int64_t made = kNow - day * kDay;
      age(backups() / place(made, backup_text(made, valid_document()), day));
    }
    ASSERT_EQ(run_reads(kNow), 30u);
    ASSERT_EQ(names_in(backups()).size(), 30u);
  }
  std::string only_copy_made_at(std::int64_t now, const fs::path& folder = {}) const {
    const std::string prefix = "orvane-auto-" + std::to_string(now) + "-";
    for (const std::string& name : names_in(folder.empty() ? backups() : folder)) {
      if (name.starts_with(prefix)) return name;
    }
    ADD_FAILURE() << "no copy made at " << now;
    return {};
  }
};

TEST_F(CopyReads, ACheckWithNothingDueReadsNoCopyTheProgramMade) {
  ASSERT_EQ(run_reads(kNow - kDay / 2, true), 0u);
  EXPECT_EQ(run_reads(kNow), 0u);
  EXPECT_EQ(made_at(kNow), 0);
  EXPECT_EQ(reads_of([&] { ASSERT_TRUE(backup_status_of(data(), business(), kNow)); }), 0u);
  configure(testing_support::disabled());
  EXPECT_EQ(run_reads(kNow), 0u);
}

TEST_F(CopyReads, ADueBackupInAFullFolderReadsNoCopyTheProgramMade) {
  configure(keeping(30));
  for (int day = 30; day > 0; --day) run_reads(kNow - day * kDay, true);
  ASSERT_EQ(names_in(backups()).size(), 30u);

  EXPECT_EQ(run_reads(kNow), 0u);
  EXPECT_EQ(made_at(kNow), 1);
  EXPECT_EQ(names_in(backups()).size(), 30u);
  EXPECT_EQ(made_at(kNow - 30 * kDay), 0);
}

// Copies an earlier run of the program left are each read once, by the
// first run that looks at them; the runs after it read none.
TEST_F(CopyReads, CopiesLeftBeforeAreReadOnceInTheProgramsRun) {
  configure(keeping(30));
  for (int day = 30; day > 0; --day) {
    age(backups() / place(kNow - day * kDay, backup_text(kNow - day * kDay, valid_document()), day));
  }

  EXPECT_EQ(run_reads(kNow - kDay / 2), 1u);  // the newest, which is not due
  EXPECT_EQ(run_reads(kNow), 29u);  // rotation: the 29 others
  EXPECT_EQ(names_in(backups()).size(), 30u);
  EXPECT_EQ(run_reads(kNow + kDay), 0u);
  EXPECT_EQ(names_in(backups()).size(), 30u);
  EXPECT_EQ(made_at(kNow + kDay), 1);
}

TEST_F(CopyReads, AFileThatMayStillChangeIsReadAtEveryCheck) {
  const fs::path copy = backups() / place(kNow - kDay / 2, backup_text(kNow, valid_document()));
  EXPECT_EQ(run_reads(kNow), 1u);
  EXPECT_EQ(run_reads(kNow), 1u);
  age(copy);
  EXPECT_EQ(run_reads(kNow), 1u);
  EXPECT_EQ(run_reads(kNow), 0u);
  EXPECT_EQ(made_at(kNow), 0);
}

TEST_F(CopyReads, ACheckAfterARestartReadsNoCopyAnEarlierRunChecked) {
  fill_checked_folder();
  restart();
  EXPECT_EQ(reads_of([&] { ASSERT_TRUE(backup_status_of(data(), business(), kNow)); }), 0u);
  EXPECT_EQ(run_reads(kNow + kDay / 2), 0u);
  EXPECT_EQ(made_at(kNow + kDay / 2), 0);
}

enum class ChangeBeforeStart { kNone, kForeignCopyAdded, kCopyRedated, kCopyRemoved };

struct DueAfterRestart {
  const char* label;
  ChangeBeforeStart change;
  std::uint64_t reads;
  std::size_t files_after;
};

void PrintTo(const DueAfterRestart& due, std::ostream* out) { *out << due.label; }

class DueBackupAfterRestart : public CopyReads,
                              public testing::WithParamInterface<DueAfterRestart> {};

// The first due backup after a start reads only the files that are new or
// changed since the last run checked them; rotation removes the oldest copy.
TEST_P(DueBackupAfterRestart, ReadsOnlyNewOrChangedFiles) {
  fill_checked_folder();
  restart();
  const std::string oldest = *names_in(backups()).begin();  // names sort by time
  switch (GetParam().change) {
    case ChangeBeforeStart::kNone:
      break;
    case ChangeBeforeStart::kForeignCopyAdded:
      age(backups() / place(kNow + kDay / 2, backup_text(kNow, valid_document(), "bob"), 99));
      break;
    case ChangeBeforeStart::kCopyRedated:
      fs::last_write_time(backups() / oldest,
                          fs::file_time_type::clock::now() - std::chrono::hours(48));
      break;
    case ChangeBeforeStart::kCopyRemoved:
      fs::remove(backups() / *std::next(names_in(backups()).begin()));
      break;
  }

  EXPECT_EQ(run_reads(kNow + kDay), GetParam().reads);
  EXPECT_EQ(made_at(kNow + kDay), 1);
  EXPECT_EQ(names_in(backups()).size(), GetParam().files_after);
  EXPECT_FALSE(history().last_error);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, DueBackupAfterRestart,
    testing::Values(DueAfterRestart{"NothingChanged", ChangeBeforeStart::kNone, 0, 30},
                    DueAfterRestart{"ForeignCopyAdded", ChangeBeforeStart::kForeignCopyAdded, 1,
                                    31},
                    DueAfterRestart{"CopyRedated", ChangeBeforeStart::kCopyRedated, 1, 30},
                    DueAfterRestart{"CopyRemoved", ChangeBeforeStart::kCopyRemoved, 0, 30}),
    [](const testing::TestParamInfo<DueAfterRestart>& each) { return each.param.label; });

// The kept checks name the files the folder holds now, no more.
TEST_F(CopyReads, KeptChecksNameTheFilesInTheFolder) {
  const auto kept_names = [&] {
    std::set<std::string> names;
    const nlohmann::json kept = nlohmann::json::parse(read_file(kept_checks()));
    for (const nlohmann::json& file : kept.at("files")) {
      names.insert(file.at("name").get<std::string>());
    }
    return names;
  };
  fill_checked_folder();
  EXPECT_EQ(kept_names(), names_in(backups()));
  age(backups() / place(kNow + kDay / 2, backup_text(kNow, valid_document(), "bob"), 99));
  run_reads(kNow + kDay);
  EXPECT_EQ(names_in(backups()).size(), 31u);
  EXPECT_EQ(kept_names(), names_in(backups()));
}

// The checks are kept beside the business's records: the owner's chosen
// folder holds the copies alone. While that folder is away (a drive not
// plugged in), what was kept of it stays.
TEST_F(CopyReads, ChecksOfTheChosenFolderAreKeptOutsideIt) {
  const fs::path chosen = root_.path() / "chosen";
  fs::create_directories(chosen);
  configure(testing_support::in_folder(chosen.string()));
  ASSERT_EQ(run_reads(kNow - kDay / 2, true), 0u);
  const fs::path copies = chosen / kChosenBackupsFolderName / "ada";
  EXPECT_EQ(names_in(copies), std::set<std::string>{only_copy_made_at(kNow - kDay / 2, copies)});
  EXPECT_EQ(names_in(chosen), std::set<std::string>{kChosenBackupsFolderName});
  EXPECT_TRUE(fs::is_regular_file(kept_checks()));
  restart();
  EXPECT_EQ(run_reads(kNow), 0u);

  const fs::path away = root_.path() / "away";
  fs::rename(chosen, away);
  restart();
  ASSERT_TRUE(backup_status_of(data(), business(), kNow));
  // Meanwhile another business's run checks a copy of its own.
  const fs::path bob = root_.path() / "bob";
  const fs::path elsewhere = bob / place(kNow, backup_text(kNow, valid_document(), "bob"), 0, bob);
  age(elsewhere);
  EXPECT_TRUE(is_whole_copy_of(elsewhere, "bob"));
  EXPECT_FALSE(create_backup(data(), business(), false, kNow));
  fs::rename(away, chosen);
  restart();
  EXPECT_EQ(run_reads(kNow), 0u);
  EXPECT_EQ(names_in(copies).size(), 1u);
}

// The kept text as damaged, or nothing for a folder in the file's place.
using Damage = std::optional<std::string> (*)(const std::string& kept);

std::string edited(const std::string& kept, void (*edit)(nlohmann::json&)) {
  nlohmann::json checks = nlohmann::json::parse(kept);
  edit(checks);
  return checks.dump();
}

struct DamagedChecks {
  const char* label;
  Damage damage;
  bool written_anew;  // whether the run can keep its checks again
};

void PrintTo(const DamagedChecks& damaged, std::ostream* out) { *out << damaged.label; }

const DamagedChecks kDamagedChecks[] = {
    {"CutShort", [](const std::string& kept) -> std::optional<std::string> {
       return kept.substr(0, kept.size() / 2);
     }, true},
    {"Empty", [](const std::string&) -> std::optional<std::string> { return ""; }, true},
    {"NotAnObject", [](const std::string&) -> std::optional<std::string> { return "[]"; }, true},
    {"AnotherKind", [](const std::string& kept) -> std::optional<std::string> {
       return edited(kept, [](nlohmann::json& checks) { checks["kind"] = kBackupKind; });
     }, true},
    {"ALaterVersion", [](const std::string& kept) -> std::optional<std::string> {
       return edited(kept, [](nlohmann::json& checks) { checks["version"] = 2; });
     }, true},
    {"AnInodeAsText", [](const std::string& kept) -> std::optional<std::string> {
       return edited(kept, [](nlohmann::json& checks) {
         checks["files"][0]["inode"] = checks["files"][0]["inode"].dump();
       });
     }, true},
    {"ANameWithAFolder", [](const std::string& kept) -> std::optional<std::string> {
       return edited(kept, [](nlohmann::json& checks) {
         checks["files"][0]["name"] = "../ada/" + checks["files"][0]["name"].get<std::string>();
       });
     }, true},
    {"LargerThanTheBound", [](const std::string& kept) -> std::optional<std::string> {
       return kept + std::string(kMaxChecksFileBytes, ' ');
     }, true},
    {"AFolderInItsPlace", [](const std::string&) -> std::optional<std::string> {
       return std::nullopt;
     }, false},
};

class DamagedKeptChecks : public CopyReads, public testing::WithParamInterface<DamagedChecks> {};

// Kept checks that cannot be trusted whole are ignored: every file is read
// again, and the backup is made and rotated as without them.
TEST_P(DamagedKeptChecks, AreIgnored) {
  fill_checked_folder();
  restart();
  const std::optional<std::string> damaged = GetParam().damage(read_file(kept_checks()));
  fs::remove(kept_checks());
  if (damaged) {
    std::ofstream(kept_checks(), std::ios::binary) << *damaged;
  } else {
    fs::create_directory(kept_checks());
  }

  EXPECT_GE(run_reads(kNow + kDay), 30u);
  EXPECT_EQ(made_at(kNow + kDay), 1);
  EXPECT_EQ(names_in(backups()).size(), 30u);
  EXPECT_FALSE(history().last_error);
  if (GetParam().written_anew) {
    restart();
    EXPECT_LE(run_reads(kNow + 2 * kDay), 1u);  // the copy made at kNow, if not yet settled
    EXPECT_EQ(made_at(kNow + 2 * kDay), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Checks, DamagedKeptChecks, testing::ValuesIn(kDamagedChecks),
                         [](const testing::TestParamInfo<DamagedChecks>& each) {
                           return each.param.label;
                         });

struct Replacement {
  const char* label;
  bool in_place;  // else removed and written anew
  bool restart;   // the program starts again before the next run
};

void PrintTo(const Replacement& replacement, std::ostream* out) { *out << replacement.label; }

class ChangedCopy : public CopyReads, public testing::WithParamInterface<Replacement> {};

// The newest copy, which the program made, becomes another workspace's copy
// of the same size: it no longer counts, so the next backup is due, also
// after a restart, when only the kept checks know the copy.
TEST_P(ChangedCopy, IsCheckedAgainAndNoLongerCounts) {
  ASSERT_EQ(run_reads(kNow - kDay / 2, true), 0u);
  const fs::path copy = backups() / only_copy_made_at(kNow - kDay / 2);
  std::string text = read_file(copy);
  const std::string own_key = R"("workspaceKey":"ada")";
  const std::size_t at = text.rfind(own_key);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, own_key.size(), R"("workspaceKey":"bob")");
  replace_keeping_modified_time(copy, text, GetParam().in_place);
  if (GetParam().restart) restart();

  EXPECT_GE(run_reads(kNow), 1u);
  EXPECT_EQ(made_at(kNow), 1);
  EXPECT_TRUE(fs::exists(copy));
}

INSTANTIATE_TEST_SUITE_P(Copies, ChangedCopy,
                         testing::Values(Replacement{"InPlace", true, false},
                                         Replacement{"Anew", false, false},
                                         Replacement{"InPlaceAfterRestart", true, true},
                                         Replacement{"AnewAfterRestart", false, true}),
                         [](const testing::TestParamInfo<Replacement>& each) {
                           return each.param.label;
                         });

// Saves run on a pool of threads: checks of one folder from many threads at
// once all answer as one check would.
TEST_F(CopyReads, ChecksFromManyThreadsAtOnceAgree) {
  std::vector<fs::path> copies;
  std::vector<fs::path> strays;
  for (int n = 0; n < 10; ++n) {
    copies.push_back(backups() / place(kNow - n, backup_text(kNow - n, valid_document()), n));
    strays.push_back(backups() / place(kNow - n, backup_text(kNow - n, valid_document(), "bob"),
                                       100 + n));
  }
  for (const auto& files : {copies, strays}) {
    for (const fs::path& file : files) age(file);
  }
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (const fs::path& copy : copies) wrong[t] += !is_whole_copy_of(copy, "ada");
        for (const fs::path& stray : strays) wrong[t] += is_whole_copy_of(stray, "ada");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
  EXPECT_EQ(reads_of([&] {
              for (const fs::path& copy : copies) EXPECT_TRUE(is_whole_copy_of(copy, "ada"));
            }),
            0u);
}

}  // namespace
}  // namespace orvane
