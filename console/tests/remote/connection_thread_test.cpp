// The connection thread against the test relay: ticket first, the first
// settings, acknowledgements, round trips, reconnection and the session's end.
#include <gtest/gtest.h>

#include "session/connection_rules.h"
#include "relay_fixture.h"
#include "support/checked.h"
#include "support/test_hooks.h"

namespace vv::remote {
namespace {

using namespace testing;

// The agent has taken the ticket and answered the first settings.
bool agent_answered() { return relay_state()["acks"].size() >= 1; }

// Builds the three messages expected after the ticket: the view settings, action 5 with the
// quality and action 7 with the frame rate, as hex parted by "|". The flags are read from the live
// session, so the call belongs after the connection is up.
std::string first_settings_hex(std::uint8_t quality, std::uint8_t fps, const SessionShared& s) {
  return hex(session::encode_view_settings(
             session::first_view_settings(media_foundation_present(), false, false, view_flags(s)))) +
         "|" + hex(session::encode_action(5, quality)) + "|" + hex(session::encode_action(7, fps));
}

// Works on its own copy and drops the messages whose hex begins with 88, the frame
// acknowledgements. Their number and place depend on when pictures arrive, so a comparison of the
// other messages has to leave them out.
std::vector<std::string> without_acks(std::vector<std::string> v) {
  std::erase_if(v, [](const std::string& h) { return h.rfind("88", 0) == 0; });
  return v;
}

// Joins at most n entries in the form of first_settings_hex; a shorter list simply gives a shorter
// text, which then fails the comparison instead of reading past the end.
std::string joined(const std::vector<std::string>& v, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n && i < v.size(); ++i) out += (i ? "|" : "") + v[i];
  return out;
}

TEST(ConnectionThread, SendsTheTicketFirstThenExactlyTheFirstSettings) {
  // A screen choice left in this variable would queue a fourth message after the first settings
  // and break the exact comparison below.
  vv::testing_support::set_hook_variable(L"KX_TEST_SCREEN", nullptr);
  RunningConnection c(77, 30);
  // Both conditions are needed: the acknowledgement can reach the relay before the queued actions
  // do.
  ASSERT_TRUE(wait_until([&] { return agent_answered() && without_acks(received(c.session_id)).size() >= 3; }))
      << relay_state().dump();
  const auto state = relay_state();
  // Must stop the test on failure, because the next line reads element 0.
  ASSERT_EQ(state["first_messages"].size(), 1u);
  EXPECT_EQ(state["first_messages"][0], hex(c.ticket));
  EXPECT_EQ(state["bad_tickets"], 0);
  // The agent answers the view settings with a picture whose acknowledgement
  // may overtake the queued actions (its slot goes first); apart from it the
  // connection sent exactly the first settings.
  const auto got = without_acks(received(c.session_id));
  // The whole list is joined, not just three entries, so one surplus message also fails.
  EXPECT_EQ(joined(got, got.size()), first_settings_hex(77, 30, *c.session));
  EXPECT_EQ(state["acks"], nlohmann::json::array({1}));
  EXPECT_TRUE(c.session->connected.load());
  EXPECT_EQ(get_text(c.session->status_text), "");
  EXPECT_NE(get_text(c.session->progress_text).find("Povezan na strežnik (vrata " + std::to_string(test_server().port) + ")"),
            std::string::npos);
  std::lock_guard lock(c.session->picture_lock);
  EXPECT_EQ(c.session->picture.screen_width, 1280u);
  EXPECT_EQ(c.session->picture.screen_height, 720u);
}

TEST(ConnectionThread, MeasuresTheRoundTripFromItsPongs) {
  RunningConnection c(80, 60);
  ASSERT_TRUE(wait_until([&] { return c.session->last_rtt_ms.load() > 0; }));
  EXPECT_GE(relay_state()["pings"].get<int>(), 1);
  std::lock_guard lock(c.session->quality.lock);
  EXPECT_GE(c.session->quality.value.rtt_count, 1u);
  // The largest round trip can't be below the average. With samples of 4 and 9 ms the sum is 13,
  // the average 6 after integer division, and the maximum 9.
  EXPECT_GE(c.session->quality.value.rtt_max, c.session->quality.value.rtt_sum / c.session->quality.value.rtt_count);
}

TEST(ConnectionThread, ALatePongLeavesNoRoundTrip) {
  test_server().control("POST", "/__test/relay/reset");
  RunningConnection c(80, 60);
  ASSERT_TRUE(wait_until([&] { return c.session->connected.load(); }));
  // A normal round trip has to be there first, otherwise the 0 awaited further down could be the
  // starting value.
  ASSERT_TRUE(wait_until([&] { return c.session->last_rtt_ms.load() > 0; }));
  test_server().control("POST", "/__test/relay/config", {{"pong_delay", 7.0}});
  // Within 6 s of the next unanswered ping the round trip is given up as 0.
  ASSERT_TRUE(wait_until([&] { return c.session->last_rtt_ms.load() == 0; }));
  std::uint64_t count;
  {
    // The lock lives in a scope of its own, so that it is not held while the waits below let the
    // connection thread go on measuring.
    std::lock_guard lock(c.session->quality.lock);
    count = c.session->quality.value.rtt_count;
  }
  // The late pong itself arrives after 7 s and is ignored.
  const int pings = relay_state()["pings"].get<int>();
  // One more ping at the relay shows that the thread kept pinging after it gave up a round trip;
  // the number of samples must still be the one read before.
  ASSERT_TRUE(wait_until([&] { return relay_state()["pings"].get<int>() >= pings + 1; }));
  std::lock_guard lock(c.session->quality.lock);
  EXPECT_EQ(c.session->quality.value.rtt_count, count);
  // The relay is shared through test_server(), so a delay left here would carry over to later
  // users of it.
  test_server().control("POST", "/__test/relay/config", {{"pong_delay", 0.0}});
}

TEST(ConnectionThread, ADroppedRelayReconnectsOnceWithAnEmptyQueue) {
  RunningConnection c(60, 25);
  ASSERT_TRUE(wait_until([&] { return agent_answered() && without_acks(received(c.session_id)).size() == 3; }));
  EXPECT_EQ(c.session->reconnect_count.load(), 0u);
  // Counts all messages, acknowledgements included, because it is used below as an index into the
  // unfiltered list.
  const auto before = received(c.session_id).size();
  const auto dropped_at = std::chrono::steady_clock::now();
  test_server().control("POST", "/__test/relay/drop");
  ASSERT_TRUE(wait_until([&] { return !c.session->connected.load(); }));
  queue_message(*c.session, session::encode_message(0x8B, "zastarelo"));  // dropped: not connected
  // Each connection sends three first settings, so two connections give at least 6 messages once
  // the acknowledgements are taken out.
  ASSERT_TRUE(wait_until([&] {
    return relay_state()["connections"] == 2 && without_acks(received(c.session_id)).size() >= 6;
  }));
  const auto took = std::chrono::steady_clock::now() - dropped_at;
  std::printf("reconnected %lld ms after the drop\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(c.session->reconnect_count.load(), 1u);
  auto got = received(c.session_id);
  // Cuts the list at the old length first and filters afterwards; the other order would shift the
  // index by the acknowledgements of the first connection.
  auto second = without_acks(std::vector<std::string>(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()));
  EXPECT_EQ(joined(second, 3), first_settings_hex(60, 25, *c.session));
  // The text stands unchanged inside the encoded message, so its hex would show up in whichever
  // message carried it, on either connection.
  for (const auto& h : got) EXPECT_EQ(h.find(hex("zastarelo")), std::string::npos);
  const auto state = relay_state();
  EXPECT_EQ(state["first_messages"].size(), 2u);
  // The second connection opens with the same ticket as the first.
  EXPECT_EQ(state["first_messages"][1], hex(c.ticket));
}

TEST(ConnectionThread, ACloseWithoutTheReasonEndedIsADrop) {
  RunningConnection c(60, 25);
  ASSERT_TRUE(wait_until(agent_answered));
  test_server().control("POST", "/__test/relay/close", {{"reason", "maintenance"}, {"code", 1001}});
  // The flag alone would not do: it can still be true from the old connection when the wait
  // begins. The relay's count of 2 proves that the new one was made.
  ASSERT_TRUE(wait_until([&] { return relay_state()["connections"] == 2 && c.session->connected.load(); }));
  EXPECT_EQ(c.session->reconnect_count.load(), 1u);
  EXPECT_FALSE(c.session->customer_ended.load());
}

TEST(ConnectionThread, EndedByTheServerOrTheCustomerStopsWithoutANewConnection) {
  // The hex bodies are status messages: 05 is the message type, 02 the code for the end, and the
  // rest the text. An empty text is replaced by a default sentence, a given one is shown as it
  // came.
  struct Case {
    const char* name;
    const char* path;
    nlohmann::json body;
    const char* status;
  } cases[] = {
      {"relay close ended", "/__test/relay/close", {{"reason", "ended"}, {"code", 1000}}, "Seja je končana."},
      {"status 2 empty", "/__test/relay/send", {{"hex", {"0502"}}}, "Stranka je končala sejo."},
      {"status 2 text", "/__test/relay/send", {{"hex", {"0502" + hex("Adijo")}}}, "Adijo"},
  };
  // Each case has a connection of its own; a relay count of 1 after the thread has ended shows
  // that no reconnection was tried.
  for (const auto& cs : cases) {
    RunningConnection c(60, 25);
    ASSERT_TRUE(wait_until([&] { return agent_answered(); })) << cs.name;
    test_server().control("POST", cs.path, cs.body);
    ASSERT_TRUE(wait_until([&] { return c.ended.load(); })) << cs.name;
    EXPECT_TRUE(c.session->customer_ended.load()) << cs.name;
    EXPECT_FALSE(c.session->connected.load()) << cs.name;
    EXPECT_EQ(get_text(c.session->status_text), cs.status) << cs.name;
    EXPECT_EQ(c.session->last_rtt_ms.load(), 0u) << cs.name;
    EXPECT_EQ(relay_state()["connections"], 1) << cs.name;
  }
}

TEST(ConnectionThread, AStatusThatIsNotTheEndOnlySetsTheText) {
  RunningConnection c(60, 25);
  ASSERT_TRUE(wait_until(agent_answered));
  // The same message type with code 03: the text is taken over, but the thread goes on.
  test_server().control("POST", "/__test/relay/send", {{"hex", {"0503" + hex("Zaklenjeno")}}});
  ASSERT_TRUE(wait_until([&] { return get_text(c.session->status_text) == "Zaklenjeno"; }));
  EXPECT_FALSE(c.ended.load());
}

TEST(ConnectionThread, TestScreenChoiceIsQueuedAfterEveryConnection) {
  // A value is taken only if it is a number that fits one byte: "2" and "+0" give monitors 2 and
  // 0, while "300" is above 255 and "-1" below 0, so neither gives a message.
  struct Case {
    const wchar_t* value;
    std::optional<std::uint8_t> monitor;
  } cases[] = {{L"2", 2}, {L"+0", 0}, {L"300", std::nullopt}, {L"-1", std::nullopt}};
  for (const auto& cs : cases) {
    // Set before the connection starts, since the choice is sent right after the first settings.
    vv::testing_support::set_hook_variable(L"KX_TEST_SCREEN", cs.value);
    RunningConnection c(50, 20);
    const std::size_t want = cs.monitor ? 4 : 3;
    ASSERT_TRUE(wait_until([&] { return agent_answered() && without_acks(received(c.session_id)).size() >= want; }));
    const auto got = without_acks(received(c.session_id));
    // An exact count, so that for "300" and "-1" a fourth message with a wrapped or clipped number
    // would fail.
    ASSERT_EQ(got.size(), want);
    if (cs.monitor) {
      EXPECT_EQ(got[3], hex(session::encode_action(4, *cs.monitor)));
    }
  }
  vv::testing_support::set_hook_variable(L"KX_TEST_SCREEN", nullptr);
}

TEST(ConnectionThread, DirectPathMessagesAreRoutedAndRelayPicturesDroppedWhileDirect) {
  RunningConnection c(60, 25);
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 1; }));
  // Taken after the first picture was acknowledged, so the later comparison counts only pictures
  // from the path changes on.
  const auto handled = c.session->pictures_received.load();
  test_server().control("POST", "/__test/relay/send", {{"hex", {"f401"}}});
  ASSERT_TRUE(wait_until([&] { return c.session->direct_path.load(); }));
  // One key-frame request for the change; the agent answers it with a relay picture that is dropped.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& h : received(c.session_id))
      if (h == hex(session::encode_action(3, 0))) return true;
    return false;
  }));
  // Has to be sent before the f400 below, so that this picture still arrives while the direct path
  // is on.
  test_server().control("POST", "/__test/relay/picture");
  test_server().control("POST", "/__test/relay/send", {{"hex", {"f400"}}});
  ASSERT_TRUE(wait_until([&] { return !c.session->direct_path.load(); }));
  ASSERT_TRUE(wait_until([&] { return c.session->pictures_received.load() > handled; }));
  int key_frames = 0;
  // A comparison adds 1 for each match. Two are expected: one for the switch to the direct path
  // and one for the switch back.
  for (const auto& h : received(c.session_id)) key_frames += h == hex(session::encode_action(3, 0));
  EXPECT_EQ(key_frames, 2);
  // Frames 2 and 3 came while direct and were dropped unacknowledged.
  ASSERT_TRUE(wait_until([&] { return relay_state()["acks"].size() >= 2; }));
  // Frame 1 came before the switch and frame 4 answers the request made on the way back, so those
  // two are acknowledged and the picture count grows by exactly one.
  EXPECT_EQ(relay_state()["acks"], nlohmann::json::array({1, 4}));
  EXPECT_EQ(c.session->pictures_received.load(), handled + 1);
}

