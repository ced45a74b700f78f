/*
 * Runs run_google_sign_in end to end with a scripted browser and a fake portal. The browser
 * records the authorization address it is asked to open and then visits the loopback port from its
 * own thread. The portal checks the exchange body against that address, and the picture fetch
 * returns one fixed response. The GoogleSignIn fixture wires these into GoogleSignInServices, with
 * a spawner that runs each blocking task on the calling thread. Tests cover the full success path,
 * each early failure, timeout and interruption, two sign-ins contending for one port, and how a
 * portal reply becomes a GoogleUser.
 */
#include "google/google_sign_in.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "core/error_text.h"
#include "core/google/fake_browser.h"
#include "core/google/unused_port.h"
#include "google/callback_query.h"
#include "google/form_encoding.h"
#include "google/pkce.h"
#include "google/web_address.h"

namespace orvane {
namespace {

using testing_support::BrowserVisit;
using testing_support::error_text;
using testing_support::unused_loopback_port;
using testing_support::visit;
using namespace std::chrono_literals;

// An address without a query decodes as an empty list of pairs.
std::vector<FormPair> query_of(const std::string& address) {
  return form_decode(parse_web_address(address).value().query.value_or(""));
}

// Returns the first pair with the key, or an empty string when none has it, so a missing key and
// an empty value look the same.
std::string value_of(const std::vector<FormPair>& pairs, const std::string& key) {
  for (const auto& [name, value] : pairs) {
    if (name == key) return value;
  }
  return {};
}

// The user's browser: records the addresses it is asked to open and, for
// each, visits the loopback port on a thread of its own, as a browser does.
class FakeBrowser {
 public:
  // The targets to visit, given the state of the opened address. None:
  // the user never comes back.
  using Script = std::function<std::vector<std::string>(const std::string& state)>;

  FakeBrowser(std::uint16_t port, Script script) : port_(port), script_(std::move(script)) {}
  // Joining in the destructor keeps a visitor thread from outliving the browser whose port and
  // mutex it uses.
  ~FakeBrowser() { finish(); }

  // Waits until every visit has its answer (or none).
  void finish() {
    // Threads already joined are skipped, so finish can run before the destructor runs it again.
    for (std::thread& visitor : visitors_) {
      if (visitor.joinable()) visitor.join();
    }
  }

  Status open(const std::string& address) {
    // The same mutex guards opened_ and answers_. Each visitor takes it before recording an
    // answer.
    std::lock_guard lock(mutex_);
    opened_.push_back(address);
    // The script gets the state read back from the opened address, so any callback it builds
    // carries the state this sign-in generated.
    const std::vector<std::string> targets = script_(value_of(query_of(address), "state"));
    // targets is captured by copy because the thread runs on after open returns. Its visits happen
    // one after another, in script order.
    visitors_.emplace_back([this, targets] {
      for (const std::string& target : targets) {
        std::optional<BrowserVisit> answer = visit(port_, target);
        // Only the recording is locked, so a visit waiting for its answer does not hold the mutex.
        std::lock_guard visit_lock(mutex_);
        answers_.push_back(std::move(answer));
      }
    });
    return {};
  }

  // Returns a copy under the lock because another thread may call open at the same time, as in the
  // second-sign-in test.
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // Only after finish().
  const std::vector<std::optional<BrowserVisit>>& answers() const { return answers_; }

 private:
  std::uint16_t port_;
  Script script_;
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<std::optional<BrowserVisit>> answers_;
  std::vector<std::thread> visitors_;
};

// The favicon request comes first, so each full run also shows a stray answered without ending the
// wait. code goes into the query exactly as given, already escaped by the caller.
FakeBrowser::Script comes_back_with(std::string code) {
  return [code](const std::string& state) {
    return std::vector<std::string>{"/favicon.ico",
                                    "/callback?state=" + state + "&code=" + code};
  };
}

// Even an empty script starts a visitor thread; it ends at once.
FakeBrowser::Script never_comes_back() {
  return [](const std::string&) { return std::vector<std::string>{}; };
}

// The device object is passed through to the exchange body, where the success test compares the
// device member against it.
const nlohmann::json kDevice = {{"appVersion", "1.0.0"},
                                {"installationId", "inst-1"},
                                {"mode", "desktop"},
                                {"platform", "windows"}};

class GoogleSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = unused_loopback_port();
    ASSERT_NE(port_, 0);
    settings_.client_id = "test-client.apps";
    // The redirect uses the free port just found, so the port the flow binds is the one
    // port_is_free probes.
    settings_.redirect_uri = "http://127.0.0.1:" + std::to_string(port_) + "/callback";
    // The deadline is long enough that only tests that shorten it time out.
    settings_.wait = wait_limits(60s, 100ms);
  }

