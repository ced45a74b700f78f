// Runs the GTK layer on a virtual display with pages of its own and checks
// what only real web views can show: the pages are served under the asset
// origin with their policy, the host object is there before page scripts,
// calls arrive labelled with their window and origin, a Uint8Array argument
// arrives whole as dense bytes (and a piece of it that does not fit refuses
// its call; the byte arguments a call names are judged first, and a refused
// call leaves one waiting for its bytes alone), answers and error texts come back (also from other threads),
// navigation away is refused, and local storage survives a restart.
//
//   orvane-bridge-check first    # stores a value in local storage
//   orvane-bridge-check second   # run afterwards with the same HOME
//
// Prints one line per failed check and ends with 1 when any failed.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "asset_builder.h"
#include "config/context.h"
#include "platform/gtk/gtk_layer.h"
#include "text/call_json.h"

namespace orvane {
namespace {

using nlohmann::json;

// The main page has no inline code and loads main.js from the same asset origin, so every check
// runs as a served asset under the served policy.
constexpr std::string_view kMainPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>bridge check</title></head>
<body><script src="main.js"></script></body></html>
)";

// The splash page is a second window whose only act is the 'hello' call, which lets on_call check
// that calls are labelled with their window.
constexpr std::string_view kSplashPage = R"(<!doctype html>
<html><head><meta charset="utf-8"></head>
<body><script src="splash.js"></script></body></html>
)";

constexpr std::string_view kSplashScript = R"(
window.__ORVANE__.core.invoke('hello', { from: 'splash' });
)";

// Every answer goes into one results object, sent in a single 'report' call that verdict judges.
// outcome turns a rejection into {rejected, type} so a refused call does not stop the rest. post
// and send skip host.core.invoke to drive the byte channel by hand: post sends a call naming its
// byte arguments and their sizes, and send POSTs one piece to the bytes address, answering "status
// text". The 2,500,000-byte file holds (at*31)%256, which bytes_seen rebuilds; for example, byte 9
// is 279%256 = 23.
constexpr std::string_view kMainScript = R"(
const host = window.__ORVANE__;
const outcome = async (promise) => {
  try { return { resolved: await promise }; }
  catch (error) { return { rejected: error, type: typeof error }; }
};
(async () => {
  const results = { hostType: typeof host, frozen: Object.isFrozen(host) };
  results.echo = await host.core.invoke('echo', { n: 1, text: 'Zoë' });
  results.noArgs = await host.core.invoke('echo');
  results.fail = await outcome(host.core.invoke('fail'));
  results.later = await host.core.invoke('later');
  results.badText = await host.core.invoke('bad-text');
  results.numberName = await outcome(host.core.invoke(42));
  const file = Uint8Array.from({ length: 2500000 }, (_, at) => (at * 31) % 256);
  results.bytes = await host.core.invoke('bytes', { file, name: 'f', empty: new Uint8Array(0) });
  const post = (message) => window.webkit.messageHandlers.orvane.postMessage(message)
    .then((answer) => (typeof answer === 'string' ? JSON.parse(answer) : 'resolved'), (error) => error.message);
  const send = (body, method = 'POST') => fetch('ipc://localhost/bytes/0', { method, body })
    .then(async (answer) => `${answer.status} ${await answer.text()}`, (error) => `failed: ${error}`);
  // A call without bytes goes on at once while one with bytes waits for them.
  const upload = post(JSON.stringify({ cmd: 'bytes', args: { name: 'g' }, bytes: [['file', 2500000], ['empty', 0]] }));
  await send(file.subarray(0, 1000000));
  results.echoMeanwhile = await host.core.invoke('echo', { n: 2 });
  results.uploadPieces = [await send(file.subarray(1000000, 2000000)), await send(file.subarray(2000000))];
  results.upload = await upload;
  const cut = post(JSON.stringify({ cmd: 'bytes', args: {}, bytes: [['file', 3]] }));
  results.badPiece = await send(new Uint8Array(4));
  results.badPieceCall = await cut;
  // A refused call leaves the call that waits for its bytes alone: a call
  // that cannot be read (a lone surrogate), another call with bytes, and a
  // size its command does not take are refused, and the waiting call's last
  // piece still fills it.
  const waiting = post(JSON.stringify({ cmd: 'sizes', args: {}, bytes: [['file', 6], ['empty', 0]] }));
  await send(new Uint8Array(3));
  results.unreadableCall = await post('{"cmd":"echo","args":{"text":"\\ud800"}}');
  results.secondCall = await post(JSON.stringify({ cmd: 'sizes', args: {}, bytes: [['file', 1]] }));
  results.lastPiece = await send(new Uint8Array(3));
  results.waitingCall = await waiting;
  results.tooLarge = await post(JSON.stringify({ cmd: 'sizes', args: {}, bytes: [['file', 3000001]] }));
  results.noBytesTaken = await post(JSON.stringify({ cmd: 'echo', args: {}, bytes: [['file', 1]] }));
  // A page that cannot send its bytes says so, and the call ends.
  const unsent = post(JSON.stringify({ cmd: 'bytes', args: {}, bytes: [['file', 6]] }));
  results.unsentNotice = await post([]);
  results.unsentCall = await unsent;
  results.getBytes = await send(undefined, 'GET');
  results.junk = await window.webkit.messageHandlers.orvane.postMessage('junk')
    .then(() => 'resolved', (error) => error.message);
  try { eval('1'); results.eval = 'allowed'; } catch (error) { results.eval = 'refused'; }
  results.image = await new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image.naturalWidth);
    image.onerror = () => resolve('failed');
    image.src = 'assets/pixel.svg';
  });
  results.fetch = await outcome(fetch('assets/pixel.svg'));
  results.origin = location.origin;
  results.stored = localStorage.getItem('bridge-check');
  localStorage.setItem('bridge-check', 'kept');
  await host.core.invoke('report', results);
  // Only a page that is still here can send the last call.
  location.href = 'https://example.invalid/';
  setTimeout(() => host.core.invoke('still-here'), 500);
})().catch((error) => host.core.invoke('report', { crashed: String(error) }));
)";

