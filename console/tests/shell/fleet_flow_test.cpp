// The fleet's flows in a hidden window against the test server: the join
// request worker on a replaced clock, connecting to a device (progress toast,
// failure text, "device_busy" turned into the join question, the connect
// again once allowed), and realtime events applied by the frame (list reload
// debounce, new computers awaiting approval, join requests, notifications,
// live metrics).
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include "kit/widget_window.h"
#include "fleet/connect_flow.h"
#include "fleet/device_decision.h"
#include "fleet/device_list.h"
#include "shell/frame_end.h"
#include "pages/dialog_flow.h"
#include "fleet/join_flow.h"
#include "fleet/join_request.h"
#include "shell/realtime_step.h"
#include "shell/shell_state.h"
#include "shell/title_bar.h"
#include "support/dialog_slot_test.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;
using kit::testing::WidgetWindow;
using testing_support::test_server;

// Tests drive the shell's frames by hand. frame() runs the dialog slot, its effects and the
// connect flow, while events_frame() runs the realtime step alone, so a test picks which half of
// the work happens between two checks. Replies come from the test server and land in some later
// frame, which is why most connect tests wait with frames_until(). Texts that were shown or opened
// collect in shown_ and opened_ and are compared as joined strings.
class FleetFlow : public testing_support::UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    ASSERT_TRUE(w_.ok()) << w_.error;
    // The tests need fresh server state: they name the first join request jr-1 and count requests
    // per path from zero.
    test_server().control("POST", "/__test/fleet", {{"reset", true}});
    test_server().control("POST", "/__test/shell", {{"reset", true}});
    init_shell_state(s_, client_, settings_, Clock::now());
    s_.window = w_.hwnd();
    // The join request tests put this id in holderId; a request that names another holder opens no
    // question.
    s_.user = json{{"id", "u-7"}, {"username", "tehnik"}};
    settings_.quality = 70;
    settings_.fps = 24;
    // Opening a session is replaced by an entry "name|id|sessionId". A reply without sessionId
    // leaves the last part empty instead of throwing, so checks on the id look past the second
    // bar.
    seams_.open = [this](json description, const std::string& name, const std::string& id) {
      opened_.push_back(name + "|" + id + "|" + description.value("sessionId", std::string()));
    };
    // Dialogs are not answered by clicks: the callback records "title|text" and takes its outcome
    // from answers_. A test therefore fills answers_ before the frame that is to answer the
    // dialog.
    ctx_ = pages::DialogContext{client_, w_.hwnd(), [this](kit::Ui&, kit::Dialog& d) {
                           shown_.push_back(d.title + "|" + d.text);
                           return testing_support::next_answer(answers_);
                         }, {}};
  }
  static std::vector<json> requests(const std::string& path) { return testing_support::requests_on(path); }
  // Toasts are logged as they are shown; a slow run may see one fade from the list first.
  std::size_t logged(const std::string& text) {
    const std::string log = events();
    std::size_t n = 0;
    // The search resumes one character after each hit, so repeated texts are counted one by one.
    // An empty text would match at every position; pass a real one.
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // Each entry starts with the number of the toast's kind. In the expectations below 0 is a plain
  // notice, 1 the news of a computer awaiting approval and 2 an error.
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const kit::Toast& t : w_.ui().toasts) out.push_back(std::to_string(int(t.kind)) + " " + t.text);
    return out;
  }
  // One frame of the steps under test: the dialog slot, its effects, the connect flow.
  void frame(std::optional<pages::ConnectRequest> request = std::nullopt) {
    w_.frame([&](kit::Ui& ui) {
      // The dialog step goes first because its effects feed the steps after it: an allowed join
      // starts its connect again in this same frame, before connect_step looks at the connect
      // state.
      pages::DialogEffects fx = pages::dialog_step(ui, s_.dialog, ctx_);
      if (fx.connect_again) fleet::connect_again(s_.connect, connect_frame(s_), ui, fx.connect_again->first, fx.connect_again->second, seams_);
      if (fx.reload_device_list) reload_at_once(s_.device_list_refresh_due, s_.device_list_refreshed_at, Clock::now());
      fleet::connect_step(s_.connect, connect_frame(s_), ui, std::move(request), seams_);
    });
  }
  // Runs a frame before each check, so the condition sees what that frame did. 500 rounds with a
  // 20 ms sleep give a late reply at least 10 s; after that the result is false and the caller's
  // ASSERT ends the test.
  template <class Done>
  bool frames_until(Done done) {
    for (int i = 0; i < 500; ++i) {
      frame();
      if (done()) return true;
      Sleep(20);
    }
    return false;
  }
  // Leaves out the dialog step, so a question that an event puts in the slot stays there
  // unanswered for the test to inspect.
  void events_frame() {
    w_.frame([&](kit::Ui& ui) { realtime_step(s_, ui, metrics_, Clock::now()); });
  }
  // Queuing alone changes nothing a test checks: events take effect when events_frame() runs, so
  // several pushes in a row reach the shell within one frame.
  void push(json event) { queue_event(*s_.realtime, std::move(event)); }

  WidgetWindow w_;
  settings::Settings settings_;
  ShellState s_;
  fleet::ConnectSeams seams_;
  pages::DialogContext ctx_;
  // Stays at its default except in the metrics test, which points it at local variables.
  LiveMetrics metrics_;
  std::deque<kit::DialogOutcome> answers_;
  std::vector<std::string> shown_, opened_;
};