  Result<GoogleUser> sign_in(FakeBrowser& browser) {
    GoogleSignInServices services;
    services.open_browser = [&browser](const std::string& address) {
      return browser.open(address);
    };
    // spawn_ is copied into the services on each call, so a test that assigns spawn_ before
    // sign_in changes how the wait runs.
    services.spawn_blocking = spawn_;
    services.exchange = [this, &browser](const nlohmann::json& body) {
      return exchange(browser, body);
    };
    // Every requested picture address is recorded, and picture_ is the one answer for all of them.
    services.fetch_picture = [this](const std::string& address) {
      fetched_.push_back(address);
      return picture_;
    };
    return run_google_sign_in(kDevice, services, settings_);
  }

  // The portal's side: it accepts the code only with the verifier whose
  // challenge the browser carried to Google.
  Result<nlohmann::json> exchange(const FakeBrowser& browser, const nlohmann::json& body) {
    // The body is recorded before the check, so exchanges that fail still count.
    exchanged_.push_back(body);
    // The last opened address belongs to the sign-in now running. Its redirect_uri and
    // code_challenge are what the body must match.
    const std::vector<FormPair> query = query_of(browser.opened().back());
    // Hashing the received verifier and comparing it with the challenge sent to Google ties the
    // exchange to that sign-in's verifier. '4/0Ab C' is the decoded form of the '4%2F0Ab+C' that
    // the scripts send.
    const bool identity_checks =
        body.value("clientId", "") == settings_.client_id &&
        body.value("redirectUri", "") == value_of(query, "redirect_uri") &&
        pkce_challenge(body.value("codeVerifier", "")) == value_of(query, "code_challenge") &&
        body.value("code", "") == "4/0Ab C";
    // A mismatch returns this error instead of the reply, so the flow fails with this text.
    if (!identity_checks) return fail("fake portal: identity check failed");
    return reply_;
  }

  bool port_is_free() const { return LoopbackListener::start(port_).has_value(); }

  std::uint16_t port_ = 0;
  GoogleSignInSettings settings_;
  // By default the wait for the redirect runs inline on the test's own thread.
  BlockingSpawner spawn_ = [](std::function<void()> task) { task(); };
  // The default reply has an email, a name and an https picture address, so a full run also goes
  // through the picture fetch.
  Result<nlohmann::json> reply_ = nlohmann::json{
      {"success", true},
      {"user",
       {{"email", "Owner@Example.com"},
        {"name", "Ada"},
        {"picture", "https://lh3.googleusercontent.com/a/p=s96"}}}};
  // declared_length matches the three-byte body and body_complete is set; the success test expects
  // this picture to come back as a data address.
  Result<PictureResponse> picture_ = PictureResponse{
      .status = 200, .declared_length = 3, .content_type = "image/gif", .body = "GIF",
      .body_complete = true};
  std::vector<nlohmann::json> exchanged_;
  std::vector<std::string> fetched_;
};

