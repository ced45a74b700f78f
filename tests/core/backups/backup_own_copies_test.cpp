// Which files the due rule, the status and rotation count: only those that
// read whole as this workspace's backups, and for the due rule and the status
// only copies dated at or before the clock. A stray file named like a backup
// (garbage, another workspace's copy, a damaged copy) or a copy made while
// the clock ran ahead must neither stop the automatic backups nor cost the
// owner a real copy.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "backups/backup_files.h"
#include "backups/backup_runs.h"
#include "core/backups/backup_fixture.h"

namespace orvane {
namespace {

using testing_support::backup_text;
using testing_support::BackupRuns;
using testing_support::kDay;
using testing_support::kNow;
using testing_support::read_file;
using testing_support::valid_document;

constexpr std::int64_t kYear = 365 * kDay;
// 2031-06-01 00:00:00 UTC: when a copy was made before the clock went back a year.
constexpr std::int64_t kAheadClock = 1'938'038'400;
// A name time in 2096, as a stray file may carry.
constexpr std::int64_t kFarAhead = 4'000'000'000;

struct Stray {
  const char* label;
  std::string text;
};

void PrintTo(const Stray& stray, std::ostream* out) { *out << stray.label; }

// Files named like backups that are not this workspace's.
std::vector<Stray> strays() {
  const std::string own = backup_text(kNow, valid_document());
  return {
      {"garbage", "garbage"},
      {"empty", ""},
      {"another workspace's copy", backup_text(kNow, valid_document(), "grace")},
      {"another kind", backup_text(kNow, valid_document(), "ada", "other")},
      {"a copy cut short", own.substr(0, own.size() / 2)},
      {"not an object", "[]"},
      {"text after the copy", own + " {}"},
      {"a byte order mark", "\xEF\xBB\xBF" + own},
  };
}

class OwnCopies : public BackupRuns {
 protected:
  // An own copy made at `created_at`.
  std::string place_own(std::int64_t created_at, int serial) {
    return place(created_at, backup_text(created_at, valid_document()), serial);
  }
  // Every stray, each `spacing` seconds before the last, from `newest` on;
  // answers their names and texts.
  std::set<std::pair<std::string, std::string>> place_strays(std::int64_t newest,
                                                             std::int64_t spacing) {
    std::set<std::pair<std::string, std::string>> placed;
    int serial = 1000;
    for (const Stray& stray : strays()) {
      placed.emplace(place(newest, stray.text, serial++), stray.text);
      newest -= spacing;
    }
    return placed;
  }
  void expect_untouched(const std::set<std::pair<std::string, std::string>>& placed) const {
    for (const auto& [name, text] : placed) EXPECT_EQ(read_file(backups() / name), text) << name;
  }
};

TEST_F(OwnCopies, AClockSetBackAYearBacksUpAtOnceAndThenEveryInterval) {
  ASSERT_TRUE(create_backup(data(), business(), true, kAheadClock));
  const std::int64_t back = kAheadClock - kYear;

  // Three saves over six days: each finds the last copy made at or before
  // the clock at least a day old.
  for (const std::int64_t now : {back, back + 2 * kDay, back + 6 * kDay}) {
    SCOPED_TRACE(now - back);
    const Result<BackupStatus> status = create_backup(data(), business(), false, now);
    ASSERT_TRUE(status) << status.error().text();
    EXPECT_EQ(made_at(now), 1);
    EXPECT_EQ(status->last_backup, now);
    EXPECT_EQ(status->next_backup, now + kDay);
    EXPECT_EQ(status->last_error, std::nullopt);
  }

  // The copy from ahead does not make every save due, and it stays.
  const std::int64_t soon = back + 6 * kDay + 3600;
  const Result<BackupStatus> status = create_backup(data(), business(), false, soon);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(made_at(soon), 0);
  EXPECT_EQ(status->next_backup, back + 7 * kDay);
  EXPECT_EQ(made_at(kAheadClock), 1);
}

TEST_F(OwnCopies, StrayFilesNamedFarAheadNeitherStopBackupsNorCostRealCopies) {
  configure(testing_support::keeping(7));
  std::vector<std::string> real;  // newest first
  for (int day = 1; day <= 7; ++day) real.push_back(place_own(kNow - day * kDay, day));
  std::set<std::string> garbage;
  for (int serial = 100; serial < 106; ++serial) garbage.insert(place(kFarAhead, "garbage", serial));

  // The newest real copy is a day old: a save makes one.
  const Result<BackupStatus> saved = create_backup(data(), business(), false, kNow);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(made_at(kNow), 1);
  EXPECT_EQ(saved->last_backup, kNow);
  EXPECT_EQ(saved->next_backup, kNow + kDay);

  // Each run keeps its copy and the six newest real ones; the strays stay.
  ASSERT_TRUE(create_backup(data(), business(), true, kNow + 60));
  EXPECT_EQ(made_at(kNow), 1);
  EXPECT_EQ(made_at(kNow + 60), 1);
  std::set<std::string> older = names_in(backups());
  std::erase_if(older, [](const std::string& name) {
    return backup_time_of_name(name) == kNow || backup_time_of_name(name) == kNow + 60;
  });
  std::set<std::string> expected(real.begin(), real.begin() + 5);
  expected.insert(garbage.begin(), garbage.end());
  EXPECT_EQ(older, expected);
  for (const std::string& name : garbage) EXPECT_EQ(read_file(backups() / name), "garbage");
}

// Every copy is ahead of a clock before 1970, so one is due; the run says
// why it cannot make it, rather than putting it off unseen.
TEST_F(OwnCopies, AClockBefore1970IsReportedAndLeavesTheCopiesAlone) {
  const std::string copy = place_own(kNow, 1);
  const Result<BackupStatus> status = create_backup(data(), business(), false, -1);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text(), kClockBefore1970Text);
  EXPECT_EQ(history().last_error, kClockBefore1970Text);
  EXPECT_EQ(names_in(backups()), std::set<std::string>{copy});
}

class StrayCopy : public OwnCopies, public testing::WithParamInterface<Stray> {};

TEST_P(StrayCopy, NewerThanTheLastRealCopyDoesNotPutTheBackupOff) {
  place_own(kNow - 2 * kDay, 1);
  const std::string stray = place(kNow - 3600, GetParam().text, 2);

  const Result<BackupStatus> status = create_backup(data(), business(), false, kNow);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(made_at(kNow), 1);
  EXPECT_EQ(status->last_backup, kNow);
  EXPECT_EQ(read_file(backups() / stray), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Strays, StrayCopy, testing::ValuesIn(strays()));

TEST_F(OwnCopies, RotationKeepsTheNewestRealCopiesWhateverStrayFilesLieBetweenThem) {
  configure(testing_support::keeping(7));
  std::vector<std::string> real;
  for (int day = 1; day <= 9; ++day) real.push_back(place_own(kNow - day * kDay, day));
  // One stray an hour before each of the newest real copies.
  const auto placed = place_strays(kNow - kDay - 3600, kDay);

  const Result<BackupStatus> status = create_backup(data(), business(), true, kNow);
  ASSERT_TRUE(status) << status.error().text();

  std::set<std::string> expected(real.begin(), real.begin() + 6);
  for (const auto& [name, text] : placed) expected.insert(name);
  expected.insert(status->files.front().id);
  EXPECT_EQ(names_in(backups()), expected);
  EXPECT_EQ(made_at(kNow), 1);
  expect_untouched(placed);
}

struct StatusCase {
  const char* label;
  std::vector<std::pair<std::int64_t, std::string>> files;  // name time, text
  std::optional<std::int64_t> last_backup;
  std::int64_t latest_next_backup;  // the next backup falls at or before this
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.label; }

class StatusOfStrays : public OwnCopies, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusOfStrays, CountsTheNewestRealCopyAtOrBeforeTheClock) {
  int serial = 0;
  for (const auto& [created_at, text] : GetParam().files) place(created_at, text, ++serial);

