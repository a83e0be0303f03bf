#pragma once
// "Posnetek nastavitev": the snapshot script reads twelve groups of settings
// on the device; the reading is compared with the baseline, the newest
// snapshot note of the device, and what was added or removed is listed per
// group. "Shrani kot novo izhodišče" writes the reading as a snapshot note.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/worker.h"
#include "checks/script_findings.h"
#include "checks/settings_snapshot.h"
#include "kit/ui.h"

namespace vv::device_tools {

// The row of the checks tab's tool list that this tool draws.
inline constexpr std::size_t snapshot_tool_row = 3;
inline constexpr std::uint64_t snapshot_script_seconds = 120;
extern const std::string_view snapshot_script;

struct DriftEntry {
  std::string section;
  std::vector<std::string> added;    // in the reading, not in the baseline; byte order
  std::vector<std::string> removed;  // in the baseline, not in the reading; byte order
  bool operator==(const DriftEntry&) const = default;
};

// The worker's one message: the findings as the hand-over array and the
// notes reply, or the first failure.
using SnapshotReply = Result<std::array<nlohmann::json, 2>>;

struct SnapshotState {
  std::optional<checks::SnapshotSections> snapshot;
  Pending<SnapshotReply> worker;
  Pending<api::ApiResult> note_save;
  std::string error;
  std::vector<DriftEntry> drift;
  std::optional<checks::Snapshot> baseline;
  std::string baseline_label;  // set exactly when baseline is
};

// ---- the model, apart from drawing ----

// Each finding's detail into the section its title names; "Drugi izpis" (stray output) left out.
checks::SnapshotSections sections_from_findings(const std::vector<checks::ScriptFinding>& findings);
// Per section (the baseline's cut ones skipped) what was added and removed, in section order.
std::vector<DriftEntry> compute_drift(const checks::SnapshotSections& reading, const checks::Snapshot& baseline);
std::size_t item_count(const checks::SnapshotSections& sections);
// A success applied: the new reading, its baseline looked up again among the notes, the drift.
// Returns the log line's text.
std::string apply_snapshot_reading(SnapshotState& state, const nlohmann::json& findings,
                                   const nlohmann::json& notes_reply, std::string_view device_id);
// The baseline saved from the reading at time_text: what the note holds, read back.
void take_reading_as_baseline(SnapshotState& state, std::string_view device_name, std::string_view time_text);

// ---- worker and drawer ----

// Runs the script (120 s, the command 135 s), then GETs the device's notes.
SnapshotReply snapshot_thread(api::Client client, std::string device_id);

// The reading or the baseline note runs (the checks tab keeps frames coming).
bool snapshot_busy(const SnapshotState& state);

float draw_snapshot_tool(kit::Ui& ui, SnapshotState& state, const api::Client& client, std::string_view device_id,
                         std::string_view device_name, float x, float y, float width);

}  // namespace vv::device_tools