// user is declared outside the block, so the browser is destroyed, joining its visitor, before the
// user is checked.
TEST_F(GoogleSignIn, RunsTheWholeFlowToAGoogleUser) {
  Result<GoogleUser> user;
  {
    FakeBrowser browser(port_, comes_back_with("4%2F0Ab+C"));
    user = sign_in(browser);
    // finish waits until both visits are answered. sign_in can return as soon as the callback is
    // accepted, before the visitor has recorded the page.
    browser.finish();

    const std::vector<std::optional<BrowserVisit>>& answers = browser.answers();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[0].has_value() && answers[1].has_value());
    // The favicon stray gets 400 and the callback gets 200 with the success page. The policy
    // allows only inline styles and data images.
    EXPECT_EQ(answers[0]->status, 400);
    EXPECT_EQ(answers[1]->status, 200);
    EXPECT_NE(answers[1]->body.find("Welcome back."), std::string::npos);
    EXPECT_EQ(answers[1]->header("Content-Security-Policy"),
              "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; "
              "frame-ancestors 'none'");

    ASSERT_EQ(browser.opened().size(), 1u);
    const std::vector<FormPair> query = query_of(browser.opened().front());
    std::vector<std::string> keys;
    for (const auto& pair : query) keys.push_back(pair.first);
    // Decoding keeps the order of the pairs, so this checks the order of the nine pairs in the
    // opened address.
    EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope",
                                              "code_challenge", "code_challenge_method", "state",
                                              "prompt", "access_type"}));
    EXPECT_TRUE(browser.opened().front().starts_with(std::string(kGoogleAuthorizationEndpoint) + "?"));
    EXPECT_EQ(value_of(query, "redirect_uri"), settings_.redirect_uri);
    ASSERT_EQ(exchanged_.size(), 1u);
    // The verifier and the state both have kUrlTokenLength characters and differ, which shows they
    // come from separate draws.
    const std::string verifier = exchanged_[0].value("codeVerifier", "");
    const std::string state = value_of(query, "state");
    EXPECT_EQ(verifier.size(), kUrlTokenLength);
    EXPECT_EQ(state.size(), kUrlTokenLength);
    EXPECT_NE(verifier, state);
  }

  ASSERT_TRUE(user.has_value()) << user.error().text();
  // dump writes members sorted by key. The picture is the fetched body as a data address with its
  // content type, not the address it was fetched from.
  EXPECT_EQ(to_json(*user).dump(),
            R"({"email":"Owner@Example.com","name":"Ada","picture":"data:image/gif;base64,R0lG"})");
  // Exactly one fetch was made, of the address the portal reply named.
  EXPECT_EQ(fetched_, std::vector<std::string>{"https://lh3.googleusercontent.com/a/p=s96"});

  // nlohmann::json keeps object members sorted, so this lists the body's keys in that order and
  // checks it holds exactly these five.
  nlohmann::json body = exchanged_[0];
  std::vector<std::string> members;
  for (const auto& [key, value] : body.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"clientId", "code", "codeVerifier", "device",
                                               "redirectUri"}));
  EXPECT_EQ(body["device"], kDevice);
  // The flow has let go of its listener by the time it returns.
  EXPECT_TRUE(port_is_free());
}

TEST_F(GoogleSignIn, APortInUseFailsAtOnceWithoutOpeningTheBrowser) {
  // Another listener holds the port, so the sign-in's own bind fails before the browser is opened.
  Result<std::unique_ptr<LoopbackListener>> holder = LoopbackListener::start(port_);
  ASSERT_TRUE(holder.has_value());
  FakeBrowser browser(port_, comes_back_with("c"));
  EXPECT_EQ(error_text(sign_in(browser)), local_port_text(port_));
  EXPECT_TRUE(browser.opened().empty());
  // This fixes the wording of the port text, with the port number written into it.
  EXPECT_EQ(local_port_text(45455),
            "Google sign-in needs local port 45455. Close any app using that port and retry.");
}

// Both bad redirects fail with the same texts redirect_port gives, and the browser is never
// opened.
TEST_F(GoogleSignIn, AnUnusableRedirectAddressFailsBeforeAnythingIsOpened) {
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1/callback", kInvalidLoopbackConfigText},
      {"http://127.0.0.1/callback", kCallbackNeedsPortText},
  };
  for (const auto& [redirect, text] : cases) {
    settings_.redirect_uri = redirect;
    FakeBrowser browser(port_, comes_back_with("c"));
    EXPECT_EQ(error_text(sign_in(browser)), text) << redirect;
    EXPECT_TRUE(browser.opened().empty());
  }
}

