// Opening and ending sessions against the test server: the connect request
// with the Windows sign-in, the end guard, the sign-in generation, the
// session host, and the reconnection worker on a replaced clock.
#include <gtest/gtest.h>

#include "base/files.h"
#include "log/log.h"
#include "relay_fixture.h"
#include "remote/session_open.h"
#include "remote/session_registry.h"
#include "support/signed_in_client.h"
#include "support/temp_dir.h"
#include "support/test_hooks.h"

namespace vv::remote {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const std::string kPassword = "Geslo-Zelo-Tajno-42";

// Every test of this program writes to one log in a folder of its own, so
// the secrets test can read what was written.
class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir = testing_support::make_temp_dir(L"remote");
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
    log::open();
  }
  std::wstring dir;
};
LogEnvironment* const g_log = static_cast<LogEnvironment*>(::testing::AddGlobalTestEnvironment(new LogEnvironment));

std::string log_text() { return files::read_all(log::file_path(0)).value_or(""); }

api::Client client() { return testing_support::signed_in_client(); }

nlohmann::json requests() { return test_server().control("GET", "/__test/requests"); }

std::vector<std::string> request_lines() {
  std::vector<std::string> out;
  for (const auto& r : requests()) {
    std::string line = r["method"].get<std::string>() + " " + r["path"].get<std::string>();
    if (!r["query"].get<std::string>().empty()) line += "?" + r["query"].get<std::string>();
    if (line.find("/__test/") == std::string::npos) out.push_back(line);
  }
  return out;
}

void reset() {
  test_server().control("POST", "/__test/reset");
  test_server().control("POST", "/__test/relay/reset");
}

void device(const std::string& id, nlohmann::json fields) {
  fields["id"] = id;
  test_server().control("POST", "/__test/relay/device", fields);
}

TEST(SessionOpen, AConnectWithoutTheAutoSignInKeySignsWindowsInThroughTheAgent) {
  reset();
  auto reply = request_connect(client(), "d1");
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_TRUE((*reply)["sessionId"].is_string());
  EXPECT_EQ(request_lines(), (std::vector<std::string>{"POST /api/devices/d1/connect?autoSignIn=true",
                                                       "GET /api/devices/d1/windows-password",
                                                       "POST /api/devices/d1/commands/signin.password"}));
  const auto body = nlohmann::json::parse(requests().back()["body"].get<std::string>());
  EXPECT_EQ(body, nlohmann::json({{"args", {{"password", kPassword}, {"userName", "stranka"}}}, {"timeoutSeconds", 10}}));
}

TEST(SessionOpen, AConnectWithTheAutoSignInKeyLeavesWindowsAlone) {
  for (bool handled : {false, true}) {
    reset();
    device("d2", {{"autoSignInHandled", handled}});
    auto reply = request_connect(client(), "d2");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(request_lines(), (std::vector<std::string>{"POST /api/devices/d2/connect?autoSignIn=true"})) << handled;
  }
  reset();
  device("d3", {{"autoSignInHandled", "yes"}});  // not a boolean: the console signs in
  ASSERT_TRUE(request_connect(client(), "d3").ok());
  EXPECT_EQ(request_lines().size(), 3u);
}

TEST(SessionOpen, AFailedConnectKeepsTheServerCodeAndSignsNothingIn) {
  reset();
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/d4/connect"}, {"status", 409},
                         {"body", {{"code", "device_busy"}, {"title", "Naprava je zasedena."}}}});
  auto reply = request_connect(client(), "d4");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().code, "device_busy");
  EXPECT_EQ(reply.error().status, 409);
  EXPECT_EQ(request_lines().size(), 1u);
}

TEST(SessionOpen, TheDeviceIdIsOnePathSegment) {
  reset();
  device("a/b c", {{"autoSignInHandled", true}});
  (void)request_connect(client(), "a/b c");
  std::vector<std::string> raw;
  for (const auto& r : requests())
    if (r["path"].get<std::string>().find("/__test/") == std::string::npos) raw.push_back(r["raw_path"].get<std::string>());
  EXPECT_EQ(raw, std::vector<std::string>{"/api/devices/a%2Fb%20c/connect?autoSignIn=true"});
  reset();
  EXPECT_FALSE(request_connect(client(), "").ok());  // nothing to connect: no request at all
  EXPECT_TRUE(request_lines().empty());
}

