#include "platform/headless/headless_layer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "assets/embedded_assets.h"
#include "config/context.h"
#include "core/app/gate.h"
#include "platform/headless/request_gate.h"
#include "platform/host_object.h"
#include "text/call_json.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::Gate;

// One page call as the handler saw it, including the thread it ran on, so tests can compare that
// thread with the set-up thread.
struct ReceivedCall {
  std::string name;
  json args;
  std::string window;
  PageOrigin origin;
  std::thread::id thread;
};

// A layer running its event loop on a thread of the test, with the embedded
// pages, a set-up and a page-call handler that each test may replace, and an
// HTTP client for its port.
class HeadlessHost : public ::testing::Test {
 protected:
  // create already yields a url and a token before any loop runs. Tests may therefore replace
  // on_ready_, on_page_call_ or check_bytes_ before they call start().
  void SetUp() override {
    auto made = HeadlessLayer::create(HeadlessOptions{});
    ASSERT_TRUE(made.has_value()) << made.error().text();
    layer_ = std::move(*made);
  }

  void TearDown() override { stop(); }

  void start() {
    // The callbacks read the fixture's std::function members each time they are called. Those
    // members must be set before start() and stay unchanged while the loop runs.
    loop_ = std::async(std::launch::async, [this] {
      return layer_->run_event_loop(
          context_,
          [this]() -> Status {
            // setup_thread_ is written on the loop thread and read by the test only after its
            // invoke calls have returned.
            setup_thread_ = std::this_thread::get_id();
            return on_ready_();
          },
          [this](PageCall call) {
            {
              std::lock_guard lock(mutex_);
              received_.push_back(
                  {call.name, call.args, call.window, call.origin, std::this_thread::get_id()});
            }
            // The call is recorded before it is handed over, so a handler that never replies is
            // still counted.
            on_page_call_(std::move(call));
          },
          [this](const DeclaredBytes& declared) { return check_bytes_(declared); });
    });
  }

  // Returns 0 when start was never called; otherwise it asks the layer to stop and waits for the
  // loop's result. get() leaves the future invalid, so TearDown after a test's own stop returns 0
  // at once.
  Result<int> stop() {
    if (!loop_.valid()) return 0;
    layer_->request_stop();
    return loop_.get();
  }

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port());
    // A long read timeout keeps a slow answer from being reported as no answer.
    client.set_read_timeout(30, 0);
    return client;
  }
  int port() const {
    return std::stoi(layer_->url().substr(std::string("http://127.0.0.1:").size()));
  }
  httplib::Headers token_header() const { return {{"X-Host-Token", layer_->token()}}; }

  httplib::Result post(const std::string& path, const std::string& body) const {
    return client().Post(path.c_str(), token_header(), body, "application/json");
  }
  httplib::Result get(const std::string& path) const {
    return client().Get(path.c_str(), token_header());
  }
  // Posts a call and returns the parsed answer. A body that is not JSON gives a discarded value
  // rather than an exception, because exceptions are turned off in parse, and no answer at all
  // gives null.
  json invoke(const json& body) const {
    auto response = post("/__host/invoke", body.dump());
    EXPECT_TRUE(response) << "no answer";
    if (!response) return nullptr;
    EXPECT_EQ(response->status, 200) << response->body;
    return json::parse(response->body, nullptr, false);
  }

  std::vector<ReceivedCall> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  Context context_ = build_context(AssetProvider(embedded_asset_tables()));
  std::unique_ptr<HeadlessLayer> layer_;
  std::function<Status()> on_ready_ = [] { return Status{}; };
  // The default handler replies at once with the command's name, which the tests compare against.
  std::function<void(PageCall)> on_page_call_ = [](PageCall call) {
    call.reply(json{{"echo", call.name}});
  };
  DeclaredBytesCheck check_bytes_ = [](const DeclaredBytes&) { return Status{}; };
  std::thread::id setup_thread_;
  std::future<Result<int>> loop_;

 private:
  std::mutex mutex_;
  std::vector<ReceivedCall> received_;
};

