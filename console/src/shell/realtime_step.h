#pragma once
// Step 6 of the frame: the realtime events queued since the last frame,
// applied in the order received, then the device-list reload they asked for
// and the pending new-computer question.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/page_state.h"
#include "kit/ui.h"
#include "shell/realtime_events.h"
#include "shell/shell_state.h"

namespace vv::shell {

// The open device page's live metrics; empty while no device page is open.
struct LiveMetrics {
  std::optional<std::string> device_id;
  std::vector<device::MetricSample>* samples = nullptr;
  nlohmann::json* latest = nullptr;
};

// A sample appended to the history (the oldest dropped past 120) and the payload kept as the latest.
void apply_metrics(LiveMetrics& target, const RealtimeEvent& event, const nlohmann::json& payload);

void apply_realtime_event(ShellState& s, kit::Ui& ui, const nlohmann::json& event, LiveMetrics& metrics,
                          Clock::time_point now);
void realtime_step(ShellState& s, kit::Ui& ui, LiveMetrics metrics, Clock::time_point now);

}  // namespace vv::shell
