// The report export in the program's own engine: the program (its run
// procedure, core and embedded pages on the GTK layer) on a virtual display,
// with a booking document stored for a signed-in owner, makes reports on its
// Reports page and hands each to export_report as the Download button does.
// The save dialog answers at once with a file in <folder>, so the hand-over is
// timed without an owner.
//
// For each report and round it prints one line, "engine report: {...}": the
// owner's export (the Download button) with its hand-over, the bridge call
// from the page's call of export_report to the core's answer (the file
// written and flushed), the web process's (the page's) and this process's
// (the core's) resident sets at their peak during it, above what each held
// as it began and, for the page, before the click (VmHWM after a reset
// through clear_refs); then the drawing of the same report (createReportPdf
// less the packing) and the packing, timed apart by <make-report.js> (the
// chromium bench's own script for it).
//
// The wall clock of the core reads 2024-01-01 08:00, so that the document's
// bookings of 2024 and 2025 are stored as they are for a later today.
//
//   orvane-report-engine-bench <document.json> <folder> <make-report.js> <rounds>
//                              <year:YYYY | month:YYYY-MM>...
//
// Run by bench/report/report_bench.mjs on a virtual display with a scratch
// home.
#include <gtk/gtk.h>
#include <sys/types.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_core.h"
#include "config/app_config.h"
#include "page_script.h"
#include "platform/gtk/gtk_layer.h"
#include "process_tree.h"

namespace orvane::bench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using smoke::run_page_script;
using smoke::web_view_of;

constexpr guint kPollMilliseconds = 250;
constexpr int kPatiencePolls = 240;

const json kOwner = {
    {"email", "owner@lotus-hair.example"},
    {"password", "lotus owner password"},
    {"details",
     {{"ownerName", "Nadia Perera"}, {"business", "Lotus Hair & Beauty"}, {"category", "Salon"},
      {"phone", "0771234567"}}}};

// The calls by which the page marks the export; the bench answers them.
constexpr std::string_view kExportCall = "bench_export_begins";
constexpr std::string_view kBeginsCall = "bench_handover_begins";
constexpr std::string_view kEndsCall = "bench_handover_ends";

constexpr const char* kEnterFromSplash =
    "(() => { const button = document.getElementById('splash-enter');"
    " if (button && !button.disabled) button.click(); return true; })()";

// The owner's export: the Download button clicked, the page's own export
// run to its alert, with the bridge call between the hand-over's marks.
constexpr std::string_view kExport = R"(return (async () => {
  const { core } = window.__ORVANE__;
  reportPeriod = period;
  if (period === 'year') reportYear = value; else reportMonth = value;
  navigate('Reports');
  clearAppAlerts();
  const send = window.desktop.exportReport;
  const timed = {};
  window.desktop.exportReport = async (...call) => {
    await core.invoke('bench_handover_begins');
    const started = performance.now();
    try {
      return await send(...call);
    } finally {
      timed.ms = performance.now() - started;
      await core.invoke('bench_handover_ends');
    }
  };
  try {
    await core.invoke('bench_export_begins');
    document.querySelector('[data-export-report]').click();
    const alert = () => document.querySelector('#toast .app-alert-message')?.textContent;
    while (isWorking('report export') || !alert()) await new Promise((resolve) => setTimeout(resolve, 50));
    return { export: { handover_ms: timed.ms ?? null, alert: alert() } };
  } finally {
    window.desktop.exportReport = send;
    clearAppAlerts();
  }
})())";

// 2024-01-01 08:00 in the local zone; the steady clock as it runs.
class NewYearClock final : public Clock {
 public:
  NewYearClock() {
    std::tm local{};
    local.tm_year = 124;
    local.tm_mday = 1;
    local.tm_hour = 8;
    local.tm_isdst = -1;
    wall_ = std::chrono::system_clock::from_time_t(std::mktime(&local));
  }
  std::chrono::system_clock::time_point wall_now() const override { return wall_; }
  std::chrono::steady_clock::time_point monotonic_now() const override {
    return std::chrono::steady_clock::now();
  }

 private:
  std::chrono::system_clock::time_point wall_;
};

// The save dialog answered at once: the suggested name in `folder`.
class SaveInFolder final : public Dialogs {
 public:
  explicit SaveInFolder(fs::path folder) : folder_(std::move(folder)) {}
  std::optional<fs::path> save_file(const SaveDialogRequest& request) override {
    return folder_ / request.suggested_name;
  }
  std::optional<fs::path> pick_folder() override { return std::nullopt; }
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

// The whole text of a file; empty when it cannot be read.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string proc_text(pid_t pid, const char* name) {
  return file_text("/proc/" + std::to_string(pid) + "/" + name);
}

