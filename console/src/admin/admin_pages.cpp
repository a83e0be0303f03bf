// The administration pages' hooks.
//
// Sections: tickets; service and sessions; audit; settings; the hooks.
#include "admin/admin_pages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/worker.h"
#include "gfx/text.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "pages/list_loading.h"
#include "present/value_text.h"
#include "admin/account_card.h"
#include "admin/server_settings.h"
#include "records/user.h"
#include "admin/ticket_rules.h"
#include "admin/tickets_pane.h"
#include "kit/table.h"
#include "kit/widget_id.h"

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
  // Dropping the earlier request first leaves one statistics request held at a time. The last good
  // reply stays in `stats_reply`, so the tiles keep their numbers until a new one arrives.
  state.stats_fetch.drop();
  (void)start_request(state.stats_fetch, window,
                      [c = client]() mutable { return pages::fetch_ticket_stats_thread(std::move(c)); });
}

// The status segments left of the header buttons: a new status asks for the
// list and its statistics again and clears the selected ticket.
void draw_ticket_segments(pages::PageFrame& f, AdminPageState& state, float buttons_left) {
  kit::Ui& ui = f.ui;
  constexpr gfx::TextStyle label = button_caption;
  // The widths are measured before anything is drawn because the group is placed from its right
  // edge. Captions that give widths of 80, 90 and 100 make a span of 80 + 94 + 104 = 278 and a box
  // 288 wide.
  float widths[ticket_status_segments.size()];
  float span = 0;
  for (std::size_t i = 0; i < ticket_status_segments.size(); ++i) {
    widths[i] = caption_width(ui, ticket_status_segments[i].label, label) + 32;
    span += widths[i] + (i ? 4.0f : 0.0f);
  }
  // A `buttons_left` within 8 of the right edge, or beyond it, counts as a header without buttons.
  // With the right edge at 1000, buttons starting at 800 put the box's right side at 796; without
  // buttons it is at 996.
  const bool has_buttons = buttons_left < f.right - 8;
  const float right = has_buttons ? buttons_left - 4 : f.right - 4;
  const gfx::Rect box{right - (span + 10), f.area.y + 24, span + 10, 40};
  gfx::fill_rounded_rect(ui.renderer, box, 11, ui.palette.surface_raised);
  gfx::stroke_rounded_rect(ui.renderer, {box.x + 0.5f, box.y + 0.5f, box.w - 1, box.h - 1}, 10.5f, ui.palette.border);
  float x = box.x + 3;
  for (std::size_t i = 0; i < ticket_status_segments.size(); ++i) {
    const TicketSegment& seg = ticket_status_segments[i];
    const gfx::Rect r{x, box.y + 5, widths[i], 30};
    x += widths[i] + 4;
    const bool chosen = f.s.status_filter == seg.value;
    const std::uint64_t id = kit::widget_id("tk.seg" + std::to_string(i));
    const bool clicked = kit::interact(ui, id, r);
    kit::register_focus(ui, id);
    if (chosen) gfx::fill_rounded_rect(ui.renderer, r, 8, ui.palette.control);
    gfx::draw_text(ui.renderer, seg.label, r, label, chosen ? ui.palette.text : ui.palette.text_muted, gfx::align_center);
    // A click on the segment already chosen does nothing, which saves a needless fetch. Otherwise
    // the filter is stored before the fetches start, and the selection is cleared because it was
    // made in the list of the former status.
    if (clicked && !chosen) {
      f.s.status_filter = std::string(seg.value);
      if (!f.s.tab_tables.empty()) f.s.tab_tables[0].selected.reset();
      pages::refetch_first_tab(ui.renderer.window, f.s, f.client);
      fetch_ticket_stats(state, ui.renderer.window, f.client);
    }
  }
}

constexpr kit::ColumnSpec ticket_list_columns[] = {
    {"Zahtevek", 2, 0, 180}, {"Prednost", 0, 100, 100}, {"Stanje", 0, 110, 110}, {"Rok", 0, 150, 150},
    {"Tehnik", 1, 0, 90},
};
// The painter passes the table's column index on to these keys, so both arrays must keep the same
// order and length.
constexpr pages::ColumnDescriptor ticket_list_keys[] = {
    {"Zahtevek", "title"}, {"Prednost", "priority"}, {"Stanje", "status"}, {"Rok", "dueAt"}, {"Tehnik", "assignedToName"},
};

