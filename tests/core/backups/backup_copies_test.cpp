// What the check of a backup folder reads: a run reads a copy only when the
// program has not written or read it as it now is, so the check on every
// save, and the rotation of a full folder, read no copy the program knows;
// a copy changed on disk, a file put in a copy's place, and a file that may
// still change are read again. Reads are counted, never timed.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
      EXPECT_TRUE(status) << status.error();
    });
  }
  std::string only_copy_made_at(std::int64_t now) const {
    const std::string prefix = "orvane-auto-" + std::to_string(now) + "-";
    for (const std::string& name : names_in(backups())) {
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

struct Replacement {
  const char* label;
  bool in_place;  // else removed and written anew
};

void PrintTo(const Replacement& replacement, std::ostream* out) { *out << replacement.label; }

class ChangedCopy : public CopyReads, public testing::WithParamInterface<Replacement> {};

// The newest copy, which the program made, becomes another workspace's copy
// of the same size: it no longer counts, so the next backup is due.
TEST_P(ChangedCopy, IsCheckedAgainAndNoLongerCounts) {
  ASSERT_EQ(run_reads(kNow - kDay / 2, true), 0u);
  const fs::path copy = backups() / only_copy_made_at(kNow - kDay / 2);
  std::string text = read_file(copy);
  const std::string own_key = R"("workspaceKey":"ada")";
  const std::size_t at = text.rfind(own_key);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, own_key.size(), R"("workspaceKey":"bob")");
  replace_keeping_modified_time(copy, text, GetParam().in_place);

  EXPECT_GE(run_reads(kNow), 1u);
  EXPECT_EQ(made_at(kNow), 1);
  EXPECT_TRUE(fs::exists(copy));
}

INSTANTIATE_TEST_SUITE_P(Copies, ChangedCopy,
                         testing::Values(Replacement{"written over in place", true},
                                         Replacement{"removed and written anew", false}),
                         [](const testing::TestParamInfo<Replacement>& each) {
                           return each.param.in_place ? "InPlace" : "Anew";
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