// A "Vm...:" figure of /proc/<pid>/status, in bytes.
std::int64_t status_bytes(pid_t pid, std::string_view field) {
  const std::string status = proc_text(pid, "status");
  const std::size_t at = status.find(std::string(field) + ":");
  if (at == std::string::npos) return 0;
  return std::stoll(status.substr(at + field.size() + 1)) * 1024;
}

// Makes VmHWM the resident set of now.
void reset_peak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// WebKit's web process among our descendants (its name cut to 15 letters).
std::optional<pid_t> web_process() {
  for (const pid_t pid : running_descendants(getpid())) {
    if (proc_text(pid, "comm").starts_with("WebKitWebProces")) return pid;
  }
  return std::nullopt;
}

struct Report {
  std::string period;  // "year" or "month"
  std::string value;
};

class ReportEngineBench final : public DesktopLayer {
 public:
  ReportEngineBench(GtkLayer& inner, json document, fs::path folder, std::string make_report,
                    std::size_t rounds, std::vector<Report> reports)
      : inner_(inner),
        document_(std::move(document)),
        dialogs_(std::move(folder)),
        make_report_(std::move(make_report)),
        rounds_(rounds),
        reports_(std::move(reports)) {}

  Result<int> run_event_loop(const Context& context, std::function<Status()> on_ready,
                             std::function<void(PageCall)> on_page_call,
                             DeclaredBytesCheck check_bytes) override {
    to_core_ = std::move(on_page_call);
    auto ready = [this, forward = std::move(on_ready)] {
      Status status = forward();
      if (status) sign_in(0);
      return status;
    };
    auto watched = [this](PageCall call) {
      if (call.name == kExportCall || call.name == kBeginsCall || call.name == kEndsCall) {
        return mark(std::move(call));
      }
      to_core_(std::move(call));
    };
    return inner_.run_event_loop(context, std::move(ready), std::move(watched), std::move(check_bytes));
  }

