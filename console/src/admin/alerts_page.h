#pragma once
// The alerts page's body: three counters, the active alerts and the rules,
// each row with its own buttons that hand over the tab's row actions.
#include "pages/page_engine.h"

namespace vv::admin {

pages::PageHooks alerts_page_hooks();

// The three counters of the page: active alerts, critical ones, rules.
struct AlertCounts {
  std::size_t active = 0, critical = 0, rules = 0;
};
AlertCounts alert_counts(const pages::PageState& s);
// The cell texts of a rule row (columns 0 to 6).
std::string alert_rule_cell(const nlohmann::json& rule, std::size_t column);

}  // namespace vv::admin
