#pragma once
// The table page on screen: the engine's state and, beside it, what each page
// family keeps for itself. Only the family whose page is shown uses its part;
// a fresh page starts every part empty.
#include "device/page_state.h"
#include "pages/page_state.h"
#include "admin/admin_state.h"
#include "fleet/fleet_state.h"
#include "safe_change/safe_state.h"

namespace vv::pages {
struct PageHooks;
}

namespace vv::shell {

struct ShownPage;
// The hooks of a page, bound to its family's part of the shown page.
using FamilyHooks = pages::PageHooks (*)(ShownPage& page);

struct ShownPage : pages::PageState {
  FamilyHooks family_hooks = nullptr;  // looked up once from the page's id; null: none
  device::DevicePageState device;
  // The open guard outlives the page being rebuilt after an action (reloaded_shown_page).
  safe_change::SafeChangeState safe_change;
  fleet::WallState wall;
  fleet::HealthCardState health;
  admin::AdminPageState admin;
};

// A fresh page (pages::new_page_state) with its family's hooks and empty family parts.
ShownPage new_shown_page(const device::PageDescriptor& page);
// After an action: the same page built afresh (pages::reloaded_page_state);
// the family parts start empty, but for the same device's safe change.
ShownPage reloaded_shown_page(const ShownPage& page);

}  // namespace vv::shell