// The services are built by hand so the exchange can record whether it ran. A browser that cannot
// open ends the flow with kBrowserOpenFailedText, not the opener's own text.
TEST_F(GoogleSignIn, ABrowserThatCannotOpenEndsTheFlowAndFreesThePort) {
  GoogleSignInServices services;
  services.open_browser = [](const std::string&) -> Status { return fail("no opener"); };
  services.spawn_blocking = spawn_;
  bool exchanged = false;
  services.exchange = [&](const nlohmann::json&) -> Result<nlohmann::json> {
    exchanged = true;
    return nlohmann::json::object();
  };
  services.fetch_picture = [](const std::string&) -> Result<PictureResponse> {
    return fail("unused");
  };
  EXPECT_EQ(error_text(run_google_sign_in(kDevice, services, settings_)), kBrowserOpenFailedText);
  EXPECT_FALSE(exchanged);
  EXPECT_TRUE(port_is_free());
}

// The script never visits, so only the 200ms deadline can end the wait, and no exchange follows.
TEST_F(GoogleSignIn, NoRedirectBeforeTheDeadlineTimesOutAndFreesThePort) {
  settings_.wait = wait_limits(200ms, 50ms);
  FakeBrowser browser(port_, never_comes_back());
  EXPECT_EQ(error_text(sign_in(browser)), kSignInTimedOutText);
  EXPECT_TRUE(exchanged_.empty());
  EXPECT_TRUE(port_is_free());
}

// An error with the matching state ends the flow as cancelled, before any code exchange.
TEST_F(GoogleSignIn, ACancelledConsentEndsTheFlowWithoutAnExchange) {
  FakeBrowser browser(port_, [](const std::string& state) {
    return std::vector<std::string>{"/callback?error=access_denied&state=" + state};
  });
  EXPECT_EQ(error_text(sign_in(browser)), kSignInCancelledText);
  EXPECT_TRUE(exchanged_.empty());
}

// One spawner drops the task and the other throws, so neither wait yields a result. Both must end
// as interrupted, with no exchange and the port freed.
TEST_F(GoogleSignIn, AWaitThatCannotRunIsInterruptedAndFreesThePort) {
  const BlockingSpawner spawners[] = {
      [](std::function<void()>) {},  // dropped unrun
      [](std::function<void()>) { throw std::runtime_error("pool gone"); },
  };
  for (const BlockingSpawner& spawner : spawners) {
    spawn_ = spawner;
    FakeBrowser browser(port_, never_comes_back());
    EXPECT_EQ(error_text(sign_in(browser)), kSignInInterruptedText);
    EXPECT_TRUE(exchanged_.empty());
    EXPECT_TRUE(port_is_free());
  }
}

// wait_through passes on the task's result unchanged and turns an exception thrown by the task
// into the interrupted text.
TEST(WaitThrough, ATaskThatThrowsIsInterrupted) {
  const BlockingSpawner inline_spawn = [](std::function<void()> task) { task(); };
  EXPECT_EQ(wait_through(inline_spawn, []() -> Result<std::string> { return "code"; }), "code");
  EXPECT_EQ(error_text(wait_through(
                inline_spawn, []() -> Result<std::string> { throw std::runtime_error("boom"); })),
            kSignInInterruptedText);
}

// The portal's error text reaches the caller unchanged, after exactly one exchange.
TEST_F(GoogleSignIn, APortalFailureEndsTheFlowWithItsTextUnchanged) {
  reply_ = fail("Cannot reach the Orvane portal: Couldn't connect to server");
  FakeBrowser browser(port_, comes_back_with("4%2F0Ab+C"));
  EXPECT_EQ(error_text(sign_in(browser)), reply_.error().text());
  EXPECT_EQ(exchanged_.size(), 1u);
}

