// The parts of the start-up benchmark that turn /proc and the programs'
// report lines into figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process_tree.h"
#include "startup_report.h"
#include "summary.h"

namespace orvane::bench {
namespace {

// One line of /proc/<pid>/stat text and the parent that parent_in_stat must find in it; nullopt
// where the text must be refused.
struct StatCase {
  std::string text;
  std::optional<pid_t> parent;
};

// A name may hold spaces and parentheses, as "odd) name (x)" does, so the parent is read after the
// last ')': " S 7 42 42" gives 7. The last five cases are refused: no text, no parenthesis, no
// parent field, a parent that is not a number, and a parent with nothing after it.
TEST(ProcessTreeTest, ParentComesFromAfterTheLastParenthesisOfTheName) {
  const std::vector<StatCase> cases = {
      {"1234 (bash) S 1 1234 1234 0 -1 4194560", 1},
      {"77 (Web Content) R 76 77 0", 76},
      {"42 (odd) name (x)) S 7 42 42", 7},
      {"5 (a) Z 0 0", 0},
      {"", std::nullopt},
      {"5 bash S 1 2", std::nullopt},
      {"5 (bash) S", std::nullopt},
      {"5 (bash) S x 2", std::nullopt},
      {"5 (bash) S 12", std::nullopt},
  };
  for (const StatCase& c : cases) EXPECT_EQ(parent_in_stat(c.text), c.parent) << c.text;
}

TEST(ProcessTreeTest, PssIsReadFromItsOwnLineOnly) {
  // A rollup's shape: a header line, then Rss before Pss and two fields whose names begin with
  // Pss; only 41234 from the "Pss:" line may come back.
  const std::string rollup =
      "55d0c0a00000-7ffd5b9ff000 ---p 00000000 00:00 0                          [rollup]\n"
      "Rss:               53248 kB\n"
      "Pss:               41234 kB\n"
      "Pss_Dirty:          9000 kB\n"
      "Pss_Anon:           8000 kB\n";
  EXPECT_EQ(pss_kib_in_rollup(rollup), 41234u);
  // Pss_Anon does not count as the Pss line, so with no such line there is no figure.
  EXPECT_EQ(pss_kib_in_rollup("Pss_Anon:  8000 kB\nRss: 10 kB\n"), std::nullopt);
  // A Pss line at the very start of the text, with no newline before it, still counts.
  EXPECT_EQ(pss_kib_in_rollup("Pss: 12 kB\n"), 12u);
  EXPECT_EQ(pss_kib_in_rollup("Pss: lots kB\n"), std::nullopt);
  EXPECT_EQ(pss_kib_in_rollup(""), std::nullopt);
}

TEST(ProcessTreeTest, DescendantsReachGrandchildrenAndNothingElse) {
  // Pairs are (pid, parent): 10 has children 11 and 12, and 11 has 13, while 1, 20 and 21 lie
  // outside 10's subtree.
  const std::vector<std::pair<pid_t, pid_t>> parents = {{1, 0},   {10, 1}, {11, 10}, {12, 10},
                                                        {13, 11}, {20, 1}, {21, 20}};
  std::vector<pid_t> found = descendants_in(10, parents);
  std::ranges::sort(found);
  EXPECT_EQ(found, (std::vector<pid_t>{11, 12, 13}));
  EXPECT_TRUE(descendants_in(13, parents).empty());
}

TEST(ProcessTreeTest, MalformedTablesDoNotLoop) {
  // A repeated entry and a process that names itself as its parent.
  const std::vector<std::pair<pid_t, pid_t>> parents = {{11, 10}, {11, 10}, {12, 12}, {12, 11}};
  // The duplicate 11 is taken once, and 12's self-parented entry meets 12 already found, so the
  // walk ends with 11 and 12.
  std::vector<pid_t> found = descendants_in(10, parents);
  std::ranges::sort(found);
  EXPECT_EQ(found, (std::vector<pid_t>{11, 12}));
}

// A child that sleeps until it is killed, as a helper process would.
class SleepingChild {
 public:
  // The child blocks in pause() and leaves by _exit, so it never returns into the test or runs the
  // parent's exit handlers.
  SleepingChild() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~SleepingChild() {
    // A failed fork leaves -1 here, and there is then nothing to kill or reap.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

TEST(ProcessTreeTest, TreeMemoryCountsThisProcessAndItsChildren) {
  Result<TreeMemory> alone = tree_memory(::getpid());
  ASSERT_TRUE(alone) << alone.error().text();
  EXPECT_GT(alone->pss_kib, 0u);

  SleepingChild child;
  ASSERT_GT(child.pid(), 0);
  const std::vector<pid_t> running = running_descendants(::getpid());
  EXPECT_NE(std::ranges::find(running, child.pid()), running.end());
  Result<TreeMemory> with_child = tree_memory(::getpid());
  ASSERT_TRUE(with_child) << with_child.error().text();
  // Exactly one more process holds only if the test process has no other children at this moment.
  EXPECT_EQ(with_child->processes, alone->processes + 1);
}

TEST(ProcessTreeTest, AProcessThatIsGoneIsAnError) {
  // The child is reaped before the call, so its /proc folder is gone and the root has no memory
  // figure.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  EXPECT_FALSE(tree_memory(gone));
}

TEST(StartupReportTest, ALineRoundTrips) {
  // first_call_ns is above 2^32, so a 32-bit field would not survive the round trip.
  const StartupReport report{.first_call_ns = 123'456'789'012,
                             .pss_kib = 204'800,
                             .processes = 4,
                             .command = "splash_ready",
                             .window = "splash"};
  const std::string line = report_line(report);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(parse_report_line(line), report);
}

TEST(StartupReportTest, OtherLinesAreNotReports) {
  // Each line lacks a report's shape: not JSON, not an object, a missing first_call_ns, a negative
  // or top-of-range first_call_ns, or a field of the wrong type.
  const std::vector<std::string> lines = {
      "",
      "(WebKitWebProcess:12): Gtk-WARNING **: something",
      "[1, 2]",
      R"({"pss_kib":1,"processes":1,"command":"a","window":"b"})",
      R"({"first_call_ns":-5,"pss_kib":1,"processes":1,"command":"a","window":"b"})",
      R"({"first_call_ns":18446744073709551615,"pss_kib":1,"processes":1,"command":"a","window":"b"})",
      R"({"first_call_ns":5,"pss_kib":"1","processes":1,"command":"a","window":"b"})",
      R"({"first_call_ns":5,"pss_kib":1,"processes":1,"command":7,"window":"b"})",
  };
  for (const std::string& line : lines) EXPECT_FALSE(parse_report_line(line)) << line;
}

TEST(SummaryTest, MedianOfOddAndEvenCounts) {
  EXPECT_EQ(median({}), 0);
  EXPECT_EQ(median({7}), 7);
  EXPECT_EQ(median({9, 1, 5}), 5);
  // An even count averages the two middle values: 10, 20, 30, 40 gives (20 + 30) / 2 = 25.
  EXPECT_EQ(median({40, 10, 30, 20}), 25);
  EXPECT_EQ(median({3, 3, 1, 100, 2}), 3);
}

// Figures that differ only in time and memory, so the tests below vary just those.
StartFigures start(double ms, double mib) {
  return StartFigures{.to_first_call_ms = ms,
                      .pss_mib = mib,
                      .processes = 3,
                      .command = "splash_ready",
                      .window = "splash"};
}

TEST(SummaryTest, RatiosCompareMediansNotAverages) {
  // One slow outlier must not move the program's figure.
  const std::vector<StartFigures> program = {start(100, 200), start(110, 210), start(900, 205)};
  const std::vector<StartFigures> baseline = {start(80, 100), start(100, 150), start(90, 160)};
  const Ratios ratios = ratios_of(program, baseline);
  EXPECT_DOUBLE_EQ(ratios.time, 110.0 / 90.0);
  EXPECT_DOUBLE_EQ(ratios.memory, 205.0 / 150.0);
}

TEST(SummaryTest, TheTextGivesTheVerdictOfEachRatio) {
  const std::vector<StartFigures> program = {start(120, 300)};
  const std::vector<StartFigures> baseline = {start(100, 100)};
  // Time 120 / 100 = 1.20 is within 1.3 and memory 300 / 100 = 3.00 is not; the checks match the
  // exact padded text, so any change to its layout fails here.
  const std::string text = summary_text(program, baseline);
  EXPECT_NE(text.find("time to first call     1.20x  (goal: at most 1.3x: met)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("memory at first call   3.00x  (goal: at most 1.3x: NOT met)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("splash_ready from \"splash\""), std::string::npos) << text;
}

}  // namespace
}  // namespace orvane::bench