// The image is 3 wide and 2 high; verdict expects a naturalWidth of 3, which shows that the image
// loaded from the page's own assets.
constexpr std::string_view kPixel =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2"></svg>)";

// Each page text becomes a SourceFile keyed by the path the pages request it under, such as
// "/main.js" for the main page's script tag. build_assets in run_check uses these files.
std::vector<SourceFile> page_files() {
  auto file = [](std::string key, std::string_view text) {
    return SourceFile{std::move(key), std::vector<std::uint8_t>(text.begin(), text.end())};
  };
  return {file("/index.html", kMainPage), file("/splash.html", kSplashPage),
          file("/main.js", kMainScript), file("/splash.js", kSplashScript),
          file("/assets/pixel.svg", kPixel)};
}

// Drives one run of the check. on_ready looks at the windows once set-up runs, and on_call answers
// each page call on the event loop. Calls set flags that decide when finish closes the windows,
// and that ends the loop. verdict then judges the stored results after run_event_loop returns.
class BridgeCheck {
 public:
  // Bounds the wait for the pages' calls; the same number appears in verdict's failure text.
  static constexpr guint kReportLimitSeconds = 60;

  BridgeCheck(GtkLayer& layer, bool second_run) : layer_(layer), second_run_(second_run) {}

  // A pending watchdog is removed so it cannot fire on a destroyed object. Every 'later' worker is
  // joined, which waits out its 20 ms sleep and its reply.
  ~BridgeCheck() {
    if (watchdog_ != 0) g_source_remove(watchdog_);
    for (std::thread& worker : workers_) worker.join();
  }

  Status on_ready() {
    // The watchdog is armed first, so any hang after set-up ends within kReportLimitSeconds.
    arm_watchdog();
    expect(layer_.window("main") != nullptr && layer_.window("splash") != nullptr,
           "both windows exist when set-up runs");
    if (DesktopWindow* main = layer_.window("main")) {
      expect(main->is_visible() == false, "main starts hidden");
      expect(main->title() == "Orvane Bookings", "main has its title");
    }
    if (DesktopWindow* splash = layer_.window("splash")) {
      expect(splash->is_visible() == true, "splash starts visible");
      // The splash is expected to get no value back from maximize, meaning the request was
      // refused.
      expect(splash->maximize().has_value() == false, "splash refuses to maximise");
    }
    return {};
  }