// ---- the join request worker ----

struct FakeClock {
  // Moves only when the worker sleeps, so the 64 second wait costs no real time and the number of
  // polls does not depend on the machine's speed.
  std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  int sleeps = 0;
  // Both functions hold a pointer to this object, so it has to outlive the worker call that uses
  // them.
  fleet::JoinClock clock() {
    return fleet::JoinClock{[this] { return t; }, [this](std::chrono::milliseconds d) {
                       ++sleeps;
                       t += d;
                     }};
  }
};

// The reply to the POST already carries the final status, so the worker returns it without reading
// the join request even once.
TEST_F(FleetFlow, JoinAnsweredAtOnceIsNotPolled) {
  test_server().control("POST", "/__test/fleet", {{"initial", "allowed"}});
  FakeClock c;
  const fleet::JoinReply r = fleet::request_join_session(client_, "dev-a1", c.clock());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r.value(), "allowed");
  EXPECT_EQ(requests("/api/devices/dev-a1/join-request").size(), 1u);
  EXPECT_TRUE(requests("/api/join-requests/jr-1").empty());
  EXPECT_NE(events().find("join requested jr-1\n"), std::string::npos) << events();
}

TEST_F(FleetFlow, JoinPollsOnceASecondUntilAnAnswerOrSixtyFourSeconds) {
  test_server().control("POST", "/__test/fleet", {{"polls", {"pending", "pending", "denied"}}});
  FakeClock c;
  fleet::JoinReply r = fleet::request_join_session(client_, "dev-a1", c.clock());
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), "denied");
  EXPECT_EQ(requests("/api/join-requests/jr-1").size(), 3u);
  // Three sleeps for three polls: the worker sleeps before each poll, the first included, and does
  // not sleep again after the answer.
  EXPECT_EQ(c.sleeps, 3);

  test_server().control("POST", "/__test/fleet", {{"polls", {"pending"}}});
  FakeClock silent;
  r = fleet::request_join_session(client_, "dev-a1", silent.clock());
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), "pending");
  // One poll a second for 64 seconds. Running out of time is not an error: the reply holds the
  // value "pending", which callers have to tell apart from an answer. The id is jr-2 because this
  // is the second request since the reset.
  EXPECT_EQ(requests("/api/join-requests/jr-2").size(), 64u);

  // Another letter case is not "pending": the wait ends at once.
  test_server().control("POST", "/__test/fleet", {{"initial", "Pending"}});
  FakeClock once;
  r = fleet::request_join_session(client_, "dev-a1", once.clock());
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), "Pending");
  EXPECT_EQ(once.sleeps, 0);
}

TEST_F(FleetFlow, AFailedPollEndsTheWorkerWithItsError) {
  // Four scripted "pending" replies and then the 500 make five reads in all. The worker does not
  // retry after the failure, and its error message is the title from the reply's body.
  for (int i = 0; i < 4; ++i)
    test_server().control("POST", "/__test/script",
                          {{"method", "GET"}, {"path", "/api/join-requests/jr-1"}, {"body", {{"status", "pending"}}}});
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"}, {"path", "/api/join-requests/jr-1"}, {"status", 500},
                         {"body", {{"title", "Strežnik se je zmotil."}}}});
  FakeClock c;
  const fleet::JoinReply r = fleet::request_join_session(client_, "dev-a1", c.clock());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Strežnik se je zmotil.");
  EXPECT_EQ(requests("/api/join-requests/jr-1").size(), 5u);
}