// The tickets list with its own five columns, two lines in the first.
void draw_ticket_list(pages::PageFrame& f, const gfx::Rect& r) {
  // A true result means something else was drawn in place of the list. The dereference of
  // `tab_lists[0]` below relies on this early return.
  if (pages::draw_first_list_state(f, r)) return;
  const std::vector<json>& records = *f.s.tab_lists[0];
  if (records.empty()) {
    kit::empty_state(f.ui, {r.x, r.y + 40, r.w, r.h - 40}, "\xEE\x9F\xB4", f.ui.palette.text_muted, "Ni zapisov",
                     "Tu zaenkrat ni ničesar.");  // U+E7F4
    return;
  }
  const pages::ListRows rows{records, f.s.tab_shown[0]};
  auto painter = [&](kit::Ui& ui, std::size_t row, std::size_t column, const gfx::Rect& cell) {
    pages::draw_list_cell_formatted(ui, rows, ticket_list_keys, row, column, cell, true);
  };
  (void)kit::table(f.ui, f.s.page->tabs[0].title, f.s.tab_tables[0], r, ticket_list_columns, records.size(), painter);
}

// The tickets page: six statistics tiles, the list and the selected ticket's pane to its right.
float draw_tickets_body(pages::PageFrame& f, AdminPageState& state, float top) {
  // A finished reply is taken once. A failed one is discarded and the earlier numbers stay on the
  // tiles.
  if (std::optional<api::ApiResult> stats = state.stats_fetch.take())
    if (*stats) state.stats_reply = std::move(*stats).value();
  // Before the first good reply the tiles are computed from an empty object; it is static so that
  // the reference below can bind to it in every frame.
  static const json no_stats = json::object();
  const json& stats = state.stats_reply ? *state.stats_reply : no_stats;
  for (std::size_t i = 0; i < ticket_stat_tiles.size(); ++i) {
    const TileValue tile = ticket_tile_value(stats, i);
    const kit::Palette& p = f.ui.palette;
    const std::uint32_t colour = tile.tone == TileTone::Accent    ? p.accent_text
                                 : tile.tone == TileTone::Danger  ? p.danger
                                 : tile.tone == TileTone::Warning ? p.warning
                                                                  : p.text;
    // Tiles are 140 wide with gaps of 12, hence the step of 152: the third one starts 304 from the
    // left edge.
    const gfx::Rect card{f.left + 152 * static_cast<float>(i), top, 140, 76};
    kit::panel(f.ui, card, 14);
    gfx::stroke_rounded_rect(f.ui.renderer, {card.x + 0.5f, card.y + 0.5f, card.w - 1, card.h - 1}, 13.5f,
                             f.ui.palette.border);
    gfx::draw_text(f.ui.renderer, ticket_stat_tiles[i].label, {card.x + 16, card.y + 10, 120, 20}, {12.5f, 400, 0},
                   f.ui.palette.text_muted, gfx::align_left);
    gfx::draw_text(f.ui.renderer, tile.text, {card.x + 16, card.y + 34, 120, 32}, {22, 600, 1}, colour,
                   gfx::align_left);
  }
  const float width = f.right - f.left;
  const float list_top = top + 88;
  // The list and the pane reach the bottom of the area, but are at least 80 high even when the
  // area is too short for that.
  const float bottom = std::max(f.area.y + f.area.h, list_top + 80);
  // The list takes 60 percent of what the gap of 12 leaves. A width of 1012 gives a list of 600
  // and a pane of 400.
  const float list_w = std::round((width - 12) * 0.6f);
  const gfx::Rect list{f.left, list_top, list_w, bottom - list_top};
  const gfx::Rect pane{f.left + list_w + 12, list_top, std::max(width - list_w - 12, 0.0f), bottom - list_top};
  // The row height has to be set before the table is drawn below; 52 makes room for the two lines
  // of the first column.
  if (!f.s.tab_tables.empty()) f.s.tab_tables[0].row_height = 52;
  draw_ticket_list(f, list);
  // On a page too narrow for a pane only the list is drawn, and a reload that is due stays due
  // until a pane is drawn again.
  if (pane.w <= 0) return bottom;
  kit::panel(f.ui, pane, 14);
  const json* row = pages::selected_row(f.s, 0);
  if (!row) {
    const gfx::Rect prompt{pane.x + 16, pane.y + 16, pane.w - 32, 60};
    gfx::draw_paragraph(f.ui.renderer, "Izberite zahtevek na levi. Vsak »Prosi za pomoč« stranke postane zahtevek.",
                        prompt.x, prompt.y, prompt.w, {12.5f, 400, 0}, f.ui.palette.text_muted, 0);
    return bottom;
  }
  // The pane works on a copy, so the record it is given does not depend on the list that `row`
  // points into.
  const json selected = *row;
  // A returned record is the pane's wish to open a computer; it is moved into the page's request.
  if (std::optional<json> opened =
          draw_tickets_page(f.ui, state.ticket_pane, f.client, f.user, f.ui.renderer.window, pane, selected))
    pages::request_open_computer(f, std::move(*opened));
  // Reading and clearing the flag in one step makes a finished change cause one reload, not one in
  // every frame. The statistics are asked for again too, since the change may have moved a ticket
  // from one count to another.
  if (std::exchange(state.ticket_pane.ticket_list_reload_due, false)) {
    fetch_ticket_stats(state, f.ui.renderer.window, f.client);
    pages::reload_first_tab(f.ui.renderer.window, f.s, f.client);
  }
  return bottom;
}


