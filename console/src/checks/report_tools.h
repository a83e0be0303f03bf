#pragma once
// The two report tools of the checks tab, "Kakovost povezave" and "Popis
// tiskalnikov": what the server keeps per device, read by a worker of the
// device tools and shown as status lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "base/worker.h"
#include "checks/script_findings.h"

namespace vv::checks {

enum class ReportTool { Quality = 0, Printers = 1 };

struct ReportToolState {
  Pending<api::ApiResult> request;
  std::optional<std::string> error;
  std::optional<nlohmann::json> result;
};

// A server time text under a key as local time (the device tools' reading).
using JsonTimeText = std::string (*)(const nlohmann::json& record, std::string_view key);

// "advice", then one line per session of "items"; nothing for any other shape.
std::vector<ScriptFinding> quality_lines(const nlohmann::json& result, JsonTimeText time_text);
// "Zadnji posnetek" and the printers, or "Še ni posnetka".
std::vector<ScriptFinding> printer_lines(const nlohmann::json& result, JsonTimeText time_text);

// A number with one decimal: 42 gives "42.0".
std::string one_decimal(double value);

}  // namespace vv::checks