TEST_F(HeadlessHost, PrintsALoopbackAddressAndAFreshToken) {
  EXPECT_TRUE(layer_->url().starts_with("http://127.0.0.1:"));
  EXPECT_TRUE(layer_->url().ends_with("/"));
  EXPECT_GT(port(), 0);
  EXPECT_EQ(layer_->token().size(), 64u);
  EXPECT_EQ(layer_->token().find_first_not_of("0123456789abcdef"), std::string::npos);

  // A second layer created alongside the first must get a different token and a different port.
  auto other = HeadlessLayer::create(HeadlessOptions{});
  ASSERT_TRUE(other.has_value());
  EXPECT_NE((*other)->token(), layer_->token());
  EXPECT_NE((*other)->url(), layer_->url());
}

TEST_F(HeadlessHost, ItsPortCannotBeShared) {
  HeadlessOptions same_port;
  // Binding a second layer to the first layer's port must fail with exactly this text.
  same_port.port = static_cast<std::uint16_t>(port());
  auto second = HeadlessLayer::create(same_port);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().text(), "cannot listen on 127.0.0.1:" + std::to_string(port()));
}

TEST_F(HeadlessHost, EveryHostRouteRefusesAMissingOrWrongToken) {
  start();
  std::string wrong = layer_->token();
  // Flipping the last character gives a token of the right length that differs in only one place.
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  // Refused cases: no header, a wrong token, an empty token, the token with an extra character,
  // and the right token sent under Authorization instead of X-Host-Token.
  const std::vector<httplib::Headers> refused{{},
                                              {{"X-Host-Token", wrong}},
                                              {{"X-Host-Token", ""}},
                                              {{"X-Host-Token", layer_->token() + "0"}},
                                              {{"Authorization", "Bearer " + layer_->token()}}};
  // Unknown paths and bare /__host are included, so the token check comes before any route match;
  // with the token, such routes give 404 instead.
  const std::vector<std::pair<std::string, std::string>> routes{
      {"POST", "/__host/invoke"}, {"GET", "/__host/windows"}, {"POST", "/__host/dialogs"},
      {"GET", "/__host/opened"},  {"POST", "/__host/clock"},  {"GET", "/__host/unknown"},
      {"GET", "/__host"},         {"GET", "/__host/host-object.js"}};
  auto client = this->client();
  for (const auto& headers : refused) {
    for (const auto& [method, path] : routes) {
      auto response =
          method == "GET"
              ? client.Get(path.c_str(), headers)
              : client.Post(path.c_str(), headers,
                            R"({"window":"main","cmd":"x","now":"2024-01-01T00:00:00"})",
                            "application/json");
      ASSERT_TRUE(response) << method << " " << path;
      EXPECT_EQ(response->status, 403) << method << " " << path;
    }
  }
  // No refused request may reach the page-call handler.
  EXPECT_TRUE(received().empty());
}

TEST_F(HeadlessHost, InvokeRunsThePageCallOnTheMainThreadAfterTheSetUp) {
  start();
  EXPECT_EQ(invoke({{"window", "splash"}, {"cmd", "splash_ready"}, {"args", {{"a", 1}}}}),
            (json{{"ok", true}, {"value", {{"echo", "splash_ready"}}}}));
  EXPECT_EQ(invoke({{"window", "main"}, {"cmd", "load_bookings"}})["ok"], true);

  auto calls = received();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "splash_ready");
  EXPECT_EQ(calls[0].args, (json{{"a", 1}}));
  EXPECT_EQ(calls[0].window, "splash");
  EXPECT_EQ(calls[0].origin, PageOrigin::kLocal);
  EXPECT_EQ(calls[1].args, json::object());  // absent arguments arrive as {}
  // Both calls ran on the thread that ran the set-up, and that thread is not the test's thread.
  EXPECT_EQ(calls[0].thread, setup_thread_);
  EXPECT_EQ(calls[1].thread, setup_thread_);
  EXPECT_NE(setup_thread_, std::this_thread::get_id());
}

