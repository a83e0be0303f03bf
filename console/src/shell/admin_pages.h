#pragma once
// The administration pages' hooks into the page engine: the tickets page's
// statistics and detail pane, the service and sessions pages' filters, the
// audit page's filters and paging, and the settings page's account card.
#include "admin/admin_state.h"
#include "shell/page_engine.h"

namespace vv::shell {

PageHooks tickets_page_hooks(admin::AdminPageState& state);
PageHooks service_page_hooks();
PageHooks sessions_page_hooks();
PageHooks audit_page_hooks();
PageHooks settings_page_hooks(admin::AdminPageState& state);

}  // namespace vv::shell