  // Calls are routed by name. Every branch either replies once or hands its reply to a worker
  // thread. A name that no branch knows is answered with a failure rather than left waiting.
  void on_call(PageCall call) {
    expect(call.origin == PageOrigin::kLocal, "call " + call.name + " comes from a local page");
    if (call.name == "hello") {
      expect(call.window == "splash", "the splash's call is labelled splash");
      saw_splash_ = true;
      call.reply(json(nullptr));
      finish_once_both_are_done();
    } else if (call.name == "echo") {
      expect(call.window == "main", "the main page's call is labelled main");
      // Arguments go back as they arrived; a call made without arguments is expected back as {},
      // which the page stores as noArgs.
      call.reply(call.args);
    } else if (call.name == "fail") {
      // A failure used as the reply makes the page's promise reject; verdict expects the bare
      // text, with typeof string.
      call.reply(fail("boom ✗"));
    } else if (call.name == "later") {
      // The reply is moved into a thread, so the answer comes from off the loop thread. The thread
      // is kept in workers_ for the destructor to join.
      workers_.emplace_back([reply = std::move(call.reply)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reply(json("from a worker"));
      });
    } else if (call.name == "bytes") {
      call.reply(bytes_seen(call.args));
    } else if (call.name == "sizes") {
      // Each argument key maps to its byte count, or to "not bytes" when it is not binary. For
      // example, a file of 6 bytes and an empty one give {"file":6,"empty":0}, which is the value
      // verdict expects for waitingCall.
      json sizes = json::object();
      for (const auto& [key, value] : call.args.items()) {
        sizes[key] = value.is_binary() ? json(value.get_binary().size()) : json("not bytes");
      }
      call.reply(sizes);
    } else if (call.name == "bad-text") {
      // The reply is a string that is not well-formed UTF-8; verdict expects its bad byte to come
      // back replaced.
      call.reply(json(std::string("a\xff" "b")));
    } else if (call.name == "report") {
      // The page's results are kept for verdict. A script that throws sends its report with a
      // "crashed" key instead.
      results_ = call.args;
      call.reply(json(nullptr));
    } else if (call.name == "still-here") {
      // This call can arrive only if the navigation away was refused, because the page sends it
      // from a 500 ms timer set after it tries to leave.
      main_stayed_ = true;
      call.reply(json(nullptr));
      finish_once_both_are_done();
    } else {
      call.reply(fail("unknown check call " + call.name));
    }
  }

  // The two pages load side by side and either may be the last to call, so
  // the windows close only once both have: closing earlier would drop a call.
  void finish_once_both_are_done() {
    if (saw_splash_ && main_stayed_) finish();
  }

  // Closes the windows so that the loop ends.
  void finish() {
    // std::exchange zeroes watchdog_ as the source is removed, so a later finish or the destructor
    // does not remove it twice.
    if (watchdog_ != 0) g_source_remove(std::exchange(watchdog_, 0));
    // Splash closes first, then main. A label with no window is skipped; a failed close is counted
    // as a failure but does not stop the other close.
    for (std::string_view label : {"splash", "main"}) {
      if (DesktopWindow* window = layer_.window(label)) {
        expect(window->close().has_value(), "window closes");
      }
    }
  }

  // The byte arguments the check's commands take: "bytes" and "sizes" take
  // a "file" of at most 3,000,000 bytes and an "empty" one.
  static Status check_bytes(const DeclaredBytes& declared) {
    // A command that takes no bytes is refused by name before any piece is buffered; verdict
    // expects "echo takes no bytes".
    if (declared.command != "bytes" && declared.command != "sizes") {
      return fail(std::string(declared.command) + " takes no bytes");
    }
    for (const DenseBytes& bytes : declared.named) {
      // For example, a file of 3,000,001 bytes fails with "too large: file", and an "empty"
      // argument passes only at exactly 0. A key that is neither name fails too.
      const bool fits = (bytes.key == "file" && bytes.size <= 3'000'000) || (bytes.key == "empty" && bytes.size == 0);
      if (!fits) return fail("too large: " + bytes.key);
    }
    return {};
  }

  // What the page's byte arguments arrived as: the file checked against the
  // pattern the page made, each as dense bytes.
  static json bytes_seen(const json& args) {
    // An argument counts only if it is present, binary, and of subtype kDenseBytesSubtype; binary
    // data of any other subtype is reported as not dense.
    auto dense = [&](const char* key) {
      return args.contains(key) && args[key].is_binary() &&
             args[key].get_binary().subtype() == kDenseBytesSubtype;
    };
    // The answer includes the whole argument dump, so a failing verdict message shows what
    // actually arrived.
    if (!dense("file") || !dense("empty")) return json("not dense bytes: " + args.dump());
    const std::vector<std::uint8_t>& file = args["file"].get_binary();
    // The page's pattern is rebuilt, and the loop stops at the first byte that differs.
    bool same = file.size() == 2500000;
    for (std::size_t at = 0; same && at < file.size(); ++at) same = file[at] == at * 31 % 256;
    // The file comes back as one bool and the empty argument as its size, so the page compares a
    // small answer instead of getting 2.5 MB back.
    return json{{"file", same}, {"empty", args["empty"].get_binary().size()}, {"name", args["name"]}};
  }

