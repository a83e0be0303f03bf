#pragma once
// Display values computed into a list's rows when its reply arrives, so the
// columns, the search and the row actions all see the same row objects:
// service order states and totals, session lengths and end reasons, backup
// copies, and the users' and roles' captions and tick marks. Pure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::shell {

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

// Applies the page's rules to every object row; pages and tabs without rules
// are left alone. `now` (Unix seconds) is the clock of the relative times.
void add_row_display_values(std::string_view page_id, std::string_view tab_title, std::vector<nlohmann::json>& rows,
                            std::int64_t now);

}  // namespace vv::shell