// The first sign-in runs on its own thread and is taken to be waiting once its browser has opened
// something. The second then fails on the bound port without opening its browser.
TEST_F(GoogleSignIn, ASecondSignInFailsOnThePortWhileTheFirstWaits) {
  FakeBrowser first_browser(port_, never_comes_back());
  auto first = std::async(std::launch::async, [&] { return sign_in(first_browser); });
  while (first_browser.opened().empty()) std::this_thread::sleep_for(5ms);

  FakeBrowser second_browser(port_, comes_back_with("c"));
  EXPECT_EQ(error_text(sign_in(second_browser)), local_port_text(port_));
  EXPECT_TRUE(second_browser.opened().empty());

  // The first is still waiting and finishes normally.
  const std::string state = value_of(query_of(first_browser.opened().front()), "state");
  // The first flow's state is read from its opened address, so this callback ends that wait with
  // the code the fake portal accepts.
  const auto answer = visit(port_, "/callback?code=4%2F0Ab+C&state=" + state);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 200);
  ASSERT_TRUE(first.get().has_value());

  // A third sign-in on the same port succeeds, which shows the first let go of the port when it
  // ended.
  FakeBrowser third_browser(port_, comes_back_with("4%2F0Ab+C"));
  EXPECT_TRUE(sign_in(third_browser).has_value());
}

struct ReplyCase {
  nlohmann::json reply;
  // Holds either the expected dump of the user or the expected error, which is compared through
  // error_text.
  Result<std::string> user;  // to_json(user).dump(), or the error
};

TEST(GoogleUserFromReply, ReadsEmailNameAndPictureAsTheyCame) {
  // The fetcher always fails. Even so, an https picture address comes back as given, and an http
  // one becomes null.
  const PictureFetcher unreachable = [](const std::string&) -> Result<PictureResponse> {
    return fail("unreachable");
  };
  // The email keeps its spaces and case. A missing or non-string name becomes Owner, while an
  // empty one stays empty. A reply fails with the no-verified-email text when the email is null,
  // empty or not a string, or the reply has no user object.
  const ReplyCase cases[] = {
      {{{"user", {{"email", "A@B.example"}, {"name", "Ada"}}}},
       R"({"email":"A@B.example","name":"Ada","picture":null})"},
      {{{"user", {{"email", " a@b.example "}}}}, R"({"email":" a@b.example ","name":"Owner","picture":null})"},
      {{{"user", {{"email", "a@b.example"}, {"name", ""}}}},
       R"({"email":"a@b.example","name":"","picture":null})"},
      {{{"user", {{"email", "a@b.example"}, {"name", 7}}}},
       R"({"email":"a@b.example","name":"Owner","picture":null})"},
      {{{"user", {{"email", "a@b.example"}, {"picture", "https://lh3.googleusercontent.com/p"}}}},
       R"({"email":"a@b.example","name":"Owner","picture":"https://lh3.googleusercontent.com/p"})"},
      {{{"user", {{"email", "a@b.example"}, {"picture", "http://lh3.googleusercontent.com/p"}}}},
       R"({"email":"a@b.example","name":"Owner","picture":null})"},
      {{{"user", {{"email", nullptr}, {"name", "Ada"}}}}, fail(kNoVerifiedEmailText)},
      {{{"user", {{"email", ""}}}}, fail(kNoVerifiedEmailText)},
      {{{"user", {{"email", 5}}}}, fail(kNoVerifiedEmailText)},
      {{{"user", "a@b.example"}}, fail(kNoVerifiedEmailText)},
      {{{"success", true}}, fail(kNoVerifiedEmailText)},
      {nlohmann::json::array({1}), fail(kNoVerifiedEmailText)},
      {nullptr, fail(kNoVerifiedEmailText)},
  };
  for (const ReplyCase& c : cases) {
    const Result<GoogleUser> user =
        google_user_from_reply(c.reply, unreachable, kGoogleProfilePictureDomain);
    const std::optional<std::string> written =
        user ? std::optional(to_json(*user).dump()) : std::nullopt;
    // Rows that expect a user compare the dump; the rest compare only the error text.
    if (c.user) {
      EXPECT_EQ(written, *c.user) << c.reply.dump();
    } else {
      EXPECT_EQ(error_text(user), c.user.error().text()) << c.reply.dump();
    }
  }
}

}  // namespace
}  // namespace orvane