// ---- connecting ----

TEST_F(FleetFlow, ConnectStartsOnceShowsItsProgressAndOpensTheSession) {
  // The reply comes late, so the second frame surely finds the first connect running.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/dev-a1/connect"}, {"delay", 2}, {"through", true}});
  frame(pages::ConnectRequest{"dev-a1", "Pisarna 1"});
  frame(pages::ConnectRequest{"dev-a1", "Pisarna 1"});  // while the first runs: dropped without a toast
  ASSERT_TRUE(frames_until([&] { return !opened_.empty(); }));
  EXPECT_EQ(requests("/api/devices/dev-a1/connect").size(), 1u);
  EXPECT_EQ(requests("/api/devices/dev-a1/connect")[0]["query"], "autoSignIn=true");
  // One log entry for two requests shows that the dropped one left no progress toast either.
  EXPECT_EQ(logged("Vzpostavljam povezavo z napravo Pisarna 1 …"), 1u) << events();
  ASSERT_EQ(opened_.size(), 1u);
  // "Pisarna 1|dev-a1|" is 9 + 1 + 6 + 1 = 17 characters. The size check below then asks for at
  // least three more, since the server picks the session id and its text is not known here.
  EXPECT_EQ(opened_[0].substr(0, 17), "Pisarna 1|dev-a1|");
  EXPECT_GT(opened_[0].size(), 19u);  // the session id of the reply
}

TEST_F(FleetFlow, ARowWithoutAnIdIsNotConnected) {
  frame(pages::ConnectRequest{"", "Brez"});
  EXPECT_FALSE(s_.connect.reply.busy());
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Povezava na Brez ni mogoča: strežnik za to napravo ni poslal oznake."}));
  // Without a name the sentence closes up instead of leaving a gap where the name would stand.
  EXPECT_EQ(fleet::connect_without_id_text(""), "Povezava ni mogoča: strežnik za to napravo ni poslal oznake.");
  // Gives a connect that was started by mistake time to reach the server; without the pause the
  // check below could pass before the request arrives.
  Sleep(200);
  // Looks through the whole request log, because with an empty id there is no single path to ask
  // for.
  for (const auto& r : test_server().control("GET", "/__test/requests"))
    EXPECT_EQ(r["path"].get<std::string>().find("/connect"), std::string::npos) << r["path"];
}

TEST_F(FleetFlow, AFailedConnectLeavesItsTextForTheEndOfTheFrame) {
  test_server().control("POST", "/__test/script", {{"method", "POST"}, {"path", "/api/devices/dev-a1/connect"},
                                                   {"status", 503}, {"body", {{"title", "Relej ne odgovarja."}}},
                                                   {"delay", 2}});  // late: the frame that starts it ends first
  s_.pending_error = "stara napaka";
  frame(pages::ConnectRequest{"dev-a1", "Pisarna 1"});
  EXPECT_EQ(s_.pending_error, "");  // a new connect empties it
  ASSERT_TRUE(frames_until([&] { return !s_.pending_error.empty(); }));
  // The flow leaves this text in pending_error and shows nothing itself; end_of_frame() turns it
  // into a toast, as LeftTextsBecomeToastsInTheirOrder checks.
  EXPECT_EQ(s_.pending_error, "Povezava na Pisarna 1 ni mogoča: Relej ne odgovarja.");
  EXPECT_TRUE(opened_.empty());
}

TEST_F(FleetFlow, AWarningIsShownAndTheSessionStillOpens) {
  // The scripted body replaces the server's own reply, so the session id is known and the opened
  // entry can be compared in full. The warning becomes a toast and does not hold up the session.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/dev-a1/connect"},
                         {"body", {{"sessionId", "s-w"}, {"viewer", {{"path", "/relay/viewer/s-w"}, {"ticket", "t"}}},
                                   {"warning", "Agent je star."}, {"autoSignInHandled", true}}}});
  frame(pages::ConnectRequest{"dev-a1", "Pisarna 1"});
  ASSERT_TRUE(frames_until([&] { return !opened_.empty(); }));
  EXPECT_EQ(opened_[0], "Pisarna 1|dev-a1|s-w");
  EXPECT_EQ(logged("Agent je star."), 1u) << events();
}

