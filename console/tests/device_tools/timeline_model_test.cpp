/*
 * Follows a device's history from the server's raw reply to the words on screen. build_timeline
 * turns the reply into display entries and event marks, compute_availability walks the marks to
 * measure up time and outages in a window of at most 30 days before now, and reachability_texts
 * puts the result into sentences and a level. The time of evaluation and the offset for display
 * are passed in as fixed values, so no result depends on the clock or zone of the computer running
 * the tests.
 */
#include <gtest/gtest.h>

#include "device_tools/load_trend_model.h"
#include "device_tools/timeline_model.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

constexpr std::int64_t now = 1772701620;  // 5. 3. 2026 09:07 UTC
constexpr std::int64_t day = 86400;

// The time is written as ISO text, as a server reply carries it, so build_timeline has to parse it
// back before the availability can come out right.
json event(std::int64_t t, const char* type) { return {{"timestamp", iso_utc_text(t)}, {"type", type}}; }

// Goes through build_timeline and not hand-made marks, so the availability tests also cover how
// events are read from a reply.
Availability availability_of(const json& events) {
  return compute_availability(build_timeline(json{{"ev", events}}, "dev-1").events, now);
}

// Known types have fixed labels, and a "command." prefix becomes "Ukaz " with the remainder kept,
// even when it is empty. Other types pass through unchanged, so an unknown event still shows
// something.
TEST(Timeline, EventLabels) {
  struct Case {
    const char* type;
    const char* label;
  } cases[] = {{"state.online", "Na zvezi"},
               {"state.offline", "Brez povezave"},
               {"state.reconnecting", "Povezava se obnavlja"},
               {"agent.reconnected", "Agent ponovno povezan"},
               {"power.shutdown", "Izklop ali ponovni zagon"},
               {"uninstall.started", "Odstranjevanje agenta"},
               {"command.power.reboot", "Ukaz power.reboot"},
               {"command.", "Ukaz "},
               {"Connected", "Connected"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(event_label(c.type), c.label) << c.type;
  // The check takes the finished label, not the event type, so changing the wording of a label
  // also affects which rows count as warnings.
  EXPECT_TRUE(warning_label("Brez povezave"));
  EXPECT_TRUE(warning_label("Povezava se obnavlja"));
  EXPECT_FALSE(warning_label("Na zvezi"));
}

TEST(Timeline, AvailabilityAndVerdict) {
  struct Case {
    const char* what;
    json events;
    // In this table 1 means the window holds an outage and 0 that it holds none; ReachabilityLines
    // below has the case for 2.
    int kind;
    // All in seconds. No row has more than one outage, so up and longest add up to window, as in
    // 18 days + 2 days = 20 days in the last row.
    std::int64_t window, up, outages, longest;
    const char* verdict;
  } cases[] = {
      // One outage of 3,601 s in 30 days: 99.86 %, but longer than an hour.
      {"3601 s outage",
       json::array({event(now - 40 * day, "state.online"), event(now - 5 * day, "state.offline"),
                    event(now - 5 * day + 3601, "state.online")}),
       1, 30 * day, 30 * day - 3601, 1, 3601,
       "Zanesljivost dostopa: srednja (dosegljiva 99.9 % časa v zadnjih 30 d 0 h, 1 izpadov, najdaljši 1 h 0 min)"},
      {"3600 s outage",
       json::array({event(now - 40 * day, "state.online"), event(now - 5 * day, "state.offline"),
                    event(now - 5 * day + 3600, "state.online")}),
       1, 30 * day, 30 * day - 3600, 1, 3600,
       "Zanesljivost dostopa: visoka (dosegljiva 99.9 % časa v zadnjih 30 d 0 h, 1 izpadov, najdaljši 1 h 0 min)"},
      // Off line before the window and still off line: one outage as long as the window.
      {"always down", json::array({event(now - 45 * day, "state.offline")}), 1, 30 * day, 0, 1, 30 * day,
       "Zanesljivost dostopa: nizka (dosegljiva 0.0 % časa v zadnjih 30 d 0 h, 1 izpadov, najdaljši 30 d 0 h)"},
      // History of 10 days only: the window begins at the first event.
      {"ten days", json::array({event(now - 10 * day, "state.online"), event(now - 2 * day, "session.started")}), 0,
       10 * day, 10 * day, 0, 0,
       "Zanesljivost dostopa: visoka (dosegljiva 100.0 % časa v zadnjih 10 d 0 h, 0 izpadov, najdaljši 0 s)"},
      // Two offline events in a row: one outage measured from the first; connecting changes nothing.
      {"two offline",
       json::array({event(now - 20 * day, "state.online"), event(now - 3 * day, "state.offline"),
                    event(now - 2 * day, "state.connecting"), event(now - 2 * day, "state.reconnecting"),
                    event(now - day, "agent.reconnected")}),
       1, 20 * day, 18 * day, 1, 2 * day,
       "Zanesljivost dostopa: nizka (dosegljiva 90.0 % časa v zadnjih 20 d 0 h, 1 izpadov, najdaljši 2 d 0 h)"},
  };
  for (const auto& c : cases) {
    const Availability a = availability_of(c.events);
    EXPECT_EQ(a.kind, c.kind) << c.what;
    EXPECT_EQ(a.window, c.window) << c.what;
    EXPECT_EQ(a.up_time, c.up) << c.what;
    EXPECT_EQ(a.outages, c.outages) << c.what;
    EXPECT_EQ(a.longest_outage, c.longest) << c.what;
    // The offset can be 0 here because the verdict holds only durations and no time of day.
    EXPECT_EQ(reachability_texts(a, 0).verdict, c.verdict) << c.what;
  }
  // Levels rise as reliability falls: 0 high, 1 medium, 2 low. The rows are picked by position, so
  // a row inserted into the table above shifts these three checks.
  EXPECT_EQ(reachability_texts(availability_of(cases[1].events), 0).level, 0);
  EXPECT_EQ(reachability_texts(availability_of(cases[0].events), 0).level, 1);
  EXPECT_EQ(reachability_texts(availability_of(cases[4].events), 0).level, 2);
}

TEST(Timeline, ReachabilityLines) {
  // The device came on line ten days ago and never went off, so there is no outage to report, but
  // the history is shorter than the full window.
  const Availability ten = availability_of(json::array({event(now - 10 * day, "state.online")}));
  const auto texts = reachability_texts(ten, 3600);
  EXPECT_FALSE(texts.last_outage);
  ASSERT_TRUE(texts.short_history);
  // Ten days before now is 23 February 09:07 UTC; the offset of 3600 s passed above moves the text
  // to 10:07.
  EXPECT_EQ(*texts.short_history, "Podatki šele od 23. 2. 2026 10:07 (zgodovina dogodkov je krajša od 30 dni).");
  const Availability down = availability_of(
      json::array({event(now - 40 * day, "state.online"), event(now - 3600, "state.offline")}));
  // The outage has not ended, so it is measured up to now: from 08:07 to 09:07, one hour.
  EXPECT_EQ(*reachability_texts(down, 0).last_outage, "Zadnji izpad: 5. 3. 2026 08:07 (1 h 0 min)");
  // The first event is 40 days old and covers the whole 30-day window, so the note about short
  // history is left out.
  EXPECT_FALSE(reachability_texts(down, 0).short_history);
  // The lone event says nothing about being on or off line, so neither up time nor an outage can
  // be claimed and the kind is 2.
  EXPECT_EQ(availability_of(json::array({event(now, "session.started")})).kind, 2);
}

TEST(Timeline, EntriesFromAllSources) {
  // One reply with all five sources, in both accepted shapes: "ev" is an object with "items", the
  // others are plain arrays.
  const json reply = {
      {"ev", {{"items", json::array({{{"timestamp", "2026-03-05T08:00:00Z"}, {"type", "state.offline"},
                                      {"detail", "izgubljena"}, {"actorName", "agent"}},
                                     {{"timestamp", "2026-03-05T08:30:00Z"}, {"type", "metrics"}},
                                     {{"timestamp", "včeraj"}, {"type", "state.online"}}})}}},
      {"notes", json::array({{{"createdAt", "2026-03-05T08:00:00Z"}, {"text", "[KX-POSNETEK v1]\r\nomrezje"},
                              {"authorName", "tehnik"}},
                             {{"createdAt", "2026-03-04T08:00:00Z"}, {"text", std::string(200, 'x')}}})},
      {"msgs", json::array({{{"createdAt", "2026-03-03T08:00:00Z"}, {"text", "Ponovni zagon?"}, {"response", "Da"},
                             {"authorName", "tehnik"}}})},
      {"alerts", json::array({{{"deviceId", "dev-1"}, {"since", "2026-03-02T08:00:00Z"}, {"critical", true},
                               {"ruleName", "Disk"}, {"detail", "96 %"}},
                              {{"deviceId", "dev-2"}, {"since", "2026-03-02T08:00:00Z"}, {"ruleName", "Tuj"}}})},
      {"audit", json::array({{{"timestamp", "2026-03-01T08:00:00Z"}, {"action", "device.reboot"},
                              {"details", "ročno"}, {"success", false}, {"actorName", "ana"}},
                             {{"timestamp", "2026-03-01T07:00:00Z"}, {"action", "device.connect"}}})},
  };
  const auto entries = build_timeline(reply, "dev-1").entries;
  // Ten records go in and seven come out: the metrics event, the event whose time cannot be read
  // and the alert of dev-2 are dropped. The rest are sorted newest first.
  ASSERT_EQ(entries.size(), 7u);
  // Equal times keep the order of the sources: the event before the note.
  EXPECT_EQ(entries[0].label, "Brez povezave");
  EXPECT_EQ(entry_text(entries[0]), "izgubljena · agent");
  // A note whose text begins with the snapshot marker gets its own label, and only its first line
  // is kept as detail, without the carriage return.
  EXPECT_EQ(entries[1].label, "Posnetek nastavitev");
  EXPECT_EQ(entries[1].detail, "[KX-POSNETEK v1]");
  EXPECT_EQ(entries[2].label, "Opomba");
  // The note has 200 characters and is cut to 160.
  EXPECT_EQ(entries[2].detail, std::string(160, 'x'));
  EXPECT_EQ(entries[3].detail, "Ponovni zagon? · odgovor: Da");
  EXPECT_EQ(entries[4].label, "Kritično opozorilo (aktivno)");
  EXPECT_EQ(entry_text(entries[4]), "Disk: 96 %");
  // Only an explicit false in "success" adds the failure words; the next entry has no such field
  // and gets none.
  EXPECT_EQ(entries[5].detail, "device.reboot · ročno · NI USPELO");
  EXPECT_EQ(entries[6].detail, "device.connect");
  // A reply that is neither an array nor an object with "items" counts as empty.
  EXPECT_TRUE(build_timeline(json{{"ev", "x"}, {"notes", nullptr}, {"audit", 5}}, "dev-1").entries.empty());
}

TEST(Timeline, StateWalk) {
  const std::vector<EventMark> marks = {{1, "state.connecting"}, {2, "state.busy"}, {3, "session.started"},
                                        {4, "state.reconnecting"}};
  // The walk's position belongs to the caller and is moved past each mark that was used, so the
  // same variable must go into every call.
  std::size_t at = 0;
  auto a = next_state_change(marks, at);
  ASSERT_TRUE(a);
  // "state.connecting" at time 1 is passed over because it settles neither up nor down;
  // "state.busy" counts as up.
  EXPECT_EQ(a->time, 2);
  EXPECT_TRUE(a->up);
  auto b = next_state_change(marks, at);
  ASSERT_TRUE(b);
  // "session.started" is skipped as well, so the second change is the reconnecting mark, which
  // counts as down.
  EXPECT_FALSE(b->up);
  EXPECT_FALSE(next_state_change(marks, at));
}

}  // namespace
}  // namespace vv::device_tools
