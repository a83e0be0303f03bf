#pragma once
// The administration pages' hooks into the page engine: the tickets page's
// statistics and detail pane, the service and sessions pages' filters, the
// audit page's filters and paging, and the settings page's account card.
#include "admin/admin_state.h"
#include "pages/page_engine.h"

namespace vv::admin {

pages::PageHooks tickets_page_hooks(AdminPageState& state);
pages::PageHooks service_page_hooks();
pages::PageHooks sessions_page_hooks();
pages::PageHooks audit_page_hooks();
pages::PageHooks settings_page_hooks(AdminPageState& state);

}  // namespace vv::admin