TEST_F(FleetFlow, BusyDeviceAsksToJoinAndConnectsAgainWithoutASecondToast) {
  test_server().control("POST", "/__test/fleet", {{"busy", {"dev-a1"}}, {"polls", {"pending", "allowed"}}});
  frame(pages::ConnectRequest{"dev-a1", "Pisarna 1"});
  // connect_step runs after dialog_step, so the question has entered the slot but has not been
  // shown yet. That leaves room to queue the answer before the next frame shows it.
  ASSERT_TRUE(frames_until([&] { return pages::holds_flow<fleet::JoinQuestion>(s_.dialog.current); }));
  EXPECT_TRUE(s_.pending_error.empty());  // never shown as an error
  answers_ = {kit::dialog_confirmed};
  frame();
  ASSERT_EQ(shown_.back(),
            "Pisarna 1 je zaseden|Na tem računalniku je že povezan drug tehnik. Naj ga vprašam za dovoljenje, da se "
            "povežeš tudi ti?");
  EXPECT_TRUE(pages::holds_flow<fleet::JoinWaiting>(s_.dialog.current));
  ASSERT_TRUE(frames_until([&] { return !opened_.empty(); }));
  EXPECT_EQ(requests("/api/devices/dev-a1/join-request").size(), 1u);
  // The first connect was refused as busy and the second followed the permission. The progress
  // text is still logged once, because connect_again() shows no toast of its own.
  EXPECT_EQ(requests("/api/devices/dev-a1/connect").size(), 2u);
  EXPECT_EQ(logged("Vzpostavljam povezavo z napravo Pisarna 1"), 1u) << events();
  EXPECT_TRUE(pages::is_idle(s_.dialog.current));
}

TEST_F(FleetFlow, DeniedAndSilentJoinsEndInAMessage) {
  struct Case {
    const char* status;
    const char* text;
  } cases[] = {{"denied", "Tehnik ni dovolil povezave."}, {"expired", "Tehnik ni odgovoril pravočasno."},
               {"", "Tehnik ni odgovoril pravočasno."}};
  // "expired" and an empty status give the same text: whatever is not a clear refusal here reads
  // as a technician who did not answer in time.
  for (const Case& c : cases) {
    test_server().control("POST", "/__test/fleet", {{"reset", true}});
    test_server().control("POST", "/__test/fleet", {{"busy", {"dev-a1"}}, {"initial", c.status}});
    // Starts each case with an empty slot and queue; otherwise the message left by the case before
    // could satisfy the wait below.
    s_.dialog = pages::DialogQueue{};
    frame(pages::ConnectRequest{"dev-a1", "Pisarna 1"});
    ASSERT_TRUE(frames_until([&] { return pages::holds_flow<fleet::JoinQuestion>(s_.dialog.current); }));
    answers_ = {kit::dialog_confirmed};
    ASSERT_TRUE(frames_until([&] { return std::holds_alternative<pages::dialog::Message>(s_.dialog.current); })) << c.status;
    // The wait ends once the message is in the slot; this further frame makes sure it has been
    // shown before shown_ is read.
    frame();
    EXPECT_EQ(shown_.back(), std::string("Dostop ni odobren|") + c.text) << c.status;
    EXPECT_TRUE(opened_.empty());
  }
}

TEST_F(FleetFlow, ABusyAnswerWaitsForAFormBeingFilledIn) {
  test_server().control("POST", "/__test/fleet", {{"busy", {"dev-a1"}}});
  // With answers_ empty this message stays open through the frames that follow, so the question
  // about the busy device has to queue behind it.
  s_.dialog.current = pages::dialog::Message{kit::dialog_message("Obrazec", "se izpolnjuje")};
  frame(pages::ConnectRequest{"dev-a1", "Pisarna 1"});
  ASSERT_TRUE(frames_until([&] { return !s_.dialog.waiting.empty(); }));
  EXPECT_TRUE(std::holds_alternative<pages::dialog::Message>(s_.dialog.current));
  answers_ = {kit::dialog_confirmed};  // the message is answered; the question comes next
  ASSERT_TRUE(frames_until([&] { return pages::holds_flow<fleet::JoinQuestion>(s_.dialog.current); }));
}

