#include "shell/page_hooks.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "shell/admin_pages.h"
#include "shell/health_card.h"
#include "pages/list_loading.h"
#include "fleet/wall.h"

namespace vv::shell {
namespace {

// The wall: the list's state, or its own cards, filters and tiles.
PageHooks wall_page_hooks(fleet::WallState& state) {
  PageHooks h;
  h.list_body = [&state](PageFrame& f, float top) {
    const gfx::Rect r{f.left, top, f.right - f.left, std::max(f.area.y + f.area.h - top, 80.0f)};
    if (draw_first_list_state(f, r)) return r.y + r.h;
    if (std::optional<nlohmann::json> opened =
            draw_wall(f.ui, state, f.s, *f.s.tab_lists[0], f.client, f.user, f.ui.renderer.window, r))
      request_open_computer(f, std::move(*opened));
    return top + f.s.content_height;
  };
  h.status_line = true;
  return h;
}

// Each page with hooks, by its kind in the page table.
struct Registration {
  pages::PageKind kind;
  FamilyHooks hooks;
};

constexpr Registration registrations[] = {
    {pages::PageKind::Wall, [](ShownPage& p) { return wall_page_hooks(p.wall); }},
    {pages::PageKind::Monitoring, [](ShownPage& p) { return monitoring_page_hooks(p.health); }},
    {pages::PageKind::Tickets, [](ShownPage& p) { return tickets_page_hooks(p.admin); }},
    {pages::PageKind::Service, [](ShownPage&) { return service_page_hooks(); }},
    {pages::PageKind::Sessions, [](ShownPage&) { return sessions_page_hooks(); }},
    {pages::PageKind::Audit, [](ShownPage&) { return audit_page_hooks(); }},
    {pages::PageKind::Settings, [](ShownPage& p) { return settings_page_hooks(p.admin); }},
};

FamilyHooks hooks_of(const pages::PageState& page) {
  if (page.page)
    for (const Registration& r : registrations)
      if (r.kind == page.page->kind) return r.hooks;
  return nullptr;
}

}  // namespace

ShownPage new_shown_page(const device::PageDescriptor& page) {
  ShownPage s;
  static_cast<pages::PageState&>(s) = pages::new_page_state(page);
  s.family_hooks = hooks_of(s);
  return s;
}

ShownPage reloaded_shown_page(const ShownPage& page) {
  ShownPage s;
  static_cast<pages::PageState&>(s) = pages::reloaded_page_state(page);
  s.family_hooks = hooks_of(s);
  return s;
}

PageHooks page_hooks(ShownPage& page) { return page.family_hooks ? page.family_hooks(page) : PageHooks{}; }

void draw_page(kit::Ui& ui, ShownPage& page, const api::Client& client, const gfx::Rect& area,
               std::optional<RequestedAction>& requested, std::optional<fleet::ConnectRequest>& connect,
               const nlohmann::json* device) {
  draw_page(ui, static_cast<pages::PageState&>(page), page_hooks(page), client, area, requested, connect, device);
}

}  // namespace vv::shell