TEST_F(HeadlessHost, InvokeCarriesErrorTextsAndLateAnswersFromOtherThreads) {
  std::mutex workers_mutex;
  std::vector<std::jthread> workers;
  // "nope" gets an error at once; any other command is answered later from a worker thread, after
  // the handler has returned. workers_mutex guards the vector, since the loop thread adds to it
  // while the test clears it.
  on_page_call_ = [&](PageCall call) {
    if (call.name == "nope") return call.reply(fail("Command nope not found"));
    std::lock_guard lock(workers_mutex);
    workers.emplace_back([call = std::move(call)] { call.reply(json::array({1, 2})); });
  };
  start();
  // A null args value is accepted, unlike array or string args, which are refused with 400.
  EXPECT_EQ(invoke({{"window", "main"}, {"cmd", "nope"}, {"args", nullptr}}),
            (json{{"ok", false}, {"error", "Command nope not found"}}));
  EXPECT_EQ(invoke({{"window", "main"}, {"cmd", "finish_launch"}}),
            (json{{"ok", true}, {"value", {1, 2}}}));
  // Clearing joins the jthreads before workers and the mutex go out of scope.
  std::lock_guard lock(workers_mutex);
  workers.clear();
}

// The response body is compared byte for byte: a command's finished JSON text
// goes out as written, a value compactly with ill-formed UTF-8 replaced.
TEST_F(HeadlessHost, InvokeWritesTextAnswersUnchangedAndValuesCompactly) {
  // A JSON round trip would change the key order, the 1.50 spelling and the spaces, so an exact
  // match shows that a text answer is passed through unchanged.
  const std::string kText = R"({"zone":1.50,"alpha":[ true ],"name":"Zo\u00eb"})";
  const std::map<std::string, std::pair<JsonAnswer, std::string>> answers{
      {"load_bookings", {JsonAnswer::from_text(kText), R"({"ok":true,"value":)" + kText + "}"}},
      {"auth_status",
       {json{{"b", 1.5}, {"a", std::string("x\xff")}},
        "{\"ok\":true,\"value\":{\"a\":\"x\xef\xbf\xbd\",\"b\":1.5}}"}},
      {"auth_logout", {JsonAnswer(), R"({"ok":true,"value":null})"}}};
  on_page_call_ = [&answers](PageCall call) { call.reply(answers.at(call.name).first); };
  start();
  for (const auto& [command, answer] : answers) {
    auto response = post("/__host/invoke", json{{"window", "main"}, {"cmd", command}}.dump());
    ASSERT_TRUE(response) << command;
    EXPECT_EQ(response->status, 200) << command;
    EXPECT_EQ(response->body, answer.second) << command;
    EXPECT_EQ(response->get_header_value("Content-Type"), "application/json") << command;
  }
}

TEST_F(HeadlessHost, ACallDroppedWithoutAnswerEndsWithTheNoAnswerText) {
  // The handler drops the PageCall without replying, and its destruction must still end the
  // request with kNoAnswerText.
  on_page_call_ = [](PageCall) {};
  start();
  EXPECT_EQ(invoke({{"window", "main"}, {"cmd", "auth_status"}}),
            (json{{"ok", false}, {"error", kNoAnswerText}}));
}