// ---- realtime events ----

TEST_F(FleetFlow, FiveOfflineEventsInOneFrameReloadTheListOnce) {
  s_.device_list.loaded = true;
  // The last refresh lies well beyond the minimum gap between reloads, so the first event may
  // reload the list in this very frame.
  s_.device_list_refreshed_at = Clock::now() - std::chrono::seconds(30);
  for (int i = 0; i < 5; ++i) push(json{{"type", "DeviceOffline"}, {"deviceId", "d" + std::to_string(i)}});
  events_frame();
  EXPECT_FALSE(s_.device_list.loaded);
  // Plays the part of the arrived reply. If the burst had left another reload due, one of the next
  // frames would clear the flag again.
  s_.device_list.loaded = true;
  for (int i = 0; i < 3; ++i) events_frame();
  EXPECT_TRUE(s_.device_list.loaded);
  EXPECT_NE(events().find("event DeviceOffline\n"), std::string::npos) << events();
}

TEST_F(FleetFlow, NewComputerAwaitingApprovalIsApprovedAndTheListReloadsAtOnce) {
  s_.device_list.loaded = true;
  // The tag is written with capitals here and in lower case in the next test; both are recognised,
  // so its letter case does not matter.
  push(json{{"type", "DeviceRegistered"},
            {"payload", {{"id", "dev-new"}, {"isDisabled", true}, {"tags", {"Awaiting-Approval"}},
                         {"displayName", "Kuhinja"}, {"customerName", "Kmetija"}}}});
  events_frame();
  EXPECT_FALSE(s_.device_list.loaded);  // reloaded at once, the 3 s gap notwithstanding
  // The toast names the computer by displayName, with the customer in brackets. The next test has
  // neither and falls back to the hostname.
  EXPECT_EQ(toasts(), (std::vector<std::string>{"1 Nov računalnik čaka odobritev: Kuhinja (stranka Kmetija)"}));
  // The question holds the frame while it is open, so it waits until the frame has sent the reload.
  EXPECT_TRUE(pages::is_idle(s_.dialog.current));
  for (int i = 0; i < 50 && pages::is_idle(s_.dialog.current); ++i)
    w_.frame([&](kit::Ui& ui) {
      realtime_step(s_, ui, metrics_, Clock::now());
      keep_device_list_loaded(ui, s_.device_list, client_);
    });
  ASSERT_TRUE(std::holds_alternative<pages::dialog::JobConfirm>(s_.dialog.current));
  // The question may open only after the reload went out, so by now the fetch is either still
  // running or already done.
  EXPECT_TRUE(s_.device_list.list_reply.busy() || s_.device_list.loaded);
  answers_ = {kit::dialog_confirmed};
  bool reload = false;
  // Calls dialog_step directly because frame() would use up the reload effect that this loop waits
  // for. 300 rounds of 20 ms allow at least 6 s.
  for (int i = 0; i < 300 && !reload; ++i) {
    w_.frame([&](kit::Ui& ui) { reload = pages::dialog_step(ui, s_.dialog, ctx_).reload_device_list; });
    Sleep(20);
  }
  EXPECT_TRUE(reload);
  EXPECT_EQ(shown_[0], "Odobri računalnik|Odobrim »Kuhinja (stranka Kmetija)«? Po odobritvi ga boste lahko povezali "
                       "na oddaljeno sejo.");
  EXPECT_EQ(requests("/api/devices/dev-new/enable").size(), 1u);
  EXPECT_EQ(logged("Računalnik je odobren."), 1u) << events();
}

TEST_F(FleetFlow, ARegistrationWhileTheSlotIsBusyOnlyToasts) {
  s_.dialog.current = pages::dialog::Message{kit::dialog_message("x", "y")};
  push(json{{"type", "DeviceRegistered"},
            {"payload", {{"id", "dev-new"}, {"isDisabled", true}, {"tags", {"awaiting-approval"}}, {"hostname", "h"}}}});
  events_frame();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"1 Nov računalnik čaka odobritev: h"}));
  // Unlike a join request, which queues behind a busy slot, this news leaves neither a pending
  // decision nor a waiting dialog: the toast is its one trace.
  EXPECT_FALSE(s_.new_device_decision);
  EXPECT_TRUE(s_.dialog.waiting.empty());
}