TEST(SessionOpen, ConnectRepliesWithTheSessionDescription) {
  reset();
  device("d5", {{"autoSignInHandled", true}});
  const api::ApiResult got = request_connect(client(), "d5");
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->contains("viewer"));
}

TEST(SessionOpen, WindowsPasswordPathEncodesTheAccount) {
  EXPECT_EQ(windows_password_path("d", std::nullopt), "/api/devices/d/windows-password");
  EXPECT_EQ(windows_password_path("d", std::string()), "/api/devices/d/windows-password?account=");
  EXPECT_EQ(windows_password_path("d", std::string("a b/č-._~")),
            "/api/devices/d/windows-password?account=a%20b%2F%C4%8D-._~");
}

TEST(SessionOpen, WindowsSignInOutcomes) {
  struct Case {
    const char* name;
    nlohmann::json device;
    bool want;
    std::size_t requests;
    nlohmann::json user_name;
  } cases[] = {
      {"saved account", {{"password", "x1"}, {"userName", "ana"}}, true, 2, "ana"},
      {"no user name", {{"password", "x2"}, {"userName", nullptr}}, true, 2, nullptr},
      {"empty password", {{"password", ""}}, false, 1, nullptr},
  };
  for (const auto& c : cases) {
    reset();
    device("w1", c.device);
    EXPECT_EQ(windows_sign_in(client(), "w1", std::string("ana")), c.want) << c.name;
    auto lines = request_lines();
    ASSERT_EQ(lines.size(), c.requests) << c.name;
    EXPECT_EQ(lines[0], "GET /api/devices/w1/windows-password?account=ana") << c.name;
    if (c.requests == 2) {
      const auto body = nlohmann::json::parse(requests().back()["body"].get<std::string>());
      EXPECT_EQ(body["args"]["userName"], c.user_name) << c.name;
    }
  }
  reset();
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/w2/commands/signin.password"}, {"status", 200},
                         {"body", {{"success", false}, {"error", "Agent ni dosegljiv."}}}});
  // The agent's refusal is a failure like a failed request, not a sign-in,
  // and gets its event line (whose text the log masks after "password").
  const auto event_lines = [] {
    const std::string text = log_text();
    std::size_t n = 0;
    for (std::size_t at = text.find("signin.password: "); at != std::string::npos;
         at = text.find("signin.password: ", at + 1))
      ++n;
    return n;
  };
  const std::size_t before = event_lines();
  EXPECT_FALSE(windows_sign_in(client(), "w2", std::nullopt));
  EXPECT_EQ(event_lines(), before + 1);
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"}, {"path", "/api/devices/w3/windows-password"}, {"status", 200}, {"body", "[]"}});
  EXPECT_FALSE(windows_sign_in(client(), "w3", std::nullopt));  // not an object
}

TEST(SessionOpen, PasswordWorkerQueuesTheSignInActionOrShowsItsNotice) {
  reset();
  auto s = new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), false);
  s->connected = true;
  windows_password_thread(client(), "p1", std::nullopt, s);
  EXPECT_EQ(take_outgoing(*s), session::encode_action(17, 0));
  // Refused by the agent: no sign-in is reported to it, the notice says so.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/p3/commands/signin.password"}, {"status", 200},
                         {"body", {{"success", false}}}});
  windows_password_thread(client(), "p3", std::nullopt, s);
  EXPECT_FALSE(take_outgoing(*s).has_value());
  {
    std::lock_guard lock(s->notice.lock);
    EXPECT_EQ(s->notice.value.text,
              "Windows gesla ni bilo mogoče pripraviti. Izberite shranjen račun ali se prijavite ročno.");
    s->notice.value.text.reset();
  }
  device("p2", {{"password", ""}});
  windows_password_thread(client(), "p2", std::nullopt, s);
  {
    std::lock_guard lock(s->notice.lock);
    EXPECT_EQ(s->notice.value.text,
              "Windows gesla ni bilo mogoče pripraviti. Izberite shranjen račun ali se prijavite ročno.");
  }
  collaborators_thread("s-1", client(), s);
  {
    std::lock_guard lock(s->collaborators.lock);
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(s->collaborators.value));
    EXPECT_EQ(std::get<nlohmann::json>(s->collaborators.value)["items"][0]["userName"], "ana");
  }
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"}, {"path", "/api/sessions/s-2/collaborators"}, {"status", 403},
                         {"body", {{"title", "Ni dovoljenja."}}}});
  collaborators_thread("s-2", client(), s);
  {
    std::lock_guard lock(s->collaborators.lock);
    ASSERT_TRUE(std::holds_alternative<CollaboratorsFailure>(s->collaborators.value));
  }
}

