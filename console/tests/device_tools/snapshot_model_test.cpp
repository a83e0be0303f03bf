/*
 * Checks how a device's settings reading is compared with an earlier one kept as a note. Findings
 * become sections of unique values, the newest snapshot note supplies the baseline, and the drift
 * lists what was added and removed per section. SnapshotState carries the reading, baseline,
 * label, drift and error between calls, and each applied reading replaces them. Sections that did
 * not fit in the note are remembered as cut, so that their absence is not mistaken for a change.
 */
#include <gtest/gtest.h>

#include "device_tools/snapshot_tool.h"
#include "device_tools/time_helpers.h"
#include "device_tools/tool_scripts.h"

namespace vv::device_tools {
namespace {

using checks::FindingLevel;
using checks::ScriptFinding;
using checks::Snapshot;
using checks::SnapshotSections;

// The reverse of sections_from_findings: the section name becomes the title and each value a
// finding's detail, in the JSON form a worker would deliver.
nlohmann::json findings_json(const SnapshotSections& sections) {
  std::vector<ScriptFinding> findings;
  for (const auto& [name, items] : sections)
    for (const std::string& item : items) findings.push_back({name, item, FindingLevel::Info});
  return findings_to_json(findings);
}

// An ordinary note stands first, so the lookup has to pass over it. The created argument dates the
// snapshot note alone; the date inside its text is fixed.
nlohmann::json snapshot_notes(const SnapshotSections& sections, std::string_view created) {
  return nlohmann::json::array(
      {{{"text", "Zamenjan toner"}, {"createdAt", "2026-12-15T10:00:00Z"}},
       {{"text", checks::write_snapshot(sections, "PC-ANA", "13. 12. 2026 09:07")}, {"createdAt", created}}});
}

TEST(SnapshotModel, ReadingFromFindings) {
  // The same gateway appears twice with different levels and yields one value, since levels play
  // no part. Drugi izpis, stray script output, is dropped, but a failed check is kept as a section
  // of its own.
  const std::vector<ScriptFinding> findings = {
      {"Omrežje", "prehod 192.168.1.1", FindingLevel::Info},
      {"Omrežje", "prehod 192.168.1.1", FindingLevel::Ok},
      {"Skrbniki", "PC\\Ana", FindingLevel::Napaka},
      {"Pregled ni uspel", "Dostop je zavrnjen.", FindingLevel::Napaka},
      {"Drugi izpis", "WARNING: nekaj", FindingLevel::Info},
  };
  const SnapshotSections want = {{"Omrežje", {"prehod 192.168.1.1"}},
                                 {"Pregled ni uspel", {"Dostop je zavrnjen."}},
                                 {"Skrbniki", {"PC\\Ana"}}};
  EXPECT_EQ(sections_from_findings(findings), want);
  EXPECT_EQ(item_count(want), 3u);
}

TEST(SnapshotModel, DriftPerSectionInRankOrderSkippingCutOnes) {
  Snapshot base;
  // A changed value has no entry of its own: OneDrive shows up as b.exe added and a.exe removed.
  // Teams is the same on both sides and is not listed.
  base.sections = {{"Zagonski programi", {"OneDrive = a.exe", "Teams = t.exe"}},
                   {"Omrežje", {"prehod 192.168.1.1"}},
                   {"Zeta", {"z"}},
                   {"Alfa", {"a"}},
                   {"Samodejne storitve", {"Spooler"}}};
  // Programi is in the new reading but was cut from the baseline, so comparing it would report
  // 7-Zip as new without any grounds.
  base.cut = {"Programi"};
  const SnapshotSections now = {{"Zagonski programi", {"OneDrive = b.exe", "Teams = t.exe", "Zoom = z.exe"}},
                                {"Omrežje", {"prehod 192.168.1.1"}},
                                {"Programi", {"7-Zip 23.01"}},
                                {"Pregled ni uspel", {"x"}},
                                {"Samodejne storitve", {"Spooler"}}};
  // Zagonski programi has a rank and comes first; the unranked sections follow by name, Alfa,
  // Pregled ni uspel, Zeta. Sections without a difference get no entry.
  const std::vector<DriftEntry> want = {
      {"Zagonski programi", {"OneDrive = b.exe", "Zoom = z.exe"}, {"OneDrive = a.exe"}},
      {"Alfa", {}, {"a"}},
      {"Pregled ni uspel", {"x"}, {}},
      {"Zeta", {}, {"z"}},
  };
  EXPECT_EQ(compute_drift(now, base), want);
}

TEST(SnapshotModel, HostsGrowingPastThirtyEntries) {
  Snapshot base;
  // The baseline lists 30 hosts entries one by one, while the reading holds a single line with a
  // count and a fingerprint. Growth by one entry therefore shows as 1 added and 30 removed.
  for (int i = 0; i < 30; ++i) base.sections["Datoteka hosts"].insert("10.0.0." + std::to_string(i) + " h" + std::to_string(i));
  const SnapshotSections now = {{"Datoteka hosts", {"31 vnosov, prstni odtis 0123456789ABCDEF"}}};
  const std::vector<DriftEntry> drift = compute_drift(now, base);
  ASSERT_EQ(drift.size(), 1u);
  EXPECT_EQ(drift[0].added.size(), 1u);
  EXPECT_EQ(drift[0].removed.size(), 30u);
}

TEST(SnapshotModel, ApplyingReadingsLooksTheBaselineUpEveryTime) {
  const SnapshotSections first = {{"Omrežje", {"prehod 192.168.1.1"}},
                                  {"Zagonski programi", {"OneDrive = a.exe"}}};
  SnapshotState state;
  state.error = "Agent ni odgovoril.";
  // No snapshot among the notes: no baseline, the reading listed.
  EXPECT_EQ(apply_snapshot_reading(state, findings_json(first), snapshot_notes({}, "x").at(0), "dev-b2"),
            "dev-b2: posnetek 2 vrednosti, 0 kategorij z razliko");
  EXPECT_FALSE(state.baseline);
  EXPECT_TRUE(state.error.empty());
  EXPECT_EQ(state.snapshot, first);

  // The newest snapshot note is the baseline; a changed Run value is drift.
  SnapshotSections changed = first;
  changed["Zagonski programi"] = {"OneDrive = b.exe"};
  const nlohmann::json notes = snapshot_notes(first, "2026-12-13T08:07:00Z");
  EXPECT_EQ(apply_snapshot_reading(state, findings_json(changed), notes, "dev-b2"),
            "dev-b2: posnetek 2 vrednosti, 1 kategorij z razliko");
  ASSERT_TRUE(state.baseline);
  EXPECT_EQ(state.baseline->sections, first);
  // The label comes from the note's createdAt, turned into local time, and not from the date in
  // the snapshot's text.
  EXPECT_EQ(state.baseline_label, format_local_time(*parse_iso_time("2026-12-13T08:07:00Z")));
  ASSERT_EQ(state.drift.size(), 1u);
  EXPECT_EQ(state.drift[0].added, std::vector<std::string>{"OneDrive = b.exe"});
  EXPECT_EQ(state.drift[0].removed, std::vector<std::string>{"OneDrive = a.exe"});

  // A baseline saved in this console is dropped when the server lists none.
  apply_snapshot_reading(state, findings_json(changed), nlohmann::json{{"items", nlohmann::json::array()}}, "dev-b2");
  EXPECT_FALSE(state.baseline);
  EXPECT_TRUE(state.baseline_label.empty());
  EXPECT_TRUE(state.drift.empty());
}

TEST(SnapshotModel, LogLineCountsAllValuesAndChangedSections) {
  SnapshotSections reading, base_sections;
  // 250 values less the two erased plus one administrator make 249. The three sections are the
  // shortened services, Skrbniki, which only the reading has, and Deljene mape, which only the
  // baseline has.
  for (int i = 0; i < 250; ++i) reading["Samodejne storitve"].insert("s" + std::to_string(i));
  base_sections = reading;
  reading["Skrbniki"] = {"PC\\Ana"};
  reading["Samodejne storitve"].erase("s0");
  reading["Samodejne storitve"].erase("s1");
  base_sections["Deljene mape"] = {"Skupno = D:\\Skupno"};
  SnapshotState state;
  EXPECT_EQ(apply_snapshot_reading(state, findings_json(reading), snapshot_notes(base_sections, "2026-12-13T08:07:00Z"),
                                   "dev-b2"),
            "dev-b2: posnetek 249 vrednosti, 3 kategorij z razliko");
}

TEST(SnapshotModel, SavedBaselineHoldsWhatTheNoteHolds) {
  SnapshotSections reading = {{"Omrežje", {"prehod 192.168.1.1"}}};
  // 400 long names are more than a note can hold. The section is then left out whole and named in
  // cut, instead of being saved in part.
  for (int i = 0; i < 400; ++i) reading["Programi"].insert("Program z dolgim imenom številka " + std::to_string(i));
  SnapshotState state;
  state.snapshot = reading;
  // An old difference, to show that taking the reading as baseline clears the drift.
  state.drift = {{"Omrežje", {"x"}, {}}};
  take_reading_as_baseline(state, "PC-ANA", "16. 12. 2026 07:05");
  ASSERT_TRUE(state.baseline);
  EXPECT_EQ(state.baseline_label, "16. 12. 2026 07:05");
  EXPECT_EQ(state.baseline->cut, (std::set<std::string, std::less<>>{"Programi"}));
  EXPECT_FALSE(state.baseline->sections.contains("Programi"));
  EXPECT_TRUE(state.drift.empty());
  // The next reading compares everything but the cut section.
  reading["Programi"].insert("Nov program 1.0");
  // The added program goes unreported: the baseline is what the note holds, not the full reading,
  // so it behaves the same as when read back from the server.
  EXPECT_TRUE(compute_drift(reading, *state.baseline).empty());
}

}  // namespace
}  // namespace vv::device_tools