  // Checks the page's report; answers whether everything held.
  bool verdict() {
    // Each expect prints its own failure, so one run lists every broken check instead of stopping
    // at the first.
    expect(!timed_out_,
           "the pages reported within " + std::to_string(kReportLimitSeconds) + " seconds");
    expect(saw_splash_, "the splash page reached the core");
    expect(main_stayed_, "the main page stayed when sent to another origin");
    // A report that is not an object is judged as an empty one, so each value lookup falls back to
    // its default and the check fails instead of throwing.
    const json r = results_.is_object() ? results_ : json::object();
    expect(!r.contains("crashed"), "the page script ran through: " + r.value("crashed", ""));
    expect(r.value("hostType", "") == "object", "the host object exists before page scripts");
    expect(r.value("frozen", false), "the host object cannot be changed");
    expect(r.value("echo", json()) == json({{"n", 1}, {"text", "Zoë"}}), "arguments and answers round-trip");
    expect(r.value("noArgs", json()) == json::object(), "missing arguments arrive as {}");
    expect(r.value("fail", json()) == json({{"rejected", "boom ✗"}, {"type", "string"}}),
           "an error rejects with its plain text");
    expect(r.value("later", json()) == "from a worker", "an answer from another thread arrives");
    expect(r.value("badText", json()) == "a\xef\xbf\xbd" "b", "ill-formed text is replaced");
    // invoke(42) has a number in place of a command name and is expected to reject with a text.
    expect(r.value("numberName", json()).value("rejected", "").starts_with("Invalid command message"),
           "a call without a command name is refused with a text");
    expect(r.value("junk", "").starts_with("Invalid command message"),
           "a message that is not a call is refused");
    expect(r.value("bytes", json()) == json({{"file", true}, {"empty", 0}, {"name", "f"}}),
           "a Uint8Array argument arrives whole, as dense bytes: " + r.value("bytes", json()).dump());
    expect(r.value("echoMeanwhile", json()) == json({{"n", 2}}) &&
               r.value("uploadPieces", json()) == json({"200 ", "200 "}) &&
               r.value("upload", json()) == json({{"file", true}, {"empty", 0}, {"name", "g"}}),
           "a call without bytes goes on while another waits for its bytes, which still arrive: " +
               r.value("echoMeanwhile", json()).dump() + " / " + r.value("uploadPieces", json()).dump() +
               " / " + r.value("upload", json()).dump());
    // The page declared a 3-byte file and sent 4 bytes. The piece's POST is expected to get 400
    // with this text, and the waiting call is expected to reject with the same text.
    const std::string bad_piece = "invalid args `file` for command `bytes`: the bytes sent are more than its 3";
    expect(r.value("badPiece", "") == "400 " + bad_piece && r.value("badPieceCall", "") == bad_piece,
           "a piece that does not fit refuses its call as an invalid argument: " + r.value("badPiece", "") +
               " / " + r.value("badPieceCall", ""));
    // The waiting 'sizes' call got 3 of its 6 bytes. Then an unreadable call and a second call
    // with bytes are each refused, and the last 3 bytes must still complete it as
    // {"file":6,"empty":0}.
    expect(r.value("unreadableCall", "").starts_with("Invalid command message") &&
               r.value("secondCall", "") ==
                   "Invalid command message: another call's bytes are still on their way" &&
               r.value("lastPiece", "") == "200 " &&
               r.value("waitingCall", json()) == json({{"file", 6}, {"empty", 0}}),
           "a refused call leaves the call waiting for its bytes alone: " + r.value("unreadableCall", "") +
               " / " + r.value("secondCall", "") + " / " + r.value("lastPiece", "") + " / " +
               r.value("waitingCall", json()).dump());
    expect(r.value("tooLarge", "") == "too large: file" && r.value("noBytesTaken", "") == "echo takes no bytes",
           "the byte arguments a call names are judged before any buffer: " + r.value("tooLarge", "") +
               " / " + r.value("noBytesTaken", ""));
    // post([]) is the page's notice that it cannot send its bytes. The notice is expected to be
    // answered with null, and the call it cuts off is expected to reject as cut short.
    expect(r.value("unsentNotice", json("none")).is_null() &&
               r.value("unsentCall", "") == "Invalid command message: its bytes were cut short",
           "a call whose bytes could not be sent ends as cut short: " + r.value("unsentCall", ""));
    expect(r.value("getBytes", "") == "400 Only POST carries bytes",
           "only a POST brings bytes: " + r.value("getBytes", ""));
    expect(r.value("eval", "") == "refused", "the served policy applies to the page");
    expect(r.value("image", json()) == 3, "the page loads its own images");
    expect(r.value("fetch", json()).contains("rejected"),
           "connections outside the policy's connect-src are refused");
    expect(r.value("origin", "") == "orvane://localhost", "pages live under the asset origin");
    const json stored = r.value("stored", json());
    // A first run must find nothing stored and then sets 'kept'. A second run under the same HOME
    // must read 'kept'.
    expect(second_run_ ? stored == "kept" : stored.is_null(), "local storage persists across runs");
    return failures_ == 0;
  }