TEST_F(FleetFlow, RejectingRevokesThenDeletes) {
  // The job is called directly, without a dialog; true stands for rejecting the computer.
  const api::ApiResult r = fleet::decide_new_device_job(client_, "dev-x", true);
  ASSERT_TRUE(r);
  EXPECT_EQ(requests("/api/devices/dev-x/revoke").size(), 1u);
  // Requests are matched by their full path, so the revoke call is not counted here and the one
  // entry left is the deletion.
  const auto deleted = requests("/api/devices/dev-x");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0]["method"], "DELETE");
}

TEST_F(FleetFlow, AJoinRequestForThisTechnicianDeclinedSendsAllowFalse) {
  // This request concerns a session held by someone else and is dropped without a question.
  push(json{{"type", "JoinRequested"},
            {"payload", {{"holderId", "someone-else"}, {"requesterName", "Ana"}, {"deviceName", "PC"}, {"id", "jr-x"}}}});
  events_frame();
  EXPECT_TRUE(pages::is_idle(s_.dialog.current));
  push(json{{"type", "JoinRequested"},
            {"payload", {{"holderId", "u-7"}, {"requesterName", "Ana"}, {"deviceName", "PC"}, {"id", "jr-9"}}}});
  events_frame();
  ASSERT_TRUE(std::holds_alternative<pages::dialog::JoinAnswer>(s_.dialog.current));
  answers_ = {kit::dialog_cancelled};
  // Waits for both the sent answer and the empty slot, since the reply to the request may arrive
  // some frames later. Cancelling counts as a refusal and is sent to the server, not kept silent.
  ASSERT_TRUE(frames_until([&] { return !requests("/api/join-requests/jr-9/respond").empty() && pages::is_idle(s_.dialog.current); }));
  EXPECT_EQ(shown_[0], "Zahteva za dostop|Ana se želi povezati na PC, kjer si povezan(-a) ti. Dovolim?");
  // The log keeps the body as text, so it is parsed first and compared as JSON.
  EXPECT_EQ(json::parse(requests("/api/join-requests/jr-9/respond")[0]["body"].get<std::string>()),
            (json{{"allow", false}}));
  EXPECT_NE(events().find("join answer false\n"), std::string::npos) << events();
}

TEST_F(FleetFlow, JoinRequestsWaitBehindABusySlotButOnlyTheNewestFew) {
  const auto join = [&](int i) {
    push(json{{"type", "JoinRequested"},
              {"payload", {{"holderId", "u-7"}, {"requesterName", "Ana"}, {"deviceName", "PC"}, {"id", "jr-" + std::to_string(i)}}}});
  };
  const auto waiting_ids = [&] {
    std::vector<std::string> ids;
    for (const pages::DialogState& d : s_.dialog.waiting)
      if (const auto* j = std::get_if<pages::dialog::JoinAnswer>(&d)) ids.push_back(j->request_id);
    return ids;
  };
  s_.dialog.current = pages::dialog::Message{kit::dialog_message("Sporočilo", "Prebrano?")};
  // Not a join question, so the limit must neither count it nor push it out when the flood comes.
  s_.dialog.waiting.push_back(pages::dialog::Message{kit::dialog_message("Drugo", "Čaka.")});
  // A colleague or two: every question waits in arrival order.
  join(1);
  join(2);
  events_frame();
  EXPECT_EQ(waiting_ids(), (std::vector<std::string>{"jr-1", "jr-2"}));
  // A flood from the hub: only the newest questions stay, the technician's own dialog too.
  for (int i = 3; i < 5000; ++i) join(i);
  events_frame();
  std::vector<std::string> newest;
  for (int i = 5000 - int(max_waiting_join_questions); i < 5000; ++i) newest.push_back("jr-" + std::to_string(i));
  EXPECT_EQ(waiting_ids(), newest);
  // One more than the limit: the technician's own message still stands at the front of the queue.
  ASSERT_EQ(s_.dialog.waiting.size(), max_waiting_join_questions + 1);
  EXPECT_TRUE(std::holds_alternative<pages::dialog::Message>(s_.dialog.waiting.front()));
  EXPECT_TRUE(std::holds_alternative<pages::dialog::Message>(s_.dialog.current));
}

