// The overview's state decision and card lines.
#include <gtest/gtest.h>

#include "device/record_texts.h"
#include "present/time_text.h"

namespace vv::device {
namespace {

using json = nlohmann::json;

// A fixed clock in whole seconds, passed into the functions under test, so ages do not depend on
// when the test runs. It falls on a full hour, which seen_ago relies on.
const std::int64_t now = *present::parse_rfc3339("2026-03-06T10:00:00Z");

// Writes the time that lies the given seconds before now. Only minutes and seconds are computed,
// the hour is always 09, so the argument must be from 1 to 3600. For 90 the result is 09:58:30;
// for 0 it would be 09:00:00, an hour too old.
std::string seen_ago(int seconds) {
  const std::int64_t t = now - seconds;
  const std::int64_t s = t % 60, m = t / 60 % 60;
  char text[40];
  std::snprintf(text, sizeof text, "2026-03-06T09:%02lld:%02lldZ", static_cast<long long>(m), static_cast<long long>(s));
  return text;
}

// The rows fix the order of the rules by letting a later rule apply too. A disabled device last
// seen 10 seconds ago is still "Napaka", "NeverConnected" wins over a contact that is too old, and
// "connected": false wins over a contact 5 seconds ago. An online device counts as connected up to
// and including 90 seconds; at 91 it is unreachable. Moving a rule in decide_state can therefore
// change a row that seems unrelated.
TEST(StateDecision, FirstRuleThatAppliesWins) {
  const struct {
    json record;
    const char* title;
    const char* advice_start;
  } cases[] = {
      {{{"summary", {{"isDisabled", true}, {"state", "Online"}, {"lastSeenAt", seen_ago(10)}}}}, "Napaka", "Preveri, zakaj"},
      {{{"summary", {{"offlineReason", "CredentialRevoked"}, {"state", "Online"}, {"lastSeenAt", seen_ago(10)}}}},
       "Napaka", "Preveri registracijo"},
      {{{"summary", {{"state", "Online"}, {"lastSeenAt", seen_ago(90)}}}}, "Povezan", "Agent je povezan"},
      {{{"summary", {{"state", "Online"}, {"lastSeenAt", seen_ago(91)}}}}, "Nedosegljivo", "Preveri povezavo"},
      {{{"summary", {{"state", "Online"}, {"lastSeenAt", seen_ago(91)}, {"offlineReason", "NeverConnected"}}}},
       "Ni podatka", "Počakaj"},
      {{{"summary", {{"state", "Busy"}, {"lastSeenAt", seen_ago(5)}}}, {"connected", false}}, "Nedosegljivo", "Preveri povezavo"},
      {{{"summary", {{"state", "Online"}}}}, "Ni podatka", "Počakaj"},
      {{{"summary", {{"state", "Sleeping"}, {"wake", "Unavailable"}}}}, "Brez povezave", "Prosi uporabnika"},
      {{{"summary", {{"state", "Sleeping"}}}}, "Brez povezave", "Prosi uporabnika"},
      {{{"summary", {{"state", "Offline"}, {"offlineReason", "DeviceShutdown"}, {"wake", "Available"}}}},
       "Brez povezave", "Uporabi prebujanje"},
      {{{"summary", "not an object"}}, "Ni podatka", "Počakaj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record.dump());
    const StateDecision d = decide_state(c.record, now);
    EXPECT_EQ(d.title, c.title);
    // Only the start of the advice is compared, so the rest of the sentence can change without
    // touching the table.
    EXPECT_TRUE(d.advice.starts_with(c.advice_start)) << d.advice;
  }
}

TEST(StateLines, NeverSeenAndIssues) {
  const json record{{"summary", {{"state", "Offline"}}}, {"healthIssues", {"Disk poln"}}};
  const std::vector<std::string> lines = state_lines(record, now);
  // Stops the test before lines[4] is read, because operator[] on a vector does not check its
  // range.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "\x01Ni podatka");
  EXPECT_EQ(lines[2], "\x01Nazadnje viden nikoli  ·  nameščeno nikoli");
  EXPECT_EQ(lines[3], "\x01Težave");
  EXPECT_EQ(lines[4], "• Disk poln");
  // An empty issue list adds neither the "Težave" heading nor a bullet, which leaves the three
  // lines that come before them.
  EXPECT_EQ(state_lines(json{{"healthIssues", json::array()}}, now).size(), 3u);
}

// Missing fields leave their labels and separators standing, so a line keeps its place whatever
// the record lacks. Sizes are divided by 1073741824: 17179869184 bytes give 16 GB and 536870912000
// give 500.0 GB. The empty "dns" adds nothing to the network line.
TEST(HardwareLines, NumbersNetworksAndInventories) {
  const json record{{"summary", {{"osName", "Windows 11"}}},
                    {"osVersion", "23H2"},
                    {"osBuild", "22631"},
                    {"ramBytes", 17179869184.0},
                    {"localNetworks", {{{"ip", "10.0.0.5"}, {"mask", "255.255.255.0"}, {"dns", ""}}}},
                    {"disks", {{{"name", "C:"}, {"freeBytes", 1073741824}, {"totalBytes", 536870912000}, {"health", "OK"}}}},
                    {"networkAdapters", json::array()}};
  const std::vector<std::string> lines = hardware_lines(record);
  // The heading literal is split after \x01 because a hex escape takes in each hex digit that
  // follows, and the D of "Diski" is one. "\x01Težave" above needs no split, since T is not a hex
  // digit.
  const std::vector<std::string> expected{"Windows 11 23H2 (gradnja 22631)",
                                          " ·  jeder /  niti",
                                          "RAM 16 GB · zasloni ",
                                          "  · S/N ",
                                          "Javni IP  · MAC za prebujanje ",
                                          "Lokalni IP 10.0.0.5 · maska 255.255.255.0",
                                          "Omrežje  · prehod ",
                                          "\x01" "Diski",
                                          "C: 1.0 GB prostih od 500.0 GB · SMART OK"};
  // Comparing the whole vector also catches surplus lines, such as a heading for the empty
  // networkAdapters list.
  EXPECT_EQ(lines, expected);
  // The RAM line stays at index 2 even for an empty record, and a missing amount reads as 0.
  EXPECT_EQ(hardware_lines(json::object())[2], "RAM 0 GB · zasloni ");
  // 2^100 bytes: far past any integer, still its own number of gigabytes.
  EXPECT_EQ(hardware_lines(json{{"ramBytes", 1180591620717411303424.0 * 1073741824.0}})[2],
            "RAM 1180591620717411303424 GB · zasloni ");
}

TEST(RowTexts, DisksAdaptersAndGuardLabels) {
  EXPECT_EQ(adapter_row_text(json{{"name", "Ethernet"}, {"kind", "LAN"}, {"mac", "AA"}, {"gateway", "10.0.0.1"}}),
            "Ethernet LAN · AA · prehod 10.0.0.1");
  // A row that is no object is written with empty fields instead of throwing, so one odd entry
  // does not stop the list.
  EXPECT_EQ(adapter_row_text(json(5)), "  ·  · prehod ");
  std::vector<std::string> lines;
  // inventory_field appends to the caller's vector. With no entries it leaves out the heading as
  // well, so the vector stays empty.
  inventory_field(json{{"disks", json::array()}}, lines, "Diski", "disks", disk_row_text);
  EXPECT_TRUE(lines.empty());
  // A guard id is exactly eight hex digits in either case. The bad ones have seven or nine
  // characters, a G, a space that keeps the length at eight, or nothing.
  for (const char* good : {"0123abCD", "ffffffff"}) EXPECT_TRUE(is_guard_id(good)) << good;
  for (const char* bad : {"0123abc", "0123abcde", "0123abcG", " 0123abc", "0123abc ", ""}) EXPECT_FALSE(is_guard_id(bad)) << bad;
}

TEST(AgentCard, VersionChannelAndUpdateLine) {
  const json record{{"summary", {{"agentVersion", "2.4.1"}, {"tags", {"Technician-Workstation"}}}}, {"updateChannel", "beta"}};
  // The update status may still be null; the version line comes from the record alone and stays
  // first.
  EXPECT_EQ(agent_lines(record, json())[0], "Različica 2.4.1 · kanal stabilni");
  EXPECT_TRUE(is_technician_workstation(record));
  // With a packageId the line names both versions and the package. Without one a reason is shown
  // if there is one, and otherwise the agent counts as current. The third case below has both
  // "reason" and "current", and the reason wins.
  EXPECT_EQ(agent_lines(record, json{{"packageId", "p"}, {"current", "2.4"}, {"latest", "2.5"}, {"package", "x.zip"}})[1],
            "\x01" "Agent zastarel (2.4 → 2.5, x.zip).");
  EXPECT_EQ(agent_lines(record, json{{"current", "2.5"}})[1], "\x01" "Agent je najnovejši (2.5).");
  EXPECT_EQ(agent_lines(record, json{{"reason", "Ni paketa."}, {"current", "2.5"}})[1], "\x01" "Ni paketa.");
  // The availability code is turned into display text, while each option is written as provider
  // and explanation just as received.
  EXPECT_EQ(wake_lines(json{{"availability", "RequiresGateway"}, {"options", {{{"provider", "LAN"}, {"explanation", "x"}}}}}),
            (std::vector<std::string>{"Razpoložljivost: potrebuje prehod", "LAN: x"}));
}

}  // namespace
}  // namespace vv::device