 private:
  // A page that never reports must not hang the test. The watchdog goes
  // with the windows, so nothing the layer runs while it ends can fire it.
  void arm_watchdog() {
    // The callback zeroes watchdog_ before calling finish, so finish does not remove the source
    // that is already ending by returning G_SOURCE_REMOVE.
    watchdog_ = g_timeout_add_seconds(
        kReportLimitSeconds,
        [](gpointer self) -> gboolean {
          auto* check = static_cast<BridgeCheck*>(self);
          check->watchdog_ = 0;
          check->timed_out_ = true;
          check->finish();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void expect(bool held, std::string_view what) {
    // A check that held adds nothing; only failures are counted and printed.
    if (held) return;
    ++failures_;
    std::cout << "FAILED: " << what << '\n';
  }

  GtkLayer& layer_;
  // Chooses whether verdict expects the stored value to be null or "kept".
  bool second_run_;
  // This flag and main_stayed_ must both be set before finish_once_both_are_done closes the
  // windows.
  bool saw_splash_ = false;
  bool main_stayed_ = false;
  // Set only by the watchdog, so verdict can tell a timeout apart from pages that reported.
  bool timed_out_ = false;
  // The GLib source id of the watchdog, or 0 when none is pending.
  guint watchdog_ = 0;
  json results_ = json::object();
  int failures_ = 0;
  // 'later' threads, joined in the destructor.
  std::vector<std::thread> workers_;
};

int run_check(bool second_run) {
  // run_check fails early with 1 when the layer or the assets cannot be built. It calls verdict
  // only when the loop ended with status 0.
  Result<std::unique_ptr<GtkLayer>> layer = GtkLayer::create();
  if (!layer) {
    std::cout << "FAILED: the layer did not start: " << layer.error().text() << '\n';
    return 1;
  }
  Result<BuiltAssets> built = build_assets(page_files());
  if (!built) {
    std::cout << "FAILED: the pages did not build: " << built.error().text() << '\n';
    return 1;
  }
  BuiltAssetsView tables(*built);
  Context context = build_context(AssetProvider(tables.tables()));

  // check is declared after layer, so it is destroyed first, and its destructor still sees the
  // layer's loop. The lambdas below capture check by reference.
  BridgeCheck check(**layer, second_run);
  // check_bytes is passed as a plain function, so the layer can judge a call's declared byte
  // arguments before it buffers any piece.
  Result<int> status = (*layer)->run_event_loop(
      context, [&] { return check.on_ready(); },
      [&](PageCall call) { check.on_call(std::move(call)); }, &BridgeCheck::check_bytes);
  if (!status || *status != 0) {
    std::cout << "FAILED: the event loop ended with "
              << (status ? std::to_string(*status) : status.error().text()) << '\n';
    return 1;
  }
  return check.verdict() ? 0 : 1;
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  // Anything other than a single argument of "first" or "second" prints the usage text and ends
  // with 2.
  const std::string_view phase = argc == 2 ? argv[1] : "";
  if (phase != "first" && phase != "second") {
    std::cerr << "usage: orvane-bridge-check first|second\n";
    return 2;
  }
  return orvane::run_check(phase == "second");
}
