#pragma once
// The two report tools of the checks tab, "Kakovost povezave" and "Popis
// tiskalnikov": what the server keeps per device, read by a worker of the
// device tools and shown as status lines (checks/report_lines.h).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "base/worker.h"
#include "checks/report_lines.h"

namespace vv::checks {

enum class ReportTool { Quality = 0, Printers = 1 };

struct ReportToolState {
  Pending<api::ApiResult> request;
  std::optional<std::string> error;
  std::optional<nlohmann::json> result;
};

}  // namespace vv::checks