TEST_F(FleetFlow, AJoinRequestTheHubRepeatsIsAskedOnce) {
  const auto join = [](const std::string& id) {
    return json{{"type", "JoinRequested"},
                {"payload", {{"holderId", "u-7"}, {"requesterName", "Ana"}, {"deviceName", "PC"}, {"id", id}}}};
  };
  // The first event takes the free slot; the other 49 carry the id of the question already there
  // and are dropped.
  for (int i = 0; i < 50; ++i) push(join("jr-same"));
  events_frame();
  const auto* shown = std::get_if<pages::dialog::JoinAnswer>(&s_.dialog.current);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->request_id, "jr-same");
  EXPECT_TRUE(s_.dialog.waiting.empty());
  // One waiting behind it is not queued twice either.
  for (const char* id : {"jr-2", "jr-same", "jr-2", "jr-3"}) push(join(id));
  events_frame();
  // Of the four ids pushed, "jr-same" is in the slot and the second "jr-2" is already waiting,
  // which leaves jr-2 and jr-3. Repeats are thus looked for in both places.
  std::vector<std::string> waiting;
  for (const pages::DialogState& st : s_.dialog.waiting)
    if (const auto* j = std::get_if<pages::dialog::JoinAnswer>(&st)) waiting.push_back(j->request_id);
  EXPECT_EQ(waiting, (std::vector<std::string>{"jr-2", "jr-3"}));
}

TEST_F(FleetFlow, TheBellStaysShutWhileAJoinRequestAwaitsTheAnswer) {
  const auto click_bell = [&] {
    // The bell has no known place until a frame has laid it out. The click is then fed in as
    // input, and the second frame acts on it.
    w_.frame([&](kit::Ui& ui) { tools_step(s_, ui, Clock::now()); });
    const gfx::Rect r = bell_rect(w_.ui());
    w_.move(r.x + r.w / 2, r.y + r.h / 2);
    w_.press(r.x + r.w / 2, r.y + r.h / 2);
    w_.release(r.x + r.w / 2, r.y + r.h / 2);
    w_.frame([&](kit::Ui& ui) { tools_step(s_, ui, Clock::now()); });
  };
  s_.dialog.current = pages::dialog::JoinAnswer{"jr-1", kit::dialog_confirm("Zahteva za dostop", "Dovolim?", "Dovoli", false)};
  click_bell();
  EXPECT_FALSE(s_.notifications_open);
  // The same click with an empty slot opens the list, which proves that the first click did hit
  // the bell and was held back by the question.
  s_.dialog.current = pages::dialog::Idle{};
  click_bell();
  EXPECT_TRUE(s_.notifications_open);
}

TEST_F(FleetFlow, AnEnlargedPreviewOfALostGraphicsDeviceIsDropped) {
  s_.device_page = new_shown_page(*pages::find_page(pages::PageKind::Device));
  s_.device_page->device_id = "dev-1";
  // A generation one above the renderer's own marks the picture as made on another graphics
  // device. The enlarged view must go with it, since it would have no picture left to show.
  s_.device_page->device.preview_picture = device::PagePicture{nullptr, 320, 180, w_.ui().renderer.device_generation + 1};
  s_.device_page->device.preview_enlarged = true;
  w_.frame([&](kit::Ui& ui) { end_of_frame(s_, ui, Clock::now()); });
  EXPECT_FALSE(s_.device_page->device.preview_picture);
  EXPECT_FALSE(s_.device_page->device.preview_enlarged);
}

// What the frame left behind becomes toasts at its end: the connect failure,
// the page's notice, then the network page's message ("!" marks an error).
TEST_F(FleetFlow, LeftTextsBecomeToastsInTheirOrder) {
  s_.device_page = new_shown_page(*pages::find_page(pages::PageKind::Device));
  s_.device_page->device_id = "dev-1";
  s_.pending_error = "Povezava na A ni mogoča: x";
  s_.device_page->notice = "Ukaz je poslan.";
  s_.network_page.status = "!Pregled ni uspel.";
  w_.frame([&](kit::Ui& ui) { end_of_frame(s_, ui, Clock::now()); });
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Povezava na A ni mogoča: x", "0 Ukaz je poslan.", "2 Pregled ni uspel."}));
  // The texts are emptied once shown; otherwise each later frame would show the same toasts again.
  EXPECT_TRUE(s_.pending_error.empty());
  EXPECT_TRUE(s_.device_page->notice.empty());
  EXPECT_TRUE(s_.network_page.status.empty());
}

