// The administration pages' hooks.
//
// Sections: tickets; service and sessions; audit; settings; the hooks.
#include "admin/admin_pages.h"

#include <algorithm>
#include <utility>

#include "base/worker.h"
#include "gfx/text.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "pages/list_loading.h"
#include "present/value_text.h"
#include "admin/account_card.h"
#include "admin/tickets_pane.h"

namespace vv::admin {
namespace {

using json = nlohmann::json;

constexpr gfx::TextStyle button_caption = pages::page_button_caption;
constexpr gfx::TextStyle body_text = pages::page_body_text;

float caption_width(kit::Ui& ui, std::string_view text, const gfx::TextStyle& style) {
  return gfx::measure_text_width(ui.renderer, text, style);
}

// ---- tickets ----

// The statistics cards' numbers, asked for with every fetch of the list.
void fetch_ticket_stats(AdminPageState& state, HWND window, const api::Client& client) {
  state.stats_fetch.drop();
  (void)start_request(state.stats_fetch, window,
                      [c = client]() mutable { return pages::fetch_ticket_stats_thread(std::move(c)); });
}

// The tickets page: six statistics cards, the open tickets and the selected one's pane to their right.
float draw_tickets_body(pages::PageFrame& f, AdminPageState& state, float top) {
  if (std::optional<api::ApiResult> stats = state.stats_fetch.take())
    if (*stats) state.stats_reply = std::move(*stats).value();
  static const json no_stats = json::object();
  const json& stats = state.stats_reply ? *state.stats_reply : no_stats;
  const std::pair<const char*, const char*> cards[] = {
      {"Odprtih", "open"},           {"Zamujenih", "overdue"},
      {"Brez tehnika", "unassigned"}, {"Prvi odziv", "averageFirstResponseHours"},
      {"Do rešitve", "averageResolveHours"}, {"Rešenih v 30 dneh", "resolvedLast30Days"}};
  const float width = f.right - f.left;
  const float card_w = std::max((width - 5 * 12) / 6, 60.0f);
  for (std::size_t i = 0; i < 6; ++i) {
    const gfx::Rect card{f.left + (card_w + 12) * static_cast<float>(i), top, card_w, 72};
    kit::panel(f.ui, card, 14);
    gfx::draw_text(f.ui.renderer, cards[i].first, {card.x + 14, card.y + 10, card.w - 20, 18}, {12, 400, 0},
                   f.ui.palette.text_muted, gfx::align_left);
    const json* value = stats.is_object() && stats.contains(cards[i].second) ? &stats[cards[i].second] : nullptr;
    gfx::draw_text(f.ui.renderer, value ? present::display_text(*value) : std::string("–"),
                   {card.x + 14, card.y + 32, card.w - 20, 30}, {20, 600, 1}, f.ui.palette.text, gfx::align_left);
  }
  top += 72 + 16;
  const float bottom = std::max(f.area.y + f.area.h, top + 80);
  const float list_w = std::max(width * 0.52f, 200.0f);
  const gfx::Rect list{f.left, top, list_w, bottom - top};
  const gfx::Rect pane{f.left + list_w + 12, top, std::max(width - list_w - 12, 0.0f), bottom - top};
  pages::draw_first_list(f, list);
  if (pane.w <= 0) return bottom;
  kit::panel(f.ui, pane, 14);
  const json* row = pages::selected_row(f.s, 0);
  if (!row) {
    gfx::draw_paragraph(f.ui.renderer, "Izberite zahtevek na levi. Vsak »Prosi za pomoč« stranke postane zahtevek.",
                        pane.x + 16, pane.y + 16, pane.w - 32, body_text, f.ui.palette.text_muted, 0);
    return bottom;
  }
  const json selected = *row;
  if (std::optional<json> opened =
          draw_tickets_page(f.ui, state.ticket_pane, f.client, f.user, f.ui.renderer.window, pane, selected))
    pages::request_open_computer(f, std::move(*opened));
  if (std::exchange(state.ticket_pane.ticket_list_reload_due, false)) {
    fetch_ticket_stats(state, f.ui.renderer.window, f.client);
    pages::refetch_first_tab(f.ui.renderer.window, f.s, f.client);
  }
  return bottom;
}


// ---- service and sessions ----

// The service page's search box and "Samo odprti".
void draw_service_filters(pages::PageFrame& f, float buttons_left) {
  const HWND window = f.ui.renderer.window;
  std::string text = f.s.search_text;
  const bool enter = kit::text_input(f.ui, "serv.search", {buttons_left - 208, f.area.y + 26, 200, 36}, text, "",
                                     false, 10, body_text);
  if (enter || text != f.s.search_text) {
    f.s.search_text = std::move(text);
    pages::refetch_first_tab(window, f.s, f.client);
  }
  const std::string_view label = "Samo odprti";
  bool on = f.s.only_switch;
  kit::toggle_switch(f.ui, "serv.open", buttons_left - 208 - (caption_width(f.ui, label, body_text) + 58),
                     f.area.y + 34, label, on);
  if (on != f.s.only_switch) {
    f.s.only_switch = on;
    pages::refetch_first_tab(window, f.s, f.client);
  }
}

// The sessions page's "Samo aktivne".
void draw_sessions_filters(pages::PageFrame& f, float buttons_left) {
  const HWND window = f.ui.renderer.window;
  const std::string_view label = "Samo aktivne";
  bool on = f.s.only_switch;
  kit::toggle_switch(f.ui, "sess.active", buttons_left - (caption_width(f.ui, label, body_text) + 50),
                     f.area.y + 34, label, on);
  if (on != f.s.only_switch) {
    f.s.only_switch = on;
    pages::refetch_first_tab(window, f.s, f.client);
  }
}

// ---- audit ----

// The audit page's filters: typing only stores them, "Uporabi" asks again
// from the newest 200 entries. Returns the top of the list.
float draw_audit_filters(pages::PageFrame& f, float top) {
  kit::text_input(f.ui, "aud.action", {f.left, top + 26, 200, 36}, f.s.search_text, "Dejanje (npr. auth.login)", false,
                  10, body_text);
  kit::text_input(f.ui, "aud.actor", {f.left + 208, top + 26, 180, 36}, f.s.actor_filter, "Izvajalec", false, 10,
                  body_text);
  const std::string_view failed_label = "Samo napake";
  kit::toggle_switch(f.ui, "aud.failed", f.left + 397, top + 34, failed_label, f.s.only_switch);
  // "Uporabi" stands at 520 unless the switch's label (a wider font than
  // the one the row was measured for) reaches it: then 12 DIPs after it.
  const float switch_end = f.left + 397 + 46 + caption_width(f.ui, failed_label, body_text);
  const float apply_x = std::max(f.left + 520, switch_end + 12);
  if (kit::button(f.ui, "aud.apply", {apply_x, top + 27, 75, 34}, "Uporabi", button_caption)) {
    f.s.audit_limit = 200;
    pages::refetch_first_tab(f.ui.renderer.window, f.s, f.client);
  }
  return top + 75;
}

// "Naloži starejše" under the audit list: 200 entries more each time.
void draw_audit_more(pages::PageFrame& f, float list_bottom) {
  if (kit::button(f.ui, "aud.more", {f.left, list_bottom + 8, 140, 36}, "Naloži starejše", button_caption)) {
    f.s.audit_limit += 200;
    pages::refetch_first_tab(f.ui.renderer.window, f.s, f.client);
  }
}

// The audit page: its filters, the list and "Naloži starejše" under it.
float draw_audit_body(pages::PageFrame& f, float top) {
  top = draw_audit_filters(f, top);
  const gfx::Rect r{f.left, top, f.right - f.left, std::max(f.area.y + f.area.h - top - 44.0f, 80.0f)};
  pages::draw_first_list(f, r);
  draw_audit_more(f, r.y + r.h);
  return r.y + r.h + 44;
}

// ---- settings ----

// The settings page's account card, 16 below the content position and 16 above
// what follows; its buttons ask for the tab's row actions or the two-step enrolment.
float draw_account_tab(pages::PageFrame& f, AdminPageState& state, std::size_t tab, float top) {
  const AccountCard card = draw_account_card(f.ui, f.user, f.left, top + 16, f.right - f.left);
  if (card.clicked == 2u) {
    state.mfa_setup_request = true;
  } else if (card.clicked) {
    const std::span<const pages::ActionDescriptor> actions = f.s.page->tabs[tab].row_actions;
    const std::size_t k = *card.clicked == 3 ? 2 : *card.clicked;
    if (k < actions.size()) f.requested = pages::RequestedAction{&actions[k], std::nullopt};
  }
  return card.bottom + 16;
}

}  // namespace

// ---- the hooks ----

pages::PageHooks tickets_page_hooks(AdminPageState& state) {
  pages::PageHooks h;
  h.side_fetches = [&state](HWND window, const api::Client& client) { fetch_ticket_stats(state, window, client); };
  h.list_body = [&state](pages::PageFrame& f, float top) { return draw_tickets_body(f, state, top); };
  return h;
}

pages::PageHooks service_page_hooks() {
  pages::PageHooks h;
  h.filters = draw_service_filters;
  return h;
}

pages::PageHooks sessions_page_hooks() {
  pages::PageHooks h;
  h.filters = draw_sessions_filters;
  return h;
}

pages::PageHooks audit_page_hooks() {
  pages::PageHooks h;
  h.list_body = draw_audit_body;
  return h;
}

pages::PageHooks settings_page_hooks(AdminPageState& state) {
  pages::PageHooks h;
  h.custom_tab = [&state](pages::PageFrame& f, std::size_t tab, float top) -> std::optional<float> {
    if (f.s.page->tabs[tab].endpoint != "custom:account") return std::nullopt;
    return draw_account_tab(f, state, tab, top);
  };
  return h;
}

}  // namespace vv::admin