// ---- service and sessions ----

// The service page's search box and "Samo odprti".
void draw_service_filters(pages::PageFrame& f, float buttons_left) {
  const HWND window = f.ui.renderer.window;
  // The field edits a copy, so the comparison below can tell whether this frame changed the text.
  // Each change asks for the list again, and Enter does so even with the same text.
  std::string text = f.s.search_text;
  const bool enter = kit::text_input(f.ui, "serv.search", {buttons_left - 208, f.area.y + 26, 200, 36}, text, "",
                                     false, 10, body_text);
  if (enter || text != f.s.search_text) {
    f.s.search_text = std::move(text);
    pages::refetch_first_tab(window, f.s, f.client);
  }
  const std::string_view label = "Samo odprti";
  bool on = f.s.only_switch;
  // The switch is placed leftwards from the search box by its own label's width. With
  // `buttons_left` at 900 the box spans 692 to 892, and a label 80 wide puts the switch at 692 -
  // 138 = 554.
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
  // As on the service page, the switch works on a copy, and the list is fetched again only when
  // the value has changed.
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
  // This page passes the stored fields straight to the widgets, so there is no comparison with a
  // former value and no fetch while typing.
  kit::text_input(f.ui, "aud.action", {f.left, top + 26, 200, 36}, f.s.search_text, "Dejanje (npr. auth.login)", false,
                  10, body_text);
  kit::text_input(f.ui, "aud.actor", {f.left + 208, top + 26, 180, 36}, f.s.actor_filter, "Izvajalec", false, 10,
                  body_text);
  const std::string_view failed_label = "Samo napake";
  kit::toggle_switch(f.ui, "aud.failed", f.left + 397, top + 34, failed_label, f.s.only_switch);
  // "Uporabi" stands at 520 unless the switch's label (a wider font than
  // the one the row was measured for) reaches it: then 12 DIPs after it.
  const float switch_end = f.left + 397 + 46 + caption_width(f.ui, failed_label, body_text);
  // A label 60 wide ends at 503, so the button stays at 520; one 70 wide ends at 513 and pushes it
  // to 525, all counted from the left edge.
  const float apply_x = std::max(f.left + 520, switch_end + 12);
  if (kit::button(f.ui, "aud.apply", {apply_x, top + 27, 75, 34}, "Uporabi", button_caption)) {
    // Extra entries loaded under the former filter are given up here. The limit must be set before
    // the fetch that is to use it.
    f.s.audit_limit = 200;
    pages::refetch_first_tab(f.ui.renderer.window, f.s, f.client);
  }
  return top + 75;
}

// "Naloži starejše" under the audit list: 200 entries more each time.
void draw_audit_more(pages::PageFrame& f, float list_bottom) {
  if (kit::button(f.ui, "aud.more", {f.left, list_bottom + 8, 140, 36}, "Naloži starejše", button_caption)) {
    // The limit grows from 200 to 400, 600 and so on, and the first tab is then asked for again
    // with the same filters.
    f.s.audit_limit += 200;
    pages::refetch_first_tab(f.ui.renderer.window, f.s, f.client);
  }
}

// The audit page: its filters, the list and "Naloži starejše" under it.
float draw_audit_body(pages::PageFrame& f, float top) {
  top = draw_audit_filters(f, top);
  // The 44 kept free below the list are the gap of 8 and the button's height of 36. With the area
  // ending at 900 and the list starting at 275, the list is 581 high; it never gets lower than 80.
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
  // Turning two-step sign-in on has no row action: it only raises a flag that the shell picks up
  // after the page.
  if (card.clicked == 2u) {
    state.mfa_setup_request = true;
  } else if (card.clicked) {
    const std::span<const pages::ActionDescriptor> actions = f.s.page->tabs[tab].row_actions;
    // The row actions hold no entry for candidate 2, so candidate 3 (two-step off) becomes action
    // 2, while 0 and 1 keep their places. A new button or a reordered action list must keep this
    // mapping right.
    const std::size_t k = *card.clicked == 3 ? 2 : *card.clicked;
    // An action missing from the page's description makes the click do nothing. The request
    // carries no record, because the action concerns the signed-in user and not a row.
    if (k < actions.size()) f.requested = pages::RequestedAction{&actions[k], std::nullopt};
  }
  return card.bottom + 16;
}

