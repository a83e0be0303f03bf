/*
 * Checks the text records a hub connection sends and reads, the timing of its watch and ping
 * records, and the event queue behind it. Records are compared byte for byte, each ending in the
 * 0x1e separator, and received text goes through the parser, which yields events and a closed
 * flag. The timing test passes made-up time points to successive calls on one link, so each
 * expectation depends on the calls before it. The last tests cover a full queue, a thread told to
 * stop before it starts, and the error codes that count as would-block.
 */
#include <gtest/gtest.h>

#include "shell/hub_records.h"
#include "shell/realtime.h"

namespace vv::shell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(HubRecords, SentRecordsAreCompactSortedAndSeparated) {
  EXPECT_EQ(handshake_record(), "{\"protocol\":\"json\",\"version\":1}\x1e");
  EXPECT_EQ(ping_record(), "{\"type\":6}\x1e");
  EXPECT_EQ(invocation_record("WatchDevice", "d-1"), "{\"arguments\":[\"d-1\"],\"target\":\"WatchDevice\",\"type\":1}\x1e");
  // The id is encoded as a form value: a space becomes a plus, so a real plus has to become %2B to
  // stay distinct.
  EXPECT_EQ(hub_path("a+b/c=d e*-._~"), "/hubs/events?id=a%2Bb%2Fc%3Dd+e*-._%7E");
}

// A record yields an event only if its type is the integer 1 and its target is "event"; 1.0 and
// "1" do not match. Missing or empty arguments still give one null event. Type 7 sets closed and
// ends the parsing, so the event after it is not reported.
TEST(HubRecords, ReceivedMessages) {
  struct Case {
    std::string text;
    std::vector<std::string> events;
    bool closed;
  } cases[] = {
      {"{}\x1e", {}, false},
      {"{\"type\":1,\"target\":\"event\",\"arguments\":[{\"a\":1}]}\x1e{\"type\":1,\"target\":\"event\",\"arguments\":[2]}\x1e",
       {"{\"a\":1}", "2"}, false},
      {"{\"type\":1,\"target\":\"event\",\"arguments\":[3]}", {"3"}, false},  // last separator missing
      {"{\"type\":1,\"target\":\"other\",\"arguments\":[1]}\x1e", {}, false},
      {"{\"type\":1,\"target\":\"event\",\"arguments\":[]}\x1e{\"type\":1,\"target\":\"event\"}\x1e", {"null", "null"}, false},
      {"{\"type\":1.0,\"target\":\"event\",\"arguments\":[1]}\x1e{\"type\":\"1\",\"target\":\"event\"}\x1e", {}, false},
      {"\x1e\x1enot json\x1e[1]\x1e{\"type\":6}\x1e", {}, false},
      {"{\"type\":1,\"target\":\"event\",\"arguments\":[1]}\x1e{\"type\":7}\x1e{\"type\":1,\"target\":\"event\",\"arguments\":[2]}\x1e",
       {"1"}, true},
  };
  for (const auto& c : cases) {
    HubMessage m = parse_hub_message(c.text);
    std::vector<std::string> got;
    for (const auto& e : m.events) got.push_back(e.dump());
    EXPECT_EQ(got, c.events) << c.text;
    EXPECT_EQ(m.closed, c.closed) << c.text;
  }
}

TEST(HubRecords, DeeplyNestedEventIsDroppedAndTheRestKept) {
  // 13,000 levels once overflowed the UI thread's stack when the event was logged.
  const std::string deep = std::string(13000, '[') + std::string(13000, ']');
  const std::string text = "{\"type\":1,\"target\":\"event\",\"arguments\":[" + deep + "]}\x1e" +
                           "{\"type\":1,\"target\":\"event\",\"arguments\":[{\"ok\":true}]}\x1e";
  HubMessage m = parse_hub_message(text);
  // Stops the test here on a wrong count, since the next line indexes the first event.
  ASSERT_EQ(m.events.size(), 1u);
  EXPECT_EQ(m.events[0].dump(), "{\"ok\":true}");
  EXPECT_FALSE(m.closed);
}

TEST(HubPass, WatchChangesAndPingsOnAnInjectedClock) {
  const Clock::time_point t0{};
  HubLink link{std::nullopt, t0};
  const auto watch = [](const char* id) { return invocation_record("WatchDevice", id); };
  const auto unwatch = [](const char* id) { return invocation_record("UnwatchDevice", id); };

  HubPass p = hub_pass(link, std::nullopt, t0 + 1s);
  EXPECT_TRUE(p.watch_records.empty());
  EXPECT_FALSE(p.ping);
  p = hub_pass(link, std::string("A"), t0 + 2s);
  EXPECT_EQ(p.watch_records, std::vector<std::string>{watch("A")});
  // The link remembers the watched id from the previous pass, so the same id again sends nothing.
  p = hub_pass(link, std::string("A"), t0 + 3s);
  EXPECT_TRUE(p.watch_records.empty());
  p = hub_pass(link, std::string("B"), t0 + 4s);
  EXPECT_EQ(p.watch_records, (std::vector<std::string>{unwatch("A"), watch("B")}));
  // Exactly 15 s is not yet "more than 15 s"; watch records do not postpone the ping.
  p = hub_pass(link, std::nullopt, t0 + 15s);
  EXPECT_EQ(p.watch_records, std::vector<std::string>{unwatch("B")});
  EXPECT_FALSE(p.ping);
  p = hub_pass(link, std::nullopt, t0 + 15s + 200ms);
  ASSERT_TRUE(p.ping);
  EXPECT_EQ(*p.ping, ping_record());
  // Counted from the last ping, whatever else went out.
  EXPECT_FALSE(hub_pass(link, std::string("C"), t0 + 30s).ping);
  // The last ping went out at 15.2 s, so 30 s is only 14.8 s later, while 30.201 s is 15.001 s
  // later and due.
  EXPECT_TRUE(hub_pass(link, std::string("C"), t0 + 30s + 201ms).ping);
  EXPECT_FALSE(hub_pass(link, std::string("C"), t0 + 31s).ping);
}

TEST(RealtimeState, QueueIsBoundedAndTakenWhole) {
  RealtimeState s;
  for (std::size_t i = 0; i < realtime_queue_limit; ++i) EXPECT_TRUE(queue_event(s, static_cast<int>(i)));
  // False reports that an event was dropped, not that the new one was refused: 0 leaves, so the
  // queue runs from 1 to -1.
  EXPECT_FALSE(queue_event(s, -1));  // the oldest goes
  auto events = take_events(s);
  ASSERT_EQ(events.size(), realtime_queue_limit);
  EXPECT_EQ(events.front().get<int>(), 1);
  EXPECT_EQ(events.back().get<int>(), -1);
  EXPECT_TRUE(take_events(s).empty());
}

TEST(RealtimeState, StopSetBeforeStartEndsTheThreadAtOnce) {
  auto s = std::make_shared<RealtimeState>();
  s->stop = 1;
  // Runs on the test's own thread, so the test finishes only if the call returns; stop must be set
  // first.
  realtime_thread(s, nullptr, nullptr);
  EXPECT_EQ(s->status.load(), 0);
}

TEST(RealtimeThread, WouldBlockIncludesIoPending) {
  EXPECT_TRUE(is_would_block(make_sys_error(10035, "x")));
  EXPECT_TRUE(is_would_block(make_sys_error(997, "x")));
  EXPECT_FALSE(is_would_block(make_sys_error(10054, "x")));
}

}  // namespace
}  // namespace vv::shell