TEST_F(HeadlessHost, MalformedInvocationsAreRefusedBeforeAnyCommand) {
  start();
  // Each body fails one check: the body is not an object, window is not a string, cmd is not a
  // string, args is not an object, or the named window does not exist.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"not json", "the body must be a JSON object"},
      {"[1]", "the body must be a JSON object"},
      {R"({"cmd":"x"})", "\"window\" must be a window label"},
      {R"({"window":1,"cmd":"x"})", "\"window\" must be a window label"},
      {R"({"window":"main"})", "\"cmd\" must be a command name"},
      {R"({"window":"main","cmd":["x"]})", "\"cmd\" must be a command name"},
      {R"({"window":"main","cmd":"x","args":[1]})", "\"args\" must be an object"},
      {R"({"window":"main","cmd":"x","args":"a"})", "\"args\" must be an object"},
      {R"({"window":"main2","cmd":"x"})", "there is no window \"main2\""}};
  for (const auto& [body, error] : cases) {
    auto response = post("/__host/invoke", body);
    ASSERT_TRUE(response) << body;
    EXPECT_EQ(response->status, 400) << body;
    EXPECT_EQ(json::parse(response->body), (json{{"ok", false}, {"error", error}})) << body;
  }
  EXPECT_TRUE(received().empty());
}

// The request of the crash: arguments nested 100,000 deep, as objects and as
// arrays. The host answers a reason, passes nothing on and keeps answering.
TEST_F(HeadlessHost, ArgumentsNestedTooDeeplyAreRefusedAndTheHostKeepsRunning) {
  start();
  // 100,000 levels of objects and 300,000 of arrays. The host must answer kCallTooDeepText rather
  // than descend into them.
  constexpr std::size_t kLevels = 100'000;
  std::string objects = R"({"window":"main","cmd":"auth_status","args":{"zz":)";
  for (std::size_t level = 0; level < kLevels; ++level) objects += R"({"a":)";
  // Closes the nested objects, then the "zz" object and then the outer body.
  objects += "1" + std::string(kLevels, '}') + "}}";
  const std::string arrays = R"({"window":"main","cmd":"save_bookings","args":{"data":)" +
                             std::string(3 * kLevels, '[') + std::string(3 * kLevels, ']') +
                             "}}";
  for (const std::string& body : {objects, arrays}) {
    auto response = post("/__host/invoke", body);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 400);
    EXPECT_EQ(json::parse(response->body), (json{{"ok", false}, {"error", kCallTooDeepText}}));
  }
  EXPECT_TRUE(received().empty());
  // An ordinary call still succeeds afterwards, so the host kept running.
  EXPECT_EQ(invoke({{"window", "main"}, {"cmd", "auth_status"}})["ok"], true);
}

