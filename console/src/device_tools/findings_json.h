#pragma once
// What device-tool workers hand their drawers: findings as JSON, and the
// rows of the device's service list. Pure logic.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checks/script_findings.h"

namespace vv::device_tools {

using Findings = std::vector<checks::ScriptFinding>;

// Hand-over JSON: one {"d", "l", "t"} object per finding, in order.
using checks::level_word;
nlohmann::json findings_to_json(const Findings& findings);
// Never fails: a non-array gives none; missing or mistyped members give empty
// texts and level INFO.
Findings findings_from_json(const nlohmann::json& value);

struct ServiceRow {
  std::string name;          // never empty
  std::string display_name;  // may be empty
  bool running = false;      // "status" is exactly "Running"
  bool automatic = false;    // "startType" is exactly "Automatic"
  bool operator==(const ServiceRow&) const = default;
};

// The rows of a service.list reply in its order; a non-array gives none.
std::vector<ServiceRow> parse_service_rows(const nlohmann::json& value);
// The next row from it on, it left past the element used; elements without a
// non-empty "name" text are skipped. None at the end.
std::optional<ServiceRow> service_row(nlohmann::json::const_iterator& it, nlohmann::json::const_iterator end);

}  // namespace vv::device_tools
