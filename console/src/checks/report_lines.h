#pragma once
// The status lines of the quality and printer tools, made from the reports the
// server keeps per device. Pure logic.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "checks/script_findings.h"

namespace vv::checks {

// A server time text under a key as local time (the device tools' reading).
using JsonTimeText = std::string (*)(const nlohmann::json& record, std::string_view key);

// "advice", then one line per session of "items"; nothing for any other shape.
std::vector<ScriptFinding> quality_lines(const nlohmann::json& result, JsonTimeText time_text);
// "Zadnji posnetek" and the printers, or "Še ni posnetka".
std::vector<ScriptFinding> printer_lines(const nlohmann::json& result, JsonTimeText time_text);

// A number with one decimal: 42 gives "42.0".
std::string one_decimal(double value);

}  // namespace vv::checks