// The server settings card: the nine sections, each with its "Uredi …",
// enabled with "settings.manage"; a click asks the shell for that section.
float draw_server_tab(pages::PageFrame& f, AdminPageState& state, float top) {
  kit::Ui& ui = f.ui;
  const float left = f.left, w = std::min(f.right - f.left, 670.0f);
  // The height is fixed and not computed from the sections. Nine sections of 45, the heading's 34
  // and the 84 above them end at 523 below `top`, inside the panel's edge at 545. A tenth would
  // end at 568, so the 529 here and in the return value must grow with the table.
  kit::panel(ui, {left, top + 16, w, 529}, 14);
  gfx::draw_text(ui.renderer, "Nastavitve strežnika", {left + 20, top + 28, w - 40, 26}, {16, 600, 0}, ui.palette.text,
                 gfx::align_left);
  gfx::draw_text(ui.renderer, "Veljajo za vse tehnike in vse računalnike; shranijo se na strežnik.",
                 {left + 20, top + 56, w - 40, 20}, body_text, ui.palette.text_muted, gfx::align_left);
  const bool may_edit = records::has_permission(f.user, "settings.manage");
  float y = top + 84;
  for (std::size_t i = 0; i < server_settings_sections.size(); ++i) {
    // The table's order decides this: entries from `ordinary_settings_sections` on are the
    // advanced ones, with a lighter title and a subtler button.
    const bool advanced = i >= ordinary_settings_sections;
    // The heading is drawn once, just before the first advanced section, and moves the rest down
    // by 34.
    if (i == ordinary_settings_sections) {
      gfx::draw_text(ui.renderer, "NAPREDNO – običajno ni treba spreminjati", {left + 20, y + 8, w - 40, 18},
                     {11, 600, 0}, ui.palette.text_muted, gfx::align_left);
      y += 34;
    }
    const ServerSettingsSection& section = server_settings_sections[i];
    gfx::draw_text(ui.renderer, section.title, {left + 20, y, w - 120, 22}, {14, advanced ? 400u : 600u, 0},
                   ui.palette.text, gfx::align_left);
    gfx::draw_text(ui.renderer, section.description, {left + 20, y + 20, w - 120, 18}, {12, 400, 0},
                   ui.palette.text_muted, gfx::align_left);
    // The section's key makes the button's identifier distinct. A click copies key and title into
    // the request, so it does not depend on the table afterwards.
    if (kit::styled_button(ui, "set." + std::string(section.key), {left + w - 92, y + 3, 72, 34}, "Uredi …",
                           advanced ? kit::ButtonStyle::Subtle : kit::ButtonStyle::Normal, button_caption, may_edit))
      state.settings_section = SettingsSectionRequest{std::string(section.key), std::string(section.title)};
    y += 45;
  }
  // The panel's offset, its height and a margin of 16 below it; the 529 must match the height
  // drawn above.
  return top + 16 + 529 + 16;
}

}  // namespace

// ---- the hooks ----

pages::PageHooks tickets_page_hooks(AdminPageState& state) {
  // The hooks keep a reference to `state`, so it must outlive them. The side fetch goes with the
  // list's own, which keeps the tiles and the list in step.
  pages::PageHooks h;
  h.side_fetches = [&state](HWND window, const api::Client& client) { fetch_ticket_stats(state, window, client); };
  h.filters = [&state](pages::PageFrame& f, float buttons_left) { draw_ticket_segments(f, state, buttons_left); };
  h.list_body = [&state](pages::PageFrame& f, float top) { return draw_tickets_body(f, state, top); };
  return h;
}

// The filters live in the page state passed with each frame, so a plain function is enough and
// nothing has to outlive the hook.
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

// The filters are drawn inside the list body and not through `filters`, since they need a row of
// their own above the list.
pages::PageHooks audit_page_hooks() {
  pages::PageHooks h;
  h.list_body = draw_audit_body;
  return h;
}

pages::PageHooks settings_page_hooks(AdminPageState& state) {
  pages::PageHooks h;
  h.custom_tab = [&state](pages::PageFrame& f, std::size_t tab, float top) -> std::optional<float> {
    const std::string_view source = f.s.page->tabs[tab].endpoint;
    // The exact match must come first: "custom:account" also begins with "custom:" and would
    // otherwise get the server settings card. A tab with any other endpoint yields no value, which
    // tells the engine that nothing was drawn here.
    if (source == "custom:account") return draw_account_tab(f, state, tab, top);
    if (source.starts_with("custom:")) return draw_server_tab(f, state, top);
    return std::nullopt;
  };
  return h;
}

}  // namespace vv::admin
