#pragma once
// The monitoring page's hooks: the server's health (version, detail line, one
// row per component) in a card over the page's lists, fetched with them.
#include "fleet/fleet_state.h"
#include "pages/page_engine.h"

namespace vv::fleet {

pages::PageHooks monitoring_page_hooks(HealthCardState& state);

}  // namespace vv::fleet
