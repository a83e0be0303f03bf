// The snapshot tool's rules: a reading from the script's findings, the drift
// against the baseline, applying a reading and taking it as the baseline.
#include <algorithm>

#include "device_tools/snapshot_tool.h"
#include "device_tools/time_helpers.h"
#include "device_tools/tool_scripts.h"

namespace vv::device_tools {

// Turns the script's findings into named sections of items and works out what differs from a
// stored baseline. A finding's title becomes the section and its detail the item, except for the
// "Drugi izpis" title, which is left out. apply_snapshot_reading joins the steps: it builds the
// reading, looks for the newest baseline in the notes, computes the drift and stores all of it in
// SnapshotState. take_reading_as_baseline later turns the stored reading into the baseline.
checks::SnapshotSections sections_from_findings(const std::vector<checks::ScriptFinding>& findings) {
  checks::SnapshotSections sections;
  for (const checks::ScriptFinding& f : findings) {
    if (f.title == "Drugi izpis") continue;
    sections[f.title].insert(f.detail);
  }
  return sections;
}

std::size_t item_count(const checks::SnapshotSections& sections) {
  std::size_t n = 0;
  for (const auto& [name, items] : sections) n += items.size();
  return n;
}

std::vector<DriftEntry> compute_drift(const checks::SnapshotSections& reading, const checks::Snapshot& baseline) {
  // The names from both sides are joined, so a section found on one side only is reported too, as
  // wholly added or wholly removed. The views point into the two arguments, which outlive this
  // set.
  std::set<std::string_view> names;
  for (const auto& [name, items] : reading) names.insert(name);
  for (const auto& [name, items] : baseline.sections) names.insert(name);
  // Stands in for a section missing on one side, so the comparison below needs no special case.
  static const checks::SnapshotItems none;
  std::vector<DriftEntry> drift;
  for (std::string_view name : names) {
    if (baseline.cut.contains(name)) continue;  // not stored, so not compared
    const auto b = baseline.sections.find(name);
    const auto n = reading.find(name);
    const checks::SnapshotItems& base = b == baseline.sections.end() ? none : b->second;
    const checks::SnapshotItems& now = n == reading.end() ? none : n->second;
    DriftEntry entry{std::string(name), {}, {}};
    // Both ranges must be sorted the same way for set_difference. With baseline {A, B} and reading
    // {B, C}, added is C and removed is A. A changed value therefore shows up as one removed and
    // one added item.
    std::set_difference(now.begin(), now.end(), base.begin(), base.end(), std::back_inserter(entry.added));
    std::set_difference(base.begin(), base.end(), now.begin(), now.end(), std::back_inserter(entry.removed));
    if (!entry.added.empty() || !entry.removed.empty()) drift.push_back(std::move(entry));
  }
  // The entries arrive in name order, and the stable sort keeps that order among sections of equal
  // rank.
  std::stable_sort(drift.begin(), drift.end(), [](const DriftEntry& a, const DriftEntry& b) {
    return checks::snapshot_section_rank(a.section) < checks::snapshot_section_rank(b.section);
  });
  return drift;
}

std::string apply_snapshot_reading(SnapshotState& state, const nlohmann::json& findings,
                                   const nlohmann::json& notes_reply, std::string_view device_id) {
  checks::SnapshotSections reading = sections_from_findings(findings_from_json(findings));
  // The baseline is looked up again with each reading. When the notes hold none, the old one and
  // its label are cleared, so no drift is shown against a baseline that is gone.
  if (std::optional<checks::SnapshotNote> newest = checks::newest_snapshot_note(notes_reply, &parse_iso_time)) {
    state.baseline = std::move(newest->snapshot);
    state.baseline_label = format_local_time(newest->time);
  } else {
    state.baseline.reset();
    state.baseline_label.clear();
  }
  state.drift = state.baseline ? compute_drift(reading, *state.baseline) : std::vector<DriftEntry>{};
  // The log line counts the reading's items, so it is built before the reading is moved into the
  // state.
  std::string line = std::string(device_id) + ": posnetek " + std::to_string(item_count(reading)) +
                     " vrednosti, " + std::to_string(state.drift.size()) + " kategorij z razliko";
  state.snapshot = std::move(reading);
  state.error.clear();
  return line;
}

void take_reading_as_baseline(SnapshotState& state, std::string_view device_name, std::string_view time_text) {
  if (!state.snapshot) return;
  // Read back from the text the note holds, so sections cut for lack of room are in the cut names.
  state.baseline = checks::parse_snapshot(checks::write_snapshot(*state.snapshot, device_name, time_text));
  state.baseline_label = state.baseline ? std::string(time_text) : std::string();
  // The reading has just become the baseline, so the differences from the previous one no longer
  // apply.
  state.drift.clear();
}

}  // namespace vv::device_tools
