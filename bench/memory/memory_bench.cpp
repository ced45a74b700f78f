// The program's resident memory over a day at the desk: 200 saves of the
// 19,000-appointment document and 20 report exports of 43 MB, through the
// program's own runtime (a worker per logical processor, the blocking pool)
// and the real dispatcher, the way the GTK layer hands them over: each save's
// call text read on the calling thread as the layer reads a page message,
// then save_bookings on that thread; each report as one dense byte argument
// filled as its pieces arrive, then export_report on a worker, its save
// dialog on the blocking pool. Every tenth save is followed by an export.
//
// It prints the resident memory (VmRSS) after the first ten saves and their
// export, then after every fifty saves, and the ratio of the last to the
// first. Goal: at most 1.5. With "--as-before" the process keeps the
// allocator's defaults (the program before limit_retained_memory()).
//
//   orvane-memory-bench [--as-before]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "app/retained_memory.h"
#include "auth/owner_session.h"
#include "base/clock.h"
#include "bench_desktop.h"
#include "booking_corpus.h"
#include "storage/calendar_text.h"
#include "text/call_json.h"

namespace orvane::bench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kSaves = 200;
constexpr int kSavesPerExport = 10;
constexpr std::size_t kReportBytes = 43'000'000;
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr double kGoal = 1.5;

std::size_t resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
  }
  return 0;
}

class Desk {
 public:
  explicit Desk(const fs::path& root)
      : folder_(root / "data" / kBusinessesFolderName / "owner"),
        // Every report's save dialog answers with one file in the scratch folder.
        desktop_(root / "out" / "orvane-report.pdf") {
    fs::create_directories(folder_);
    fs::create_directories(root / "out");
    state_.workspace = std::make_unique<Workspace>(root / "data", "bench");
    Result<SessionGuard> session = lock_state(*state_.workspace);
    if (session) open_workspace(**session, folder_, "owner@example.com", false);
  }

  Result<JsonAnswer> call(std::string name, json args) {
    auto answer = std::make_shared<std::promise<Result<JsonAnswer>>>();
    std::future<Result<JsonAnswer>> answered = answer->get_future();
    dispatcher_.dispatch_or_reject(
        Invocation{std::move(name), std::move(args), "main",
                   [answer](Result<JsonAnswer> result) { answer->set_value(std::move(result)); }});
    return answered.get();
  }

  // A save as the layer takes it: the page's call text read, then the call.
  Result<JsonAnswer> save(const std::string& call_text) {
    Result<json> call = parse_call_json(call_text);
    if (!call) return fail(call.error());
    return this->call("save_bookings", std::move((*call)["args"]));
  }

  // A report as the layer takes it: its buffer filled piece by piece.
  Result<JsonAnswer> export_report(const std::vector<std::uint8_t>& report) {
    Result<ArrivingBytes> buffer = ArrivingBytes::make(report.size());
    if (!buffer) return fail(buffer.error());
    for (std::size_t at = 0; at < report.size(); at += kPieceBytes) {
      buffer->append(std::span(report).subspan(at, std::min(kPieceBytes, report.size() - at)));
    }
    json args = {{"filename", "orvane-month-report-2026-03.pdf"}};
    attach_dense_bytes(args, "bytes", std::move(*buffer).take());
    return call("export_report", std::move(args));
  }

 private:
  CommandTable table() {
    std::vector<CommandRow> rows = booking_commands(state_);
    for (CommandRow& row : export_commands(state_, runtime_)) rows.push_back(std::move(row));
    return CommandTable::of(std::move(rows)).value();
  }

  fs::path folder_;
  BenchDesktop desktop_;
  AppState state_{desktop_};
  Runtime runtime_;
  Dispatcher dispatcher_{table(), runtime_};
};

int run(bool as_before) {
  if (!as_before) limit_retained_memory();
  std::string pattern = (fs::temp_directory_path() / "orvane-memory-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;

  const std::string today = local_now(std::chrono::system_clock::now()).today;
  json document = bench_document(19'000, true, today);
  std::vector<std::uint8_t> report(kReportBytes);
  for (std::size_t at = 0; at < report.size(); ++at) report[at] = static_cast<std::uint8_t>(at * 131 % 251);
  const std::string header = "%PDF-1.4\n";
  std::copy(header.begin(), header.end(), report.begin());

  int status = 0;
  {
    Desk desk(root);
    std::size_t after_first = 0;
    std::printf("%-28s %12s\n", "after", "resident");
    for (int save = 1; save <= kSaves; ++save) {
      document["appointments"][static_cast<std::size_t>(save)]["notes"] = "Changed " + std::to_string(save);
      const std::string text = json{{"cmd", "save_bookings"}, {"args", {{"data", document}}}}.dump();
      if (Result<JsonAnswer> saved = desk.save(text); !saved) {
        std::fprintf(stderr, "save %d: %s\n", save, saved.error().text().c_str());
        status = 1;
        break;
      }
      if (save % kSavesPerExport == 0) {
        if (Result<JsonAnswer> exported = desk.export_report(report); !exported) {
          std::fprintf(stderr, "export after save %d: %s\n", save, exported.error().text().c_str());
          status = 1;
          break;
        }
      }
      if (save == kSavesPerExport) after_first = resident_kib();
      if (save == kSavesPerExport || save % 50 == 0) {
        std::printf("%4d saves, %2d exports        %9.1f MiB\n", save, save / kSavesPerExport,
                    static_cast<double>(resident_kib()) / 1024);
      }
    }
    if (status == 0 && after_first > 0) {
      const double ratio = static_cast<double>(resident_kib()) / static_cast<double>(after_first);
      std::printf("last / first ten: %.2fx; goal at most %.1fx: %s (%s)\n", ratio, kGoal,
                  ratio <= kGoal ? "met" : "NOT MET",
                  as_before ? "the allocator's defaults" : "limit_retained_memory()");
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && mode != "--as-before")) {
    std::fprintf(stderr, "usage: orvane-memory-bench [--as-before]\n");
    return 2;
  }
  return orvane::bench::run(mode == "--as-before");
}
