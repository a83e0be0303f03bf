#pragma once
// The overview's texts from the device record and the two small records of
// its frame (wake readiness, agent update): the state decision and the lines
// of each card. Pure functions of the records and the time, so each rule is a
// row of a table test. A line whose first character is U+0001 is a heading.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::device {

inline constexpr char heading_mark = '\x01';
// A device whose last signal is younger than this is live.
inline constexpr std::int64_t live_signal_seconds = 91;

struct StateDecision {
  std::string_view title;
  std::string_view advice;
};
// The first rule of the overview's state table that applies to the record.
StateDecision decide_state(const nlohmann::json& record, std::int64_t now_unix);

// The card "Stanje", the card "Strojna oprema in sistem", the card
// "Prebujanje (Wake-on-LAN)" and the text lines of the card "Agent".
std::vector<std::string> state_lines(const nlohmann::json& record, std::int64_t now_unix);
std::vector<std::string> hardware_lines(const nlohmann::json& record);
std::vector<std::string> wake_lines(const nlohmann::json& wake_record);
std::vector<std::string> agent_lines(const nlohmann::json& record, const nlohmann::json& agent_update);

// "{name} {free} prostih od {total} · SMART {health}".
std::string disk_row_text(const nlohmann::json& disk);
// "{name} {kind} · {mac} · prehod {gateway}".
std::string adapter_row_text(const nlohmann::json& adapter);
// A heading and one line per element when the record's key holds a non-empty array.
void inventory_field(const nlohmann::json& record, std::vector<std::string>& lines, std::string_view title,
                     std::string_view key, std::string (*row)(const nlohmann::json&));

// Exactly eight ASCII hexadecimal digits: a guard label safe to put into a script.
bool is_guard_id(std::string_view text);

// The summary's "tags" hold "technician-workstation" in any ASCII case.
bool is_technician_workstation(const nlohmann::json& record);
// The record's "summary" when it is an object, else an empty object.
const nlohmann::json& record_summary(const nlohmann::json& record);

}  // namespace vv::device