  const Result<BackupStatus> status = backup_status_of(data(), business(), kNow);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->last_backup, GetParam().last_backup);
  ASSERT_TRUE(status->next_backup);
  EXPECT_LE(*status->next_backup, GetParam().latest_next_backup);
  EXPECT_LE(*status->next_backup, kNow + kDay);
  // Every file named like a backup is still listed.
  EXPECT_EQ(status->files.size(), GetParam().files.size());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StatusOfStrays,
    testing::Values(
        StatusCase{"a copy from a clock a year ahead",
                   {{kNow + kYear, backup_text(kNow + kYear, valid_document())}},
                   std::nullopt,
                   kNow},
        StatusCase{"garbage named far ahead beside a copy an hour old",
                   {{kFarAhead, "garbage"},
                    {kNow - 3600, backup_text(kNow - 3600, valid_document())}},
                   kNow - 3600,
                   kNow - 3600 + kDay},
        StatusCase{"another workspace's copy newer than ours",
                   {{kNow - 3600, backup_text(kNow - 3600, valid_document(), "grace")},
                    {kNow - 7200, backup_text(kNow - 7200, valid_document())}},
                   kNow - 7200,
                   kNow - 7200 + kDay},
        StatusCase{"only garbage", {{kNow - 60, "garbage"}}, std::nullopt, kNow}));

// The status the pages ask for when no run is under way counts the same
// copies.
TEST_F(OwnCopies, TheStatusWithoutARunSkipsStrayFiles) {
  place_own(kNow - 3600, 1);
  place_strays(kFarAhead, 1);
  const Result<BackupStatus> status = backup_status_of(data(), business(), kNow);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->last_backup, kNow - 3600);
  EXPECT_EQ(status->next_backup, kNow - 3600 + kDay);
}

}  // namespace
}  // namespace orvane