// A relay that stops reading must not move the queue into the connection's
// own buffer: the messages wait in the session's queue, where the forwards'
// back-pressure sees them, and all go out once the relay reads again.
TEST(ConnectionThread, MessagesWaitInTheQueueWhileTheRelayStopsReading) {
  RunningConnection c(60, 25);
  ASSERT_TRUE(wait_until([&] { return c.session->connected.load(); }));
  ASSERT_TRUE(wait_until([&] { return !relay_state()["acks"].empty(); }));
  // 24 MiB unrecorded: the agent's record of every message would dwarf the test.
  test_server().control("POST", "/__test/relay/config", {{"stall_reading", true}, {"record_received", false}});
  // 24 MiB as forward data frames of a connection the agent does not know (it drops them).
  const std::size_t count = 768;
  // The length 5 is needed because the header contains zero bytes; without it the text would end
  // after \x07. The header is the type 8F and connection number 7 with its low byte first. 768
  // frames of 32 KiB make the 24 MiB.
  const std::string frame = std::string("\x8F\x07\x00\x00\x00", 5) + std::string(32 << 10, 'q');
  for (std::size_t i = 0; i < count; ++i) queue_message(*c.session, frame);
  // Takes the queue's lock at each call, since the connection thread removes messages meanwhile.
  const auto waiting = [&] {
    std::lock_guard lock(c.session->queue_lock);
    return c.session->queue.fifo.size();
  };
  // Gives the thread time to push out as much as the sockets accept; a look right after queueing
  // would find a full queue in any case.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // What the sockets on both sides hold is a few MiB; the rest must still be queued.
  EXPECT_GT(waiting(), count / 3);
  // A relay that is slow to read must not be taken for a dropped one.
  EXPECT_TRUE(c.session->connected.load());
  test_server().control("POST", "/__test/relay/config", {{"stall_reading", false}});
  EXPECT_TRUE(wait_until([&] { return waiting() == 0; }, std::chrono::seconds(120)));
  EXPECT_TRUE(c.session->connected.load());
  // The relay has read it all once it has the close that follows.
  c.session->window_closed = true;
  ASSERT_TRUE(wait_until([&] { return c.ended.load(); }));
  EXPECT_TRUE(wait_until([&] { return !relay_state()["closes"].empty(); }, std::chrono::seconds(120)));
}