std::vector<std::string> end_requests() {
  std::vector<std::string> out;
  for (const auto& r : requests())
    if (r["path"].get<std::string>().find("/end") != std::string::npos)
      out.push_back(r["path"].get<std::string>() + " " + r["body"].get<std::string>());
  return out;
}

TEST(SessionEnd, TheGuardEndsTheSessionOnceWithItsReason) {
  reset();
  { SessionEndGuard guard("s-a", client()); }
  EXPECT_EQ(end_requests(), (std::vector<std::string>{"/api/sessions/s-a/end {\"reason\":\"ClosedByTechnician\"}"}));

  reset();
  {
    SessionEndGuard guard("s-b", client());
    end_session(guard, "ClosedOnDevice");
    EXPECT_FALSE(guard.active());
  }
  EXPECT_EQ(end_requests(), (std::vector<std::string>{"/api/sessions/s-b/end {\"reason\":\"ClosedOnDevice\"}"}));

  reset();
  { SessionEndGuard guard("", client()); }
  EXPECT_TRUE(end_requests().empty());

  // A failed end is tried once more, with the same reason, when the guard goes.
  reset();
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/sessions/s-c/end"}, {"status", 500}, {"body", "{}"}});
  {
    SessionEndGuard guard("s-c", client());
    end_session(guard, "ClosedOnDevice");
    EXPECT_TRUE(guard.active());
  }
  EXPECT_EQ(end_requests().size(), 2u);
  EXPECT_NE(end_requests()[1].find("ClosedOnDevice"), std::string::npos);

  // Moving the guard moves the duty, not a second request.
  reset();
  {
    SessionEndGuard a("s-d", client());
    SessionEndGuard b(std::move(a));
    EXPECT_FALSE(a.active());
  }
  EXPECT_EQ(end_requests().size(), 1u);
}