TEST_F(FleetFlow, NotificationsGoFirstAndCountAsUnread) {
  // Already in the list, not counted as unread. The pushed one counts although its payload says
  // "read": arrivals are counted, not the flag.
  s_.notifications = {json{{"id", "old"}}};
  push(json{{"type", "Notification"}, {"payload", {{"id", "new"}, {"read", true}}}});
  events_frame();
  ASSERT_EQ(s_.notifications.size(), 2u);
  EXPECT_EQ(s_.notifications[0]["id"], "new");
  EXPECT_EQ(s_.unread_notifications, 1u);

  // A flood keeps the newest ones only; every one still counts as unread.
  for (std::size_t i = 0; i < max_kept_notifications; ++i) push(json{{"type", "Notification"}, {"payload", {{"id", i}}}});
  events_frame();
  ASSERT_EQ(s_.notifications.size(), max_kept_notifications);
  EXPECT_EQ(s_.notifications.front()["id"], max_kept_notifications - 1);
  EXPECT_EQ(s_.notifications.back()["id"], 0u);
  // The unread count is not bound by the list's limit: it also includes "new", which the flood
  // pushed out.
  EXPECT_EQ(s_.unread_notifications, 1u + max_kept_notifications);
}

TEST_F(FleetFlow, LiveMetricsKeepTheLast120SamplesOfTheOpenDevice) {
  std::vector<device::MetricSample> samples;
  json latest;
  metrics_ = LiveMetrics{std::string("dev-1"), &samples, &latest};
  // 121 samples exceed the limit by one, so the sample with cpu 0 falls out and the list runs from
  // 1 to 120. "DEV-1" still matches the open "dev-1": ids are compared without regard to letter
  // case.
  for (int i = 0; i < 121; ++i)
    push(json{{"type", "DeviceMetrics"}, {"deviceId", "DEV-1"}, {"payload", {{"cpu", i}, {"netRx", 2048}}}});
  // Sent last on purpose: if the other device's sample were taken, 999 would show up both at the
  // end of the list and in latest.
  push(json{{"type", "DeviceMetrics"}, {"deviceId", "dev-2"}, {"payload", {{"cpu", 999}}}});
  events_frame();
  ASSERT_EQ(samples.size(), 120u);
  EXPECT_FLOAT_EQ(samples.front().cpu, 1);
  EXPECT_FLOAT_EQ(samples.back().cpu, 120);
  // The event's 2048 is stored as 2, so the sample holds the rate divided by 1024.
  EXPECT_FLOAT_EQ(samples.back().net_rx, 2);
  EXPECT_EQ(latest["cpu"], 120);
}

}  // namespace
}  // namespace vv::shell

namespace vv::shell {
namespace {

TEST(DeviceListReload, AReloadAskedForDuringAFetchFollowsItsReply) {
  fleet::DeviceListState list;
  // An open channel is what makes the list count as being fetched, so the mark below falls in the
  // middle of a fetch.
  list.list_reply.channel = make_channel<fleet::DeviceListReply>();
  fleet::mark_device_list_stale(list);
  list.list_reply.channel->send(fleet::DeviceRows{nlohmann::json{{"id", "a"}}});
  EXPECT_FALSE(fleet::take_device_list_reply(list, fleet::ListTaker::Page));
  EXPECT_FALSE(list.loaded);  // the reply may predate the news: fetched once more
  EXPECT_EQ(list.rows.size(), 1u);
  // This second fetch has no mark set during it, so its reply finally counts as current and ends
  // the reloading.
  list.list_reply.channel = make_channel<fleet::DeviceListReply>();
  list.list_reply.channel->send(fleet::DeviceRows{});
  EXPECT_FALSE(fleet::take_device_list_reply(list, fleet::ListTaker::Page));
  EXPECT_TRUE(list.loaded);
}

}  // namespace
}  // namespace vv::shell