// A connection on which the test writes a request's head and only as much
// of its body as it chooses, and reads what the host answers.
class RawConnection {
 public:
  // connected_ holds the result. A failed socket call leaves fd_ at -1, and connect then fails
  // too.
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  // False once the host has closed the connection (the kernel then refuses
  // what follows).
  bool send_all(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE,
      // which would end the test process.
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Everything the host writes until it closes its side, or what came
  // within the patience.
  std::string read_until_closed() {
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kPatience;
    std::array<char, 4096> chunk{};
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      // Polls in 100 ms steps so the deadline is checked even when nothing arrives. recv returning
      // 0 means the host has closed its side.
      if (::poll(&ready, 1, 100) <= 0) continue;
      const ssize_t count = ::recv(fd_, chunk.data(), chunk.size(), 0);
      if (count <= 0) break;
      answer.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return answer;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Writes only the request line, Host, the given headers and the blank line, with no body.
std::string head_of(std::string_view path, const std::vector<std::string>& headers) {
  std::string head = "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string& header : headers) head += header + "\r\n";
  return head + "\r\n";
}

// Each request announces a body that the test offers only once the host has
// answered from the head alone. The host has closed the connection by then:
// the kernel refuses the body instead of the host reading it.
TEST_F(HeadlessHost, RequestsAreRefusedFromTheirHeadWithoutReadingTheBody) {
  start();
  const std::string token = "X-Host-Token: " + layer_->token();
  const std::string huge = "Content-Length: 536870912";
  const std::string over = "Content-Length: " + std::to_string(kMaxRequestBytes + 1);
  struct Case {
    std::string path;
    std::vector<std::string> headers;
    int status;
    const char* text;
  };
  // The token check comes first: a huge length without a valid token gets 403, not 413, and so
  // does the Expect: 100-continue case. 18446744073709551616 is 2^64, one past the largest
  // unsigned 64-bit value, and must count as too large. Chunked or missing lengths get 411, and
  // non-digits or a repeated length get 400.
  const std::vector<Case> cases{
      {"/__host/invoke", {huge}, 403, kTokenNeededText},
      {"/__host/invoke", {"X-Host-Token: 00", huge}, 403, kTokenNeededText},
      {"/__host/clock", {token, over}, 413, kTooLargeText},
      {"/index.html", {over}, 413, kTooLargeText},
      {"/__host/invoke", {token, "Content-Length: 18446744073709551616"}, 413, kTooLargeText},
      {"/__host/invoke", {token, "Transfer-Encoding: chunked"}, 411, kLengthNeededText},
      {"/__host/invoke", {token}, 411, kLengthNeededText},
      {"/__host/invoke", {token, "Content-Length: 12x"}, 400, kBadLengthText},
      {"/__host/invoke", {token, "Content-Length: 5", "Content-Length: 5"}, 400, kBadLengthText},
      {"/__host/invoke", {token, over, "Expect: 100-continue"}, 413, kTooLargeText},
      {"/__host/invoke", {huge, "Expect: 100-continue"}, 403, kTokenNeededText}};
  // Up to 1024 pieces of 64 KiB each are offered afterwards. Once the host has closed the
  // connection, a send fails and the loop stops early.
  const std::string body_part(1 << 16, ' ');
  for (const Case& refused : cases) {
    const std::string what = refused.path + " " + refused.headers.back();
    RawConnection connection(port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send_all(head_of(refused.path, refused.headers))) << what;

    const std::string answer = connection.read_until_closed();

    const std::string json_body = json{{"ok", false}, {"error", refused.text}}.dump();
    // Each refusal starts with its status line, says the connection closes and ends with the JSON
    // error body.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(refused.status) + " ")) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n" + json_body)) << answer;
    bool refused_by_kernel = false;
    for (int part = 0; part < 1024 && !refused_by_kernel; ++part) {
      refused_by_kernel = !connection.send_all(body_part);
    }
    EXPECT_TRUE(refused_by_kernel) << what;
  }
  EXPECT_TRUE(received().empty());
  EXPECT_EQ(invoke({{"window", "main"}, {"cmd", "auth_status"}})["ok"], true);
}

TEST_F(HeadlessHost, WindowsRouteReportsTheRecordedModel) {
  start();
  auto before = get("/__host/windows");
  ASSERT_TRUE(before);
  // The recorded state at start: main is hidden and decorated, while splash is visible, focused
  // and undecorated.
  json main_at_start{{"visible", false},   {"focused", false},   {"decorated", true},
                     {"maximized", false}, {"minimized", false}, {"closed", false}};
  json splash_at_start{{"visible", true},    {"focused", true},    {"decorated", false},
                       {"maximized", false}, {"minimized", false}, {"closed", false}};
  EXPECT_EQ(json::parse(before->body),
            (json{{"main", main_at_start}, {"splash", splash_at_start}}));

  Gate closed;
  // The windows are closed by a task on the layer's main thread, and the Gate tells the test when
  // that task has run.
  layer_->run_on_main_thread([&] {
    EXPECT_TRUE(layer_->window("splash")->close().has_value());
    EXPECT_TRUE(layer_->window("main")->close().has_value());
    closed.open();
  });
  ASSERT_TRUE(closed.opens_in_time());
  auto after = json::parse(get("/__host/windows")->body);
  EXPECT_EQ(after["splash"]["closed"], true);
  EXPECT_EQ(after["main"]["closed"], true);
  // With both windows closed the host keeps serving.
  EXPECT_EQ(get("/__host/opened")->status, 200);
  // Once closed, window("main") gives nullptr, while /__host/windows still lists the window as
  // closed.
  EXPECT_EQ(layer_->window("main"), nullptr);
}

TEST_F(HeadlessHost, DialogAnswersStayUntilSetAgain) {
  start();
  SaveDialogRequest request{"bookings.json", "JSON backup", {"json"}};
  EXPECT_EQ(layer_->dialogs().save_file(request), std::nullopt);
  EXPECT_EQ(layer_->dialogs().pick_folder(), std::nullopt);

  ASSERT_EQ(
      post("/__host/dialogs", R"({"save":"/tmp/out/b.json","folder":"/tmp/backups"})")->status,
      200);
  // The answers are read twice to show that reading does not use them up.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(layer_->dialogs().save_file(request), std::filesystem::path("/tmp/out/b.json"));
    EXPECT_EQ(layer_->dialogs().pick_folder(), std::filesystem::path("/tmp/backups"));
  }

  // A null value clears only the folder answer; the save answer keeps its value.
  ASSERT_EQ(post("/__host/dialogs", R"({"folder":null})")->status, 200);
  EXPECT_EQ(layer_->dialogs().save_file(request), std::filesystem::path("/tmp/out/b.json"));
  EXPECT_EQ(layer_->dialogs().pick_folder(), std::nullopt);

  // Wrong types, an empty path and a body that is not an object give 400 and leave the stored
  // answers unchanged.
  for (const char* bad :
       {R"({"save":3})", R"({"save":"","folder":null})", R"({"folder":[]})", R"(["/tmp"])"}) {
    auto response = post("/__host/dialogs", bad);
    EXPECT_EQ(response->status, 400) << bad;
  }
  EXPECT_EQ(layer_->dialogs().save_file(request), std::filesystem::path("/tmp/out/b.json"));
}

TEST_F(HeadlessHost, OpenedListsEveryAddressInOrder) {
  start();
  EXPECT_EQ(json::parse(get("/__host/opened")->body), json::array());
  ASSERT_TRUE(layer_->opener().open_url("https://portal.orvane.example/billing").has_value());
  ASSERT_TRUE(
      layer_->opener().open_url("https://accounts.google.com/o/oauth2/v2/auth?x=1").has_value());
  EXPECT_EQ(json::parse(get("/__host/opened")->body),
            (json{"https://portal.orvane.example/billing",
                  "https://accounts.google.com/o/oauth2/v2/auth?x=1"}));
}

TEST_F(HeadlessHost, ClockRouteFixesAndAdvancesTheLayersClock) {
  start();
  // now fixes the wall clock, and advance moves it by the given seconds, so 8.5 becomes 8500 ms.
  ASSERT_EQ(post("/__host/clock", R"({"now":"2024-01-15T10:00:00"})")->status, 200);
  auto fixed = parse_local_time("2024-01-15T10:00:00").value();
  EXPECT_EQ(layer_->clock().wall_now(), fixed);

  auto monotonic_before = layer_->clock().monotonic_now();
  ASSERT_EQ(post("/__host/clock", R"({"advance":8.5})")->status, 200);
  EXPECT_EQ(layer_->clock().wall_now(), fixed + std::chrono::milliseconds(8500));
  // GE rather than EQ, because real time may pass on the monotonic clock as well.
  EXPECT_GE(layer_->clock().monotonic_now() - monotonic_before, std::chrono::milliseconds(8500));

  // Refused cases: an empty body, both fields at once, an impossible day, a number, a far-future
  // time, a negative or string advance, and a body that is not JSON. The clock keeps its earlier
  // value after each.
  for (const char* bad :
       {R"({})", R"({"now":"2024-01-15T10:00:00","advance":1})", R"({"now":"2024-02-30T10:00:00"})",
        R"({"now":1705309200})", R"({"now":"9999-12-31T23:59:59"})", R"({"advance":-1})",
        R"({"advance":"8"})", "x"}) {
    auto response = post("/__host/clock", bad);
    EXPECT_EQ(response->status, 400) << bad;
    EXPECT_EQ(json::parse(response->body)["ok"], false) << bad;
  }
  EXPECT_EQ(layer_->clock().wall_now(), fixed + std::chrono::milliseconds(8500));
}

TEST_F(HeadlessHost, ServesTheProgramsHostObjectScript) {
  start();
  auto response = get("/__host/host-object.js");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, host_object_source());
  EXPECT_TRUE(response->get_header_value("Content-Type").starts_with("text/javascript"));
}

TEST_F(HeadlessHost, UnknownHostRoutesAnswer404WithTheToken) {
  start();
  // With the token, unknown paths, and known paths under the wrong method, get 404.
  EXPECT_EQ(get("/__host/nothing")->status, 404);
  EXPECT_EQ(get("/__host/invoke")->status, 404);
  EXPECT_EQ(post("/__host/windows", "{}")->status, 404);
}

TEST_F(HeadlessHost, PagesAreServedExactlyAsThePageServerAnswers) {
  start();
  // The origin is the layer's url without its trailing slash.
  const std::string origin = layer_->url().substr(0, layer_->url().size() - 1);
  const std::vector<std::pair<std::string, std::string>> targets{
      {"/", ""},
      {"/index.html", "index.html"},
      {"/splash.html?v=1", "splash.html"},
      {"/assets/app-icon.svg", "assets/app-icon.svg"},
      {"/no/such/page", "no/such/page"}};
  for (const auto& [target, request_path] : targets) {
    // The expected answer comes from serve itself with the same assets, policy and origin, so the
    // layer must add or change nothing. Each header must appear exactly once.
    ServedAsset expected =
        serve(context_.assets, request_path, context_.config.content_security_policy, origin);
    auto response = client().Get(target.c_str());
    ASSERT_TRUE(response) << target;
    EXPECT_EQ(response->status, expected.status) << target;
    EXPECT_EQ(response->body, std::string(expected.body.begin(), expected.body.end())) << target;
    for (const auto& [name, value] : expected.headers) {
      EXPECT_EQ(response->get_header_value_count(name), 1u) << target << " " << name;
      EXPECT_EQ(response->get_header_value(name), value) << target << " " << name;
    }
  }
}

TEST_F(HeadlessHost, AFailedSetUpEndsTheLoopWithItsError) {
  // The set-up's error ends run_event_loop, which returns that error as the loop's result.
  on_ready_ = [] { return Status(fail("no data folder")); };
  start();
  auto outcome = loop_.get();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().text(), "no data folder");
}

