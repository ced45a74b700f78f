// Reading a page call that hands over a 50,000,000-byte file (the largest
// export a page makes) as a JSON array of numbers, against a plain scan of
// the same text measured in the same run.
//
// The reader is the one the desktop layers use (parse_call_json) followed by
// the dispatcher's argument decoding, so the figure is the whole way from
// the call's text to the command's bytes. The scan looks at every character
// once and counts digits and commas: the least any reader of the text must
// do. simdjson's minify pass over the same text is printed beside it for
// scale. Memory: the reader's peak resident memory above what was resident
// before it ran, and its largest allocation, each against the payload.
//
//   orvane-call-text-bench [rounds, 1 to 50; default 5]
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <simdjson.h>

#include "app/command_args.h"
#include "text/call_json.h"

namespace orvane::bench {
namespace {

constexpr std::size_t kPayloadBytes = 50'000'000;
constexpr int kDefaultRounds = 5;
constexpr int kMaxRounds = 50;

// Bytes as a compressed image or document has them: evenly spread.
std::string call_text(std::size_t size) {
  std::mt19937 random(20);
  std::string text =
      R"({"cmd":"export_report","args":{"filename":"orvane-month-report-2026-03.pdf","bytes":[)";
  text.reserve(text.size() + size * 4);
  for (std::size_t i = 0; i < size; ++i) {
    text += std::to_string(random() & 0xffu);
    text += ',';
  }
  text.back() = ']';
  text += "}}";
  return text;
}

// The calling thread's processor time, in milliseconds: on a machine busy
// with other work this is fairer to both sides than the clock on the wall.
double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the contenders in turn, round after round, so that a change in the
// machine's load meets all of them; answers each one's median time.
std::vector<double> median_ms(int rounds, const std::vector<std::function<void()>>& contenders) {
  std::vector<std::vector<double>> times(contenders.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      const double start = thread_ms();
      contenders[i]();
      times[i].push_back(thread_ms() - start);
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& each : times) {
    std::sort(each.begin(), each.end());
    medians.push_back(each[each.size() / 2]);
  }
  return medians;
}

// A line "<name>: <n> kB" of /proc/self/status, in bytes.
std::size_t status_bytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

// Starts a new peak: the kernel sets the high-water mark to what is
// resident now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The size and the allocated size of the bytes the command receives.
struct ReadBytes {
  std::size_t size;
  std::size_t capacity;
};

Result<ReadBytes> read_call(const std::string& text) {
  Result<nlohmann::json> call = parse_call_json(text);
  if (!call) return fail(call.error());
  static const std::vector<ArgSpec> kRow = {{"bytes", ArgType::bytes},
                                            {"filename", ArgType::string}};
  Result<CommandArgs> args =
      decode_command_args("export_report", kRow, std::move((*call)["args"]));
  if (!args) return fail(args.error());
  const std::vector<std::uint8_t>& bytes = args->bytes("bytes");
  return ReadBytes{bytes.size(), bytes.capacity()};
}

int run(int rounds) {
  const std::string text = call_text(kPayloadBytes);
  std::printf("call text: %.1f MB for a payload of %.1f MB\n",
              static_cast<double>(text.size()) / 1e6, static_cast<double>(kPayloadBytes) / 1e6);

  // Memory first, from a settled state.
  const std::size_t resident_before = status_bytes("VmRSS");
  reset_peak();
  const Result<ReadBytes> bytes = read_call(text);
  if (!bytes || bytes->size != kPayloadBytes) {
    std::fprintf(stderr, "the reader failed: %s\n",
                 bytes ? "wrong size" : bytes.error().text().c_str());
    return 1;
  }
  const std::size_t capacity = bytes->capacity;
  const std::size_t peak_extra = status_bytes("VmHWM") - resident_before;

  std::size_t counted = 0;
  std::string minified(text.size() + simdjson::SIMDJSON_PADDING, '\0');
  const std::vector<double> medians = median_ms(
      rounds, {[&] {
                 std::size_t digits = 0;
                 std::size_t commas = 0;
                 for (const char c : text) {
                   digits += static_cast<std::size_t>(c >= '0' && c <= '9');
                   commas += static_cast<std::size_t>(c == ',');
                 }
                 counted = digits + commas;
               },
               [&] {
                 std::size_t length = 0;
                 if (simdjson::minify(text.data(), text.size(), minified.data(), length) !=
                     simdjson::SUCCESS) {
                   std::abort();
                 }
               },
               [&] {
                 if (!read_call(text)) std::abort();
               }});
  const double scan = medians[0];
  const double minify = medians[1];
  const double read = medians[2];
  const double payload = static_cast<double>(kPayloadBytes);
  std::printf("medians of %d rounds in processor time (%zu characters counted)\n", rounds,
              counted);
  std::printf("  scan (digits and commas)  %8.1f ms\n", scan);
  std::printf("  simdjson minify           %8.1f ms\n", minify);
  std::printf("  call reader to bytes      %8.1f ms   %.2fx the scan (goal at most 2x), "
              "%.2fx minify\n",
              read, read / scan, read / minify);
  std::printf("  reader's peak resident memory above before: %.1f MB, %.2fx the payload "
              "(goal at most 2x)\n",
              static_cast<double>(peak_extra) / 1e6, static_cast<double>(peak_extra) / payload);
  std::printf("  reader's byte buffer as allocated: %.1f MB, %.2fx the payload\n",
              static_cast<double>(capacity) / 1e6, static_cast<double>(capacity) / payload);
  return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  int rounds = orvane::bench::kDefaultRounds;
  if (argc > 1) rounds = std::atoi(argv[1]);
  if (rounds < 1 || rounds > orvane::bench::kMaxRounds) {
    std::fprintf(stderr, "usage: orvane-call-text-bench [rounds, 1 to 50]\n");
    return 2;
  }
  return orvane::bench::run(rounds);
}