// The caller is a window's thread: the end request goes from a session thread
// of its own, so a slow server never holds the caller.
TEST(SessionEnd, ADescriptionFromAnEarlierSignInIsEndedAtOnceAndOpensNothing) {
  reset();
  const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
  const std::string sid = d["sessionId"].get<std::string>();
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/sessions/" + sid + "/end"}, {"delay", 3}, {"body", {{"ok", true}}}});
  const auto started = std::chrono::steady_clock::now();
  open_session_window(client(), d, "Računalnik Ane", "d9", 80, 30, signin_generation() + 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  ASSERT_TRUE(wait_until([&] { return !end_requests().empty(); }));
  close_sessions();  // joins the thread that sent it
  EXPECT_EQ(session_thread_count(), 0u);
  EXPECT_EQ(end_requests(), (std::vector<std::string>{"/api/sessions/" + sid + "/end {\"reason\":\"ClosedByTechnician\"}"}));
  EXPECT_EQ(relay_state()["first_messages"].size(), 0u);
  EXPECT_NE(log_text().find("seja " + d["sessionId"].get<std::string>() + " odprta: naprava Računalnik Ane (d9), kakovost 80 %, 30 sl./s"),
            std::string::npos);
}

TEST(SessionEnd, AnOpenSessionRunsUntilTheSignInEndsAndIsThenEndedOnTheServer) {
  reset();
  const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
  open_session_window(client(), d, "Ana", "d10", 70, 30, signin_generation());
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
  EXPECT_TRUE(end_requests().empty());
  close_sessions();
  EXPECT_EQ(session_thread_count(), 0u);
  EXPECT_EQ(end_requests(), (std::vector<std::string>{"/api/sessions/" + d["sessionId"].get<std::string>() +
                                                      "/end {\"reason\":\"ClosedByTechnician\"}"}));
}

HWND find_session_window(const std::wstring& name) {
  return FindWindowW(L"VelostranVuviQzConsole", (name + L" \u2014 Velostran Vuvi").c_str());
}

// Every thread of a session is one the end of a sign-in waits for: when
// close_sessions returns, the relay socket is already closed.
TEST(SessionEnd, TheRelayAndUsersThreadsAreSessionThreads) {
  reset();
  const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
  open_session_window(client(), d, "Ana", "d15", 70, 30, signin_generation());
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
  EXPECT_GE(session_thread_count(), 3u);  // the window's, the relay's and the users'
  close_sessions();
  EXPECT_EQ(session_thread_count(), 0u);
  EXPECT_EQ(relay_state()["open"], 0);
}

// The end request and the quality report wait for a slow server only after
// the window is gone: no window stops answering while they run.
TEST(SessionEnd, TheServerRequestsOfAClosingWindowComeAfterTheWindowIsGone) {
  reset();
  const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
  const std::string sid = d["sessionId"].get<std::string>();
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/sessions/" + sid + "/end"}, {"delay", 6}, {"body", {{"ok", true}}}});
  open_session_window(client(), d, "Počasna", "d16", 70, 30, signin_generation());
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
  HWND window = nullptr;
  ASSERT_TRUE(wait_until([&] { return (window = find_session_window(L"Počasna")) != nullptr; }));
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(wait_until([&] { return find_session_window(L"Počasna") == nullptr; }, std::chrono::seconds(20)));
  // Gone while the server still keeps the end request waiting: its answer is not in the log yet.
  EXPECT_EQ(log_text().find("POST /api/sessions/" + sid + "/end -> "), std::string::npos);
  ASSERT_TRUE(wait_until([&] { return log_text().find("POST /api/sessions/" + sid + "/end -> 200") != std::string::npos; }));
  close_sessions();
  EXPECT_EQ(end_requests(), (std::vector<std::string>{"/api/sessions/" + sid + "/end {\"reason\":\"ClosedByTechnician\"}"}));
}

// A viewer path that could split or bend the relay's request line opens no
// window and connects nowhere; the session is ended on the server.
TEST(SessionEnd, AViewerPathThatIsNoPlainPathOpensNothing) {
  for (const std::string path : {"/relay/viewer/x y", "/relay/viewer/x\r\nX-A: 1", "//elsewhere.example/v", "relay/v",
                                 "/relay\\viewer"}) {
    reset();
    nlohmann::json d = test_server().control("POST", "/__test/relay/session");
    d["viewer"]["path"] = path;
    open_session_window(client(), d, "Ana", "d17", 70, 30, signin_generation());
    close_sessions();
    EXPECT_EQ(relay_state()["first_messages"].size(), 0u) << path;
    EXPECT_EQ(end_requests().size(), 1u) << path;
  }
}

TEST(SessionEnd, ACustomerEndKeepsTheWindowAndItsCloseEndsWithClosedOnDevice) {
  reset();
  const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
  open_session_window(client(), d, "Ana", "d11", 70, 30, signin_generation());
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
  test_server().control("POST", "/__test/relay/send", {{"hex", {"0502"}}});
  // The window stays open and says why until the technician closes it.
  ASSERT_TRUE(wait_until([&] { return relay_state()["open"] == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(end_requests().empty());
  close_sessions();
  EXPECT_EQ(end_requests(), (std::vector<std::string>{"/api/sessions/" + d["sessionId"].get<std::string>() +
                                                      "/end {\"reason\":\"ClosedOnDevice\"}"}));
}

// The quality report goes only to a user who may both connect and view.
TEST(SessionEnd, TheQualityReportNeedsConnectAndView) {
  const struct {
    std::vector<std::string> permissions;
    std::size_t reports;
  } cases[] = {{{"devices.connect", "devices.view"}, 1}, {{"devices.connect"}, 0}, {{"devices.view"}, 0}, {{}, 0}};
  for (const auto& c : cases) {
    reset();
    auto signed_in = api::connect(test_server().http());
    ASSERT_TRUE(signed_in.ok());
    nlohmann::json reply = test_server().control("POST", "/__test/auth/issue");
    reply["user"] = {{"username", "tehnik"}, {"permissions", c.permissions}};
    ASSERT_TRUE(api::store_auth_reply(signed_in.value(), reply));
    const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
    open_session_window(signed_in.value(), d, "Ana", "d14", 70, 30, signin_generation());
    ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
    close_sessions();
    std::vector<nlohmann::json> reports;
    for (const auto& r : requests())
      if (r["path"] == "/api/devices/d14/quality") reports.push_back(nlohmann::json::parse(r["body"].get<std::string>()));
    ASSERT_EQ(reports.size(), c.reports) << c.permissions.size();
    if (!reports.empty()) {
      EXPECT_EQ(reports[0]["sessionId"], d["sessionId"]);
    }
  }
}

double thread_cpu_seconds(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(thread, &created, &exited, &kernel, &user);
  const auto seconds = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
  return seconds(kernel) + seconds(user);
}

// The window's own thread, not the connection thread beside it (whose relay
// poll wakes every millisecond by design).
TEST(SessionWindow, AnIdleWindowOnlyKeepsItsPacing) {
  reset();
  const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
  open_session_window(client(), d, "Idle", "d13", 70, 30, signin_generation());
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
  HWND window = nullptr;
  ASSERT_TRUE(wait_until([&] { return (window = FindWindowW(L"VelostranVuviQzConsole", L"Idle \u2014 Velostran Vuvi")) != nullptr; }));
  const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetWindowThreadProcessId(window, nullptr));
  ASSERT_NE(thread, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first picture drawn, nothing new after it
  const double before = thread_cpu_seconds(thread);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double used = thread_cpu_seconds(thread) - before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CloseHandle(thread);
  close_sessions();
  std::printf("idle session window: %.1f %% of one processor\n", 100 * used / wall);
  // Two software-drawn frames a second cost about a tenth of a processor here;
  // a loop that spins takes all of one.
  EXPECT_LT(used / wall, 0.35);
}

TEST(SessionSecrets, TicketAndPasswordAppearInNoLogLineAndNoRequestLine) {
  reset();
  auto reply = request_connect(client(), "d12");
  ASSERT_TRUE(reply.ok());
  const std::string ticket = (*reply)["viewer"]["ticket"].get<std::string>();
  open_session_window(client(), reply.value(), "Ana", "d12", 70, 30, signin_generation());
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
  close_sessions();
  const std::string text = log_text();
  EXPECT_NE(text.find("signin.password"), std::string::npos);  // the request line was written
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(text.find(ticket), std::string::npos);
  EXPECT_EQ(text.find(ticket.substr(3, 16)), std::string::npos);
  for (const auto& line : request_lines()) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    EXPECT_EQ(line.find(ticket.substr(3, 16)), std::string::npos) << line;
  }
}

// ---- the reconnection worker on a replaced clock ----

struct FakeTime {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1000h;
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<SessionStart> opened;

  ReconnectSeams seams() {
    ReconnectSeams s;
    s.now = [this] { return now; };
    s.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      now += d;
    };
    s.open = [this](SessionStart start) { opened.push_back(std::move(start)); };
    return s;
  }
};

void script_states(const std::string& id, const std::vector<std::string>& states) {
  for (const auto& st : states)
    test_server().control("POST", "/__test/script",
                          {{"method", "GET"}, {"path", "/api/devices/" + id}, {"body", {{"summary", {{"state", st}}}}}});
}

int device_polls(const std::string& id) {
  int n = 0;
  for (const auto& line : request_lines()) n += line == "GET /api/devices/" + id;
  return n;
}

TEST(Reconnect, ADeviceOnLineBeforeItWentDownIsNotTakenAsBack) {
  reset();
  device("r1", {{"autoSignInHandled", true}});
  // Polls at 3, 6, 9, ... s: on line twice (not down yet), off line, then on line at the 20th poll (60 s).
  std::vector<std::string> states{"Online", "Online"};
  for (int i = 0; i < 17; ++i) states.push_back("Offline");
  states.push_back("Online");
  script_states("r1", states);
  FakeTime t;
  reconnect_after_restart_thread("r1", "Ana", client(), 70, 30, signin_generation(), 2, t.seams());
  EXPECT_EQ(device_polls("r1"), 20);
  ASSERT_EQ(t.opened.size(), 1u);
  EXPECT_EQ(t.opened[0].device_id, "r1");
  EXPECT_EQ(t.opened[0].quality, 70);
  EXPECT_TRUE(t.opened[0].description.contains("sessionId"));
  EXPECT_EQ(reconnect_notice(), "");
}

TEST(Reconnect, ADeviceThatStaysOnLineIsTakenAsBackFrom91Seconds) {
  reset();
  device("r2", {{"autoSignInHandled", true}});
  script_states("r2", std::vector<std::string>(40, "Online"));
  FakeTime t;
  reconnect_after_restart_thread("r2", "Ana", client(), 70, 30, signin_generation(), 2, t.seams());
  // s is read before each 3-s wait: 0, 3, ..., 90 are too early; the poll after s = 93 counts.
  EXPECT_EQ(device_polls("r2"), 32);
  EXPECT_EQ(t.opened.size(), 1u);
}

TEST(Reconnect, GivesUpAfterEightMinutes) {
  reset();
  FakeTime t;
  // Unscripted device requests fail (404): the device counts as not on line.
  reconnect_after_restart_thread("r3", "Ana", client(), 70, 30, signin_generation(), 2, t.seams());
  EXPECT_EQ(reconnect_notice(), "Računalnik Ana se po 8 minutah še ni vrnil. Povežite se, ko bo na zvezi.");
  EXPECT_EQ(device_polls("r3"), 160);  // s = 0, 3, ..., 477
  EXPECT_TRUE(t.opened.empty());
}

TEST(Reconnect, DeviceBusySixTimesWaitsFiveTimesThenGivesUp) {
  reset();
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/r4/connect"}, {"status", 409}, {"times", 6},
                         {"body", {{"code", "device_busy"}, {"title", "Naprava je zasedena."}}}});
  FakeTime t;
  reconnect_after_restart_thread("r4", "Ana", client(), 70, 30, signin_generation(), 1, t.seams());
  EXPECT_EQ(t.sleeps, (std::vector<std::chrono::milliseconds>{9s, 5s, 5s, 5s, 5s, 5s}));
  const auto notice = reconnect_notice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->rfind("Povezava na Ana ni mogoča: ", 0), 0u) << *notice;
  EXPECT_TRUE(t.opened.empty());
  EXPECT_NE(log_text().find("| reconnect"), std::string::npos);  // the event line "reconnect: …"
}

