/*
 * Ties a shown page to the hooks of its family. When a page state is built or reloaded, its kind
 * is looked up in a constant table and the function found is stored in family_hooks. Drawing calls
 * that function with the page itself, so the hooks reach the family's own part of the page, and
 * passes the result to the page engine with the base page state. A page whose kind has no entry is
 * drawn with default hooks.
 */
#include "shell/page_hooks.h"

#include <string_view>

#include "admin/admin_pages.h"
#include "admin/alerts_page.h"
#include "admin/customers_page.h"
#include "device_page/device_page.h"
#include "fleet/health_card.h"
#include "fleet/wall.h"
#include "pages/list_loading.h"

namespace vv::shell {
namespace {

// Each page with hooks, by its kind in the page table.
struct Registration {
  pages::PageKind kind;
  FamilyHooks hooks;
};

constexpr Registration registrations[] = {
    {pages::PageKind::Wall, [](ShownPage& p) { return fleet::wall_page_hooks(p.wall); }},
    {pages::PageKind::Monitoring, [](ShownPage& p) { return fleet::monitoring_page_hooks(p.health); }},
    {pages::PageKind::Tickets, [](ShownPage& p) { return admin::tickets_page_hooks(p.admin); }},
    {pages::PageKind::Service, [](ShownPage&) { return admin::service_page_hooks(); }},
    {pages::PageKind::Sessions, [](ShownPage&) { return admin::sessions_page_hooks(); }},
    {pages::PageKind::Audit, [](ShownPage&) { return admin::audit_page_hooks(); }},
    {pages::PageKind::Settings, [](ShownPage& p) { return admin::settings_page_hooks(p.admin); }},
    {pages::PageKind::Alerts, [](ShownPage&) { return admin::alerts_page_hooks(); }},
    {pages::PageKind::Customers, [](ShownPage& p) { return admin::customers_page_hooks(p.admin); }},
    {pages::PageKind::Device, [](ShownPage& p) { return device_page::device_page_hooks(p.device, p.safe_change); }},
};

// Null when the page state has no descriptor or its kind is not registered. The first matching
// entry wins, so a second entry for a kind would have no effect.
FamilyHooks hooks_of(const pages::PageState& page) {
  if (page.page)
    for (const Registration& r : registrations)
      if (r.kind == page.page->kind) return r.hooks;
  return nullptr;
}

}  // namespace

ShownPage new_shown_page(const device::PageDescriptor& page) {
  ShownPage s;
  // Only the base part is assigned; the family parts keep their initial values. The lookup has to
  // follow, because hooks_of reads the descriptor set here.
  static_cast<pages::PageState&>(s) = pages::new_page_state(page);
  s.family_hooks = hooks_of(s);
  return s;
}

// Family state starts over on a reload, apart from the guard of a change on the same device.
ShownPage reloaded_shown_page(const ShownPage& page) {
  ShownPage s;
  static_cast<pages::PageState&>(s) = pages::reloaded_page_state(page);
  s.family_hooks = hooks_of(s);
  // Dropping an open guard would leave the change with no way to keep it in time.
  if (s.device_id && s.device_id == page.device_id) s.safe_change = page.safe_change;
  return s;
}

// The hooks are made anew on each call from the page passed in.
pages::PageHooks page_hooks(ShownPage& page) { return page.family_hooks ? page.family_hooks(page) : pages::PageHooks{}; }

void draw_page(kit::Ui& ui, ShownPage& page, const api::Client& client, const gfx::Rect& area,
               std::optional<pages::RequestedAction>& requested, std::optional<pages::ConnectRequest>& connect,
               const nlohmann::json* device) {
  pages::draw_page(ui, static_cast<pages::PageState&>(page), page_hooks(page), client, area, requested, connect, device);
}

}  // namespace vv::shell
