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
pages::PageHooks wall_page_hooks(fleet::WallState& state) {
  pages::PageHooks h;
  h.list_body = [&state](pages::PageFrame& f, float top) {
    const gfx::Rect r{f.left, top, f.right - f.left, std::max(f.area.y + f.area.h - top, 80.0f)};
    if (pages::draw_first_list_state(f, r)) return r.y + r.h;
    if (std::optional<nlohmann::json> opened =
            draw_wall(f.ui, state, f.s, *f.s.tab_lists[0], f.client, f.user, f.ui.renderer.window, r))
      pages::request_open_computer(f, std::move(*opened));
    return top + f.s.content_height;
  };
  h.status_line = true;
  return h;
}

// Each page with hooks, by its id in the page table.
struct Registration {
  std::string_view page_id;
  FamilyHooks hooks;
};

constexpr Registration registrations[] = {
    {"wall", [](ShownPage& p) { return wall_page_hooks(p.wall); }},
    {"monitoring", [](ShownPage& p) { return monitoring_page_hooks(p.health); }},
    {"tickets", [](ShownPage& p) { return tickets_page_hooks(p.admin); }},
    {"service", [](ShownPage&) { return service_page_hooks(); }},
    {"sessions", [](ShownPage&) { return sessions_page_hooks(); }},
    {"audit", [](ShownPage&) { return audit_page_hooks(); }},
    {"settings", [](ShownPage& p) { return settings_page_hooks(p.admin); }},
};

FamilyHooks hooks_of(const pages::PageState& page) {
  if (page.page)
    for (const Registration& r : registrations)
      if (r.page_id == page.page->id) return r.hooks;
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

pages::PageHooks page_hooks(ShownPage& page) { return page.family_hooks ? page.family_hooks(page) : pages::PageHooks{}; }

void draw_page(kit::Ui& ui, ShownPage& page, const api::Client& client, const gfx::Rect& area,
               std::optional<pages::RequestedAction>& requested, std::optional<pages::ConnectRequest>& connect,
               const nlohmann::json* device) {
  pages::draw_page(ui, static_cast<pages::PageState&>(page), page_hooks(page), client, area, requested, connect, device);
}

}  // namespace vv::shell