TEST(Reconnect, AfterALogOffItWaitsNineSecondsAndConnects) {
  reset();
  device("r5", {{"autoSignInHandled", true}});
  FakeTime t;
  reconnect_after_restart_thread("r5", "Ana", client(), 70, 30, signin_generation(), 1, t.seams());
  EXPECT_EQ(t.sleeps, (std::vector<std::chrono::milliseconds>{9s}));
  EXPECT_EQ(t.opened.size(), 1u);
}

// The technician opened the computer's session by hand while the worker
// waited: it opens no second one, asks nothing more and clears its notice.
TEST(Reconnect, ASessionOpenedByHandMeanwhileIsNotOpenedAgain) {
  const struct {
    std::uint8_t kind;
    int polls;
  } cases[] = {{1, 0}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    reset();
    device("r7", {{"autoSignInHandled", true}});
    script_states("r7", std::vector<std::string>(3, "Offline"));
    FakeTime t;
    ReconnectSeams seams = t.seams();
    int sleeps = 0;
    // The session opens by hand during the second wait.
    seams.sleep = [&, inner = seams.sleep](std::chrono::milliseconds d) {
      inner(d);
      if (++sleeps == (c.kind == 1 ? 1 : 3)) add_open_session({"Ana", nullptr, std::chrono::steady_clock::now(), "r7"});
    };
    reconnect_after_restart_thread("r7", "Ana", client(), 70, 30, signin_generation(), c.kind, seams);
    remove_open_session(nullptr);
    EXPECT_TRUE(t.opened.empty());
    EXPECT_EQ(device_polls("r7"), c.polls);
    int connects = 0;
    for (const auto& line : request_lines()) connects += line.starts_with("POST /api/devices/r7/connect");
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(reconnect_notice(), "");
  }
}