  DesktopWindow* window(std::string_view label) override { return inner_.window(label); }
  void run_on_main_thread(std::function<void()> task) override {
    inner_.run_on_main_thread(std::move(task));
  }
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return inner_.opener(); }
  const Clock& clock() const override { return clock_; }

  bool passed() const { return failed_.empty() && measured_ == rounds_ * reports_.size(); }

 private:
  // The owner signs up and in, and the document is stored, as the node bench
  // does through the headless host.
  void sign_in(std::size_t step) {
    const std::vector<std::pair<std::string, json>> steps = {
        {"auth_register", kOwner},
        {"auth_login", {{"email", kOwner["email"]}, {"password", kOwner["password"]}}},
        {"save_bookings", {{"data", document_}}}};
    if (step == steps.size()) return show_workspace();
    const auto& [name, args] = steps[step];
    to_core_(PageCall{
        .name = name,
        .args = args,
        .window = std::string(kMainWindowLabel),
        .origin = PageOrigin::kLocal,
        .reply = [this, step, name](Result<JsonAnswer> answer) {
          inner_.run_on_main_thread([this, step, name, ok = answer.has_value(),
                                     error = answer ? std::string() : answer.error().text()] {
            if (!ok) return give_up(name + ": " + error);
            sign_in(step + 1);
          });
        }});
  }

  // The main page again, now opening the owner's workspace; the owner enters
  // from the splash, so the main window is shown as it is in use.
  void show_workspace() {
    if (WebKitWebView* view = web_view_of(inner_.window(kMainWindowLabel))) webkit_web_view_reload(view);
    wait_for_workspace(0);
  }

  void wait_for_workspace(int polls) {
    if (WebKitWebView* splash = web_view_of(inner_.window(kSplashWindowLabel))) {
      run_page_script(splash, std::string("return ") + kEnterFromSplash + ";", [](const json&) {});
    }
    evaluate("return typeof workspaceReady !== 'undefined' && workspaceReady === true;",
             [this, polls](const json& answer) {
               if (answer == json(true)) return measure(0);
               if (polls > kPatiencePolls) return give_up("the workspace did not open: " + answer.dump());
               later([this, polls] { wait_for_workspace(polls + 1); });
             });
  }

  void measure(std::size_t done) {
    if (done == rounds_ * reports_.size()) return close_windows();
    const Report report = reports_[done % reports_.size()];
    const std::string chosen = "const period = " + json(report.period).dump() + ", value = " +
                               json(report.value).dump() + ";\n";
    evaluate(chosen + std::string(kExport), [this, done, report, chosen](const json& exported) {
      if (!exported.is_object() || !exported.contains("export")) return give_up(exported.dump());
      json line = exported["export"];
      line["report"] = report.period + " " + report.value;
      line["file_bytes"] = file_size(report);
      line["page_above_call"] = page_peak_ - page_at_call_;
      line["page_above_click"] = page_peak_ - page_at_click_;
      line["core_above"] = core_peak_ - core_at_call_;
      const std::string make = chosen + "return (" + make_report_ + ")(period, value);";
      evaluate(make, [this, done, line](const json& made) mutable {
        if (!made.is_object() || !made.contains("pages")) return give_up(made.dump());
        line.update(made);
        std::cout << "engine report: " << line.dump() << std::endl;
        measured_ = done + 1;
        measure(done + 1);
      });
    });
  }

  std::uintmax_t file_size(const Report& report) const {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(
        dialogs_.folder() / ("orvane-" + report.period + "-report-" + report.value + ".pdf"), error);
    return error ? 0 : size;
  }

  // The export's marks: before the click the page's resident set is noted;
  // as the hand-over begins each process's peak is reset to what it holds;
  // as it ends the peaks are taken.
  void mark(PageCall call) {
    const std::optional<pid_t> web = web_process();
    if (!web) {
      call.reply(fail("no web process"));
      return;
    }
    if (call.name == kExportCall) {
      page_at_click_ = status_bytes(*web, "VmRSS");
    } else if (call.name == kBeginsCall) {
      reset_peak(*web);
      reset_peak(getpid());
      page_at_call_ = status_bytes(*web, "VmRSS");
      core_at_call_ = status_bytes(getpid(), "VmRSS");
    } else {
      page_peak_ = status_bytes(*web, "VmHWM");
      core_peak_ = status_bytes(getpid(), "VmHWM");
    }
    call.reply(JsonAnswer());
  }

  void evaluate(const std::string& body, std::function<void(const json&)> done) {
    WebKitWebView* view = web_view_of(inner_.window(kMainWindowLabel));
    if (view == nullptr) return done(json("no main window"));
    run_page_script(view, body, std::move(done));
  }

  void later(std::function<void()> task) {
    auto* pending = new std::function<void()>(std::move(task));
    g_timeout_add(kPollMilliseconds, [](gpointer data) {
      std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
      (*run)();
      return G_SOURCE_REMOVE;
    }, pending);
  }

  void give_up(const std::string& why) {
    failed_ = why;
    std::cout << "FAILED: " << why << std::endl;
    close_windows();
  }

  void close_windows() {
    for (std::string_view label : {kSplashWindowLabel, kMainWindowLabel}) {
      if (DesktopWindow* open = inner_.window(label)) (void)open->close();
    }
  }

  GtkLayer& inner_;
  json document_;
  SaveInFolder dialogs_;
  std::string make_report_;  // make-report.js
  NewYearClock clock_;
  std::size_t rounds_;
  std::vector<Report> reports_;
  std::function<void(PageCall)> to_core_;
  std::int64_t page_at_click_ = 0;
  std::int64_t page_at_call_ = 0;
  std::int64_t core_at_call_ = 0;
  std::int64_t page_peak_ = 0;
  std::int64_t core_peak_ = 0;
  std::size_t measured_ = 0;
  std::string failed_;
};

std::optional<Report> report_of(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  Report report{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
  if (report.period != "year" && report.period != "month") return std::nullopt;
  return report;
}

int run(int argc, char** argv) {
  constexpr int kFirstReport = 5;
  const int rounds = argc > kFirstReport ? std::atoi(argv[4]) : 0;
  std::vector<Report> reports;
  for (int index = kFirstReport; index < argc; ++index) {
    if (std::optional<Report> report = report_of(argv[index])) reports.push_back(*report);
  }
  if (rounds < 1 || reports.size() != static_cast<std::size_t>(argc - kFirstReport)) {
    std::cerr << "usage: orvane-report-engine-bench <document.json> <folder> <make-report.js> "
                 "<rounds> <year:YYYY | month:YYYY-MM>...\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  json document = json::parse(in, nullptr, false);
  if (document.is_discarded()) {
    std::cout << "FAILED: cannot read the document " << argv[1] << '\n';
    return 1;
  }
  std::string make_report = file_text(argv[3]);
  if (make_report.empty()) {
    std::cout << "FAILED: cannot read the script " << argv[3] << '\n';
    return 1;
  }
  Result<std::unique_ptr<GtkLayer>> layer = GtkLayer::create();
  if (!layer) {
    std::cout << "FAILED: the layer did not start: " << layer.error().text() << '\n';
    return 1;
  }
  ReportEngineBench bench(**layer, std::move(document), argv[2], std::move(make_report),
                          static_cast<std::size_t>(rounds), std::move(reports));
  const int status = run_core(bench);
  return status == 0 && bench.passed() ? 0 : 1;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) { return orvane::bench::run(argc, argv); }
