#pragma once
// The dialog that shows an action's reply: a table of records, a wake-up
// availability report, or the indented text of the reply.
#include <string>

#include <nlohmann/json.hpp>

#include "kit/dialog.h"

namespace vv::present {

kit::Dialog action_result_text(const std::string& label, const nlohmann::json& reply);

}  // namespace vv::present