TEST(Reconnect, AnEndedSignInStopsTheWorkerWithoutANotice) {
  reset();
  set_reconnect_notice(std::nullopt);
  FakeTime t;
  reconnect_after_restart_thread("r6", "Ana", client(), 70, 30, signin_generation() - 1, 2, t.seams());
  EXPECT_EQ(device_polls("r6"), 0);
  EXPECT_FALSE(reconnect_notice().has_value());
  EXPECT_TRUE(t.opened.empty());
}

// A sign-out while the worker waits: it ends and takes its progress notice
// with it, so the next sign-in's main window promises no reconnection.
TEST(Reconnect, ASignOutDuringTheWaitTakesTheNoticeAway) {
  for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(int(kind));
    reset();
    set_reconnect_notice(std::nullopt);
    device("r8", {{"autoSignInHandled", true}});
    FakeTime t;
    ReconnectSeams seams = t.seams();
    seams.sleep = [&, inner = seams.sleep](std::chrono::milliseconds d) {
      inner(d);
      close_sessions();  // what the end of a sign-in does
    };
    reconnect_after_restart_thread("r8", "Ana", client(), 70, 30, signin_generation(), kind, seams);
    EXPECT_FALSE(reconnect_notice().has_value()) << reconnect_notice().value_or("");
    EXPECT_TRUE(t.opened.empty());
    EXPECT_EQ(device_polls("r8"), 0);
  }
}