TEST_F(HeadlessHost, StoppingReleasesAWaitingCallAndEndsWithZero) {
  Gate arrived;
  std::optional<PageCall> held;
  on_page_call_ = [&](PageCall call) {
    held = std::move(call);
    arrived.open();
  };
  start();
  // invoke blocks until it gets an answer, so it runs on another thread while the handler keeps
  // the PageCall without replying.
  auto waiting = std::async(std::launch::async, [this] {
    return invoke({{"window", "main"}, {"cmd", "finish_launch"}});
  });
  ASSERT_TRUE(arrived.opens_in_time());

  // Stopping while a call waits ends the loop with 0 and answers the waiting request with
  // kStoppingText.
  auto outcome = stop();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().text();
  EXPECT_EQ(*outcome, 0);
  EXPECT_EQ(waiting.get(), (json{{"ok", false}, {"error", kStoppingText}}));
  held->reply(json(nullptr));  // a late answer goes nowhere, harmlessly
}

TEST_F(HeadlessHost, TheMainThreadStillRunsTasksAfterTheLoopEnded) {
  start();
  ASSERT_TRUE(stop().has_value());
  Gate ran;
  layer_->run_on_main_thread([&] { ran.open(); });
  EXPECT_TRUE(ran.opens_in_time());
}

}  // namespace
}  // namespace orvane
