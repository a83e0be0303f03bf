#pragma once
// What the device page's own tabs show from the agent's replies: the command
// tab's output, the diagnostics summary and rows, the live-metrics value
// texts and the preview's capture time. Pure, for table tests and fuzzing.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/errors.h"

namespace vv::device {

// "{output}\n\n[izhodna koda {}, {} ms{}]" from a script run, or the error text.
std::string script_output_text(const api::ApiResult& reply);

// The diagnostics tab's result: the reply, or {"error": text} after a failure.
nlohmann::json diagnostics_result_of(const api::ApiResult& reply);

struct DiagnosticsRow {
  bool passed = false;
  std::string name;
  std::string detail;
};
struct DiagnosticsView {
  std::optional<std::string> error;  // shown alone in the danger colour
  std::string summary;
  std::vector<DiagnosticsRow> rows;
};
// The result read with or without its "data" wrapper.
DiagnosticsView read_diagnostics(const nlohmann::json& result);

// "38 %" from a number under the key, "—" otherwise.
std::string percent_value_text(const nlohmann::json& latest, std::string_view key);
// The size text of "netRx" (0 when no number) followed by "/s".
std::string network_value_text(const nlohmann::json& latest);
// "temperatura 41 °C" or "temperatura ni podprta".
std::string temperature_text(const nlohmann::json& latest);

// "metrics.live" goes out when never sent on this page, or 101 whole seconds after the last.
inline constexpr std::chrono::seconds metrics_renewal{101};
bool metrics_due(const std::optional<std::chrono::steady_clock::time_point>& last,
                 std::chrono::steady_clock::time_point now);

// The hh:mm:ss of an RFC 3339 "takenAt" (8 characters from byte 11), empty when shorter.
std::string preview_time_text(const nlohmann::json& reply);

}  // namespace vv::device