// A log-off confirmed in the window's Computer menu: the window closes when
// the computer goes away, the reconnection notice says what happens, and a new
// window opens when the computer is back.
TEST(Reconnect, ALogOffConfirmedInTheWindowOpensTheSessionAgain) {
  reset();
  device("r9", {{"autoSignInHandled", true}});
  set_reconnect_notice(std::nullopt);
  const auto connects = [] {
    int n = 0;
    for (const auto& line : request_lines()) n += line == "POST /api/devices/r9/connect?autoSignIn=true";
    return n;
  };
  vv::testing_support::set_hook_variable(L"KX_TEST_INPUT", L"1");
  vv::testing_support::set_hook_variable(L"KX_TEST_REMOTE_SCRIPT", L"r.pc;menu.22;dlg.ok");
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", L"1");  // the script runs on in the confirmation's own, unshown window
  auto reply = request_connect(client(), "r9");
  ASSERT_TRUE(reply.ok());
  open_session_window(client(), *reply, "Ana", "r9", 70, 30, signin_generation());
  const bool confirmed =
      wait_until([] { return log_text().find("| frame [135, 10, 0]") != std::string::npos; }, std::chrono::seconds(60));
  vv::testing_support::set_hook_variable(L"KX_TEST_INPUT", nullptr);
  vv::testing_support::set_hook_variable(L"KX_TEST_REMOTE_SCRIPT", nullptr);
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", nullptr);
  ASSERT_TRUE(confirmed) << "the log-off action (held back by the dry run) never came";
  EXPECT_NE(log_text().find("script click dlg.ok"), std::string::npos);
  EXPECT_EQ(connects(), 1);

  test_server().control("POST", "/__test/relay/drop");  // the customer's computer goes away
  ASSERT_TRUE(wait_until([] { return find_session_window(L"Ana") == nullptr; }));
  EXPECT_TRUE(wait_until([] { return reconnect_notice() == "Računalnik Ana odjavlja uporabnika. Povezujem se znova …"; }))
      << reconnect_notice().value_or("(none)");
  ASSERT_TRUE(wait_until([&] { return connects() == 2 && find_session_window(L"Ana") != nullptr; },
                         std::chrono::seconds(40)));
  EXPECT_EQ(reconnect_notice(), "");
  close_sessions();
}

}  // namespace
}  // namespace vv::remote
