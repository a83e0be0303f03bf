#pragma once
// The timeline's logic, free of drawing: the five replies read into one list
// of entries newest first, the walk over the state events, and the 30-day
// availability with its verdict. Pure: the caller passes the current time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::device_tools {

struct TimelineEntry {
  std::string label;
  std::string detail;
  std::int64_t time = 0;
  std::string actor;
};

struct Availability {
  int kind = 2;  // 0 without outages, 1 with at least one, 2 nothing to compute
  std::int64_t last_outage_start = 0;
  std::int64_t last_outage_length = 0;
  std::int64_t window = 0;
  std::int64_t up_time = 0;
  std::int64_t outages = 0;
  std::int64_t longest_outage = 0;
  std::int64_t window_start = 0;
};

inline constexpr std::int64_t availability_window = 2592000;  // 30 days
inline constexpr std::size_t shown_entries = 300;

// One event that qualified for the timeline: its time and type.
struct EventMark {
  std::int64_t time = 0;
  std::string type;
};

struct StateChange {
  std::int64_t time = 0;
  bool up = false;
};
// The next state change from position `at` on (advanced past it); nothing at the end.
std::optional<StateChange> next_state_change(const std::vector<EventMark>& events, std::size_t& at);

// The label of an event type ("state.online" → "Na zvezi", "command.x" → "Ukaz x").
std::string event_label(std::string_view type);

struct TimelineBuild {
  std::vector<TimelineEntry> entries;  // newest first
  std::vector<EventMark> events;       // in the server's order
};
// The worker's object {"ev","notes","msgs","alerts","audit"} read for one device.
TimelineBuild build_timeline(const nlohmann::json& reply, std::string_view device_id);

Availability compute_availability(const std::vector<EventMark>& events, std::int64_t now);

// The texts shown from an availability; level 0 high, 1 medium, 2 low.
struct ReachabilityTexts {
  std::string verdict;
  int level = 0;
  std::optional<std::string> last_outage;  // "Zadnji izpad: …"
  std::optional<std::string> short_history;  // "Podatki šele od …"
};
ReachabilityTexts reachability_texts(const Availability& a, std::int64_t offset_seconds);

// "{} · {}" with the detail and the actor, else whichever is present.
std::string entry_text(const TimelineEntry& e);
// A label drawn in the warning colour.
bool warning_label(std::string_view label);

}  // namespace vv::device_tools