TEST(ConnectionThread, AClosingWindowEndsTheThread) {
  RunningConnection c(60, 25);
  ASSERT_TRUE(wait_until([&] { return c.session->connected.load(); }));
  c.session->window_closed = true;
  ASSERT_TRUE(wait_until([&] { return c.ended.load(); }));
  EXPECT_FALSE(c.session->connected.load());
  // A window closed on this side is not an end by the customer, though both stop the thread.
  EXPECT_FALSE(c.session->customer_ended.load());
  // The thread can be done before the relay has handled the close, so its record is read only once
  // no connection is open.
  ASSERT_TRUE(wait_until([&] { return relay_state()["open"] == 0; }));
  // The Close frame carries no status code (the relay reads that as 0).
  const nlohmann::json closes = relay_state()["closes"];
  ASSERT_EQ(closes.size(), 1u) << closes.dump();
  EXPECT_EQ(closes[0]["session"], c.session_id);
  EXPECT_EQ(closes[0]["code"], 0) << closes.dump();
}

TEST(ConnectionThread, AnUnreachableRelayCountsItsAttempts) {
  // An auto-reset event that starts unsignalled.
  Session s = new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), false);
  ConnectionInputs in;
  in.client = testing_support::checked(api::connect("http://127.0.0.1:" + std::to_string(test_server().closed_port())));
  in.viewer_path = "/relay/viewer/nothing";
  in.ticket = "t";
  in.session = s;
  in.make_handler = [](const Session& s, const p2p::PeerHandle&) -> Result<std::unique_ptr<IncomingHandler>> {
    return std::unique_ptr<IncomingHandler>(std::make_unique<HeadlessHandler>(s));
  };
  // The lambda is mutable because the inputs are moved twice, into the lambda and from there into
  // connection_thread.
  std::thread t([in = std::move(in)]() mutable { connection_thread(std::move(in)); });
  ASSERT_TRUE(wait_until([&] { return get_text(s->progress_text) == "Strežnik ne odgovarja, poskus 3 …"; }));
  EXPECT_EQ(get_text(s->status_text), std::string(session::disconnected_status));
  // Attempts that never led to a connection are not reconnections, so this stays 0 while the
  // progress text counts up.
  EXPECT_EQ(s->reconnect_count.load(), 0u);
  // The flag makes the thread give up its attempts; the join depends on it.
  s->window_closed = true;
  t.join();
}

TEST(ConnectionThread, AFailedHandlerEndsTheThreadBeforeConnecting) {
  Session s = new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), false);
  // Clears what earlier tests left at the relay, otherwise the count of first messages at the end
  // would say nothing.
  test_server().control("POST", "/__test/relay/reset");
  ConnectionInputs in;
  in.client = testing_support::checked(api::connect(test_server().http()));
  in.viewer_path = "/relay/viewer/x";
  in.session = s;
  in.make_handler = [](const Session&, const p2p::PeerHandle&) -> Result<std::unique_ptr<IncomingHandler>> {
    return make_error("WIC ni na voljo.");
  };
  // Called directly on the test's thread: with the handler refused it returns by itself, without
  // the window being closed.
  connection_thread(std::move(in));
  EXPECT_EQ(get_text(s->progress_text), "Povezujem se na strežnik …");
  EXPECT_EQ(relay_state()["first_messages"].size(), 0u);
}

}  // namespace
}  // namespace vv::remote
