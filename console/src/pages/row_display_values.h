#pragma once
// Display values computed beside a list's rows when its reply arrives:
// service order states and totals, session lengths and end reasons, backup
// copies, the users' and roles' captions and tick marks, and the audit
// entries' actions, times, outcomes and targets. They are kept apart from the
// records: the columns show them, while forms, bodies and change lists read
// the record as the server sent it. Pure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/action_records.h"
#include "present/time_text.h"

namespace vv::pages {

// "☑" for the JSON true, "☐" for anything else.
std::string_view tick_mark(const nlohmann::json* value);
// Cents as "1.234,56 €"; 0 (and anything that is no whole number) as "–";
// a negative total keeps its sign in front: "-12,50 €".
std::string money_text(const nlohmann::json* cents);
// "59 s", "1 min", "1 h 0 min".
std::string duration_text(std::int64_t seconds);
// A session's end reason as shown; "poteka" while the session runs.
std::string end_reason_caption(const nlohmann::json* reason, bool ended);
// A service order's state: "Received" → "Prevzeto", other texts unchanged.
std::string_view service_status_caption(std::string_view status);

// An audit entry's "targetType" as shown: "device" → "Naprava", other texts unchanged.
std::string_view audit_target_caption(std::string_view type);

// The page's display values of each row: an object of the members its
// columns show in place of the record's, null for a row that is no object;
// empty for pages and tabs without rules. `now` (Unix seconds) is the clock of
// the relative times, `zone` the one of the audit entries' local times.
std::vector<nlohmann::json> row_display_values(device::PageKind page, std::string_view tab_title,
                                               const std::vector<nlohmann::json>& rows, std::int64_t now,
                                               const present::LocalZone& zone = present::system_local_zone());
// What a column shows of a row: its display value under the key, else the
// record's value (a dotted key walks nested objects); null when neither has one.
const nlohmann::json* shown_value(const nlohmann::json& record, const nlohmann::json* display, std::string_view key);

}  // namespace vv::pages
