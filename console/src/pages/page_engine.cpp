// The page engine's drawing.
//
// Sections: helpers; cells; header buttons; list layout; cards; device mode;
// draw_page.
#include "pages/page_engine.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "base/utf.h"
#include "device/page_state.h"
#include "gfx/text.h"
#include "kit/table.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "records/user.h"
#include "pages/action_body.h"
#include "pages/device_edit.h"
#include "present/device_state.h"
#include "pages/list_loading.h"
#include "pages/nav_rules.h"
#include "pages/page_layout.h"
#include "pages/row_display_values.h"
#include "present/value_text.h"
#include "settings/settings.h"

namespace vv::pages {
namespace {

using json = nlohmann::json;

// ---- helpers ----

constexpr float inset_left = 25, inset_right = 24;
// Page scroll for one unit of wheel_y.
constexpr float wheel_step = 80;
constexpr float card_gap = 18;
constexpr gfx::TextStyle button_caption = page_button_caption;
const gfx::TextStyle bar_caption{12.5f, 600, 0};
constexpr gfx::TextStyle body_text = page_body_text;
const gfx::TextStyle title_text{30, 700, 1};

std::string glyph(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::int64_t now_unix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The number is not checked, so it has to be a value of kit::ButtonStyle already.
kit::ButtonStyle as_style(std::uint8_t s) { return static_cast<kit::ButtonStyle>(s); }

// Copies the row so that a requested action keeps its record when the list is replaced afterwards.
// No selection gives none.
std::optional<json> row_copy(const PageState& s, std::size_t tab) {
  if (const json* row = selected_row(s, tab)) return *row;
  return std::nullopt;
}

// The body's clip: drawing and hit-testing both stop at its edges.
struct BodyClip {
  // Holds the clip for one scope. The destructor puts the saved ui.clip back and pops the
  // renderer's clip, so an object has to end before anything outside its rectangle is drawn.
  kit::Ui& ui;
  std::optional<gfx::Rect> saved;
  BodyClip(kit::Ui& u, const gfx::Rect& r) : ui(u), saved(u.clip) {
    kit::push_clip(ui.renderer, r);
    ui.clip = r;
  }
  ~BodyClip() {
    ui.clip = saved;
    kit::pop_clip(ui.renderer);
  }
};

// ---- cells ----

void draw_value(kit::Ui& ui, ListRows rows, std::size_t row, std::string_view key, const gfx::Rect& rect) {
  static const json null_value;
  // The prepared display rows may be fewer than the records, in which case a null pointer is
  // passed for them. A value that is not found is drawn as display_text writes JSON null.
  const json* v = shown_value(rows.records[row], row < rows.shown.size() ? &rows.shown[row] : nullptr, key);
  gfx::draw_text(ui.renderer, present::display_text(v ? *v : null_value), rect, body_text, ui.palette.text, gfx::align_left);
}

// ---- header buttons ----

float caption_width(kit::Ui& ui, std::string_view text, const gfx::TextStyle& style) {
  return gfx::measure_text_width(ui.renderer, text, style);
}

// The flat buttons of the list layout; returns the left edge of the leftmost one.
float draw_flat_buttons(PageFrame& f) {
  // Works in two passes: the first measures from the right edge leftwards, the second draws and
  // registers focus from left to right. With the right edge at 1000 and widths 100 and 80, the
  // second button starts at 920 and the first at 920 - 8 - 100 = 812.
  const std::vector<HeaderButton> buttons = list_header_buttons(*f.s.page, f.user);
  const bool has_row = selected_row(f.s, 0) != nullptr;
  float x = f.right;
  std::vector<float> lefts(buttons.size());
  for (std::size_t i = buttons.size(); i-- > 0;) {
    const float w = caption_width(f.ui, short_action_caption(buttons[i].action->label), button_caption) + 32;
    x -= w;
    lefts[i] = x;
    x -= 8;
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const ActionDescriptor& a = *buttons[i].action;
    const std::string caption = short_action_caption(a.label);
    // Has to be the same sum as in the first pass, or the buttons would overlap or leave uneven
    // gaps.
    const float w = caption_width(f.ui, caption, button_caption) + 32;
    const gfx::Rect r{lefts[i], f.area.y + 26, w, 36};
    const bool enabled = !a.flags.needs_row || has_row;
    const std::uint64_t id = kit::widget_id("act.flat." + std::string(a.label));
    bool clicked = false;
    // A disabled button neither takes the click nor joins the focus order; it is still drawn.
    if (enabled) {
      clicked = kit::interact(f.ui, id, r);
      kit::register_focus(f.ui, id);
    }
    const std::uint32_t colour = kit::button_surface(f.ui, id, r, as_style(buttons[i].style), enabled);
    gfx::draw_text(f.ui.renderer, caption, r, button_caption, colour, gfx::align_center);
    if (clicked) f.requested = RequestedAction{&a, row_copy(f.s, 0), buttons[i].page_action};
  }
  // Without buttons the right edge itself is returned, so the caller's filters may use the whole
  // width.
  return buttons.empty() ? f.right : lefts.front();
}

// The permitted page actions as icon buttons (card and tabbed layouts).
struct IconButtons {
  std::vector<const ActionDescriptor*> actions;
  std::vector<std::string> captions;
  std::vector<float> widths;
  float left = 0;  // of the leftmost button; the right edge when there is none
};

// Measuring is kept apart from drawing because draw_page needs the left edge first, to work out
// how wide the description may be.
IconButtons measure_icon_buttons(PageFrame& f) {
  IconButtons b;
  float x = f.right;
  for (const ActionDescriptor& a : f.s.page->actions) {
    if (!action_permitted(a, f.user)) continue;
    b.actions.push_back(&a);
    b.captions.push_back(short_action_caption(a.label));
    b.widths.push_back(caption_width(f.ui, b.captions.back(), button_caption) + 53);
    x -= b.widths.back() + 8;
  }
  // The loop also subtracts a gap for the leftmost button, which is given back here. With the
  // right edge at 1000 and widths 100 and 120, x ends at 764 and left is 772; drawing from there
  // ends exactly at 1000.
  b.left = b.actions.empty() ? f.right : x + 8;
  return b;
}

// From the body's right edge leftwards, the last button rightmost.
void draw_icon_buttons(PageFrame& f, const IconButtons& b, float top) {
  float x = b.left;
  for (std::size_t i = 0; i < b.actions.size(); ++i) {
    const ActionDescriptor& a = *b.actions[i];
    // Card buttons use "act.", the tab title, "." and the label; the empty title here keeps a page
    // action's id apart from a row action's with the same label.
    if (kit::icon_text_button(f.ui, "act.." + std::string(a.label), {x, top, b.widths[i], 33}, glyph(action_icon(a)),
                              b.captions[i], kit::ButtonStyle::Primary, button_caption, true))
      f.requested = RequestedAction{&a, std::nullopt, true};
    x += b.widths[i] + 8;
  }
}

// ---- list layout ----

void draw_loading(kit::Ui& ui, const gfx::Rect& r) {
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  kit::spinner(ui, cx, cy - 14, 9, ui.palette.accent);
  gfx::draw_text(ui.renderer, "Nalagam \u2026", {r.x, cy + 4, r.w, 20}, body_text, ui.palette.text_muted,
                 gfx::align_center);
}

// Dereferences the tab's list, so callers must have ruled out a list that has not arrived.
// `formatted` selects the cell function that the first list uses; cards pass false.
void draw_table(PageFrame& f, std::size_t tab, const gfx::Rect& r, bool formatted) {
  const ListRows rows{*f.s.tab_lists[tab], f.s.tab_shown[tab]};
  const TabDescriptor& t = f.s.page->tabs[tab];
  const std::vector<kit::ColumnSpec> columns = tab_column_layout(*f.s.page, tab);
  const std::span<const ColumnDescriptor> keys = t.columns;
  auto painter = [&](kit::Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& cell) {
    if (formatted) draw_list_cell_formatted(ui, rows, keys, row, col, cell, false);
    else draw_list_cell(ui, rows, keys, row, col, cell);
  };
  kit::table(f.ui, t.title, f.s.tab_tables[tab], r, columns, rows.records.size(), painter);
}

// The first tab's error, loading or forbidden state in `r`; false when its rows are there.
bool draw_list_state(PageFrame& f, const gfx::Rect& r) {
  // The order decides what shows: an error hides rows that are already there, and a forbidden list
  // is told from an empty one. A loaded empty list returns false, so the caller has to handle it.
  if (!f.s.tab_errors[0].empty()) {
    if (kit::load_error_panel(f.ui, r, f.s.tab_errors[0])) f.s.initialised = false;
  } else if (!f.s.tab_lists[0]) {
    draw_loading(f.ui, r);
  } else if (f.s.tab_forbidden[0]) {
    kit::empty_state(f.ui, {r.x, r.y + 40, r.w, r.h - 40}, glyph(0xE72E), f.ui.palette.text_muted, list_forbidden_text,
                     "");
  } else {
    return false;
  }
  return true;
}

// The list layout's body: its one list down to the bottom.
float draw_list_body(PageFrame& f, float top) {
  // At least 80 high, so in a very low window the list reaches past the area's bottom and the
  // body's clip cuts it.
  const gfx::Rect r{f.left, top, f.right - f.left, std::max(f.area.y + f.area.h - top, 80.0f)};
  draw_first_list(f, r);
  return r.y + r.h;
}

// ---- pages of several tabs in the list layout ----

// A list-layout page of several tabs shows every tab as a card with its row
// actions (or its own body) under the list layout's header, and the page scrolls.
bool stacked_tabs(const PageDescriptor& page) {
  return page_layout(page) == PageLayout::List && page.tabs.size() > 1;
}

// ---- cards ----

// Whether a card's columns are wider than its table, so a horizontal scroll bar goes under the rows.
bool card_columns_overflow(PageFrame& f, std::size_t tab, float width, std::size_t rows) {
  // Runs the table's own geometry with the height the card would have without the bar. Widths the
  // user has dragged count too, so resizing a column can change the card's height.
  const std::vector<kit::ColumnSpec> columns = tab_column_layout(*f.s.page, tab);
  const kit::TableState& st = f.s.tab_tables[tab];
  std::vector<float> widths;
  const kit::TableGeometry g = kit::table_geometry(0, 0, width, card_table_height(rows, true, false), rows,
                                                   kit::table_row_height(st), columns, st.user_widths, widths);
  return g.hbar;
}

// One card per tab; returns its bottom. `visible`: the body's rectangle.
float draw_card(PageFrame& f, std::size_t tab, float top, const gfx::Rect& visible) {
  // Measures everything first, because the height depends on how the buttons wrap and on whether
  // the table needs a scroll bar. Drawing starts only after the visibility test.
  const TabDescriptor& t = f.s.page->tabs[tab];
  const float width = f.right - f.left;
  std::vector<const ActionDescriptor*> actions;
  std::vector<std::string> captions;
  std::vector<float> widths;
  for (const ActionDescriptor& a : t.row_actions) {
    if (!action_permitted(a, f.user)) continue;
    actions.push_back(&a);
    captions.push_back(short_action_caption(a.label));
    widths.push_back(caption_width(f.ui, captions.back(), bar_caption) + 44);
  }
  std::vector<BarSlot> slots;
  // The 36 taken off the width is the inner margin of 18 on both sides, the same as for the table
  // below.
  const std::size_t lines = wrap_button_bar(widths, width - 36, 8, slots);
  const std::optional<std::vector<json>>& list = f.s.tab_lists[tab];
  const bool error = !f.s.tab_errors[tab].empty();
  const std::size_t count = list ? list->size() : 0;
  // Error, loading, forbidden and empty cards have no rows to show, and for them the overflow test
  // is skipped as well.
  const bool shows_rows = list && !error && !f.s.tab_forbidden[tab] && count > 0;
  const float table_h =
      card_table_height(count, shows_rows, shows_rows && card_columns_overflow(f, tab, width - 36, count));
  const float card_h = card_height(lines, table_h);
  // A card outside the view still returns its true bottom, so the cards after it and the content
  // height stay right. With a body from 200 to 800, a card ending at 190 or starting at 820 is not
  // drawn and takes no input.
  if (top + card_h < visible.y || top > visible.y + visible.h) return top + card_h;

  kit::Ui& ui = f.ui;
  kit::panel(ui, {f.left, top, width, card_h}, 14);
  const float title_w = caption_width(ui, t.title, {17, 600, 0});
  gfx::draw_text(ui.renderer, t.title, {f.left + 18, top + 18, title_w + 4, 26}, {17, 600, 0}, ui.palette.text,
                 gfx::align_left);
  // Shows 0 while the list has not arrived, since count falls back to 0.
  const std::string badge = std::to_string(count);
  const float badge_w = caption_width(ui, badge, {12, 600, 0}) + 20;
  const gfx::Rect pill{f.left + 18 + title_w + 10, top + 21, badge_w, 20};
  gfx::fill_rounded_rect(ui.renderer, pill, 10, ui.palette.surface_raised);
  gfx::draw_text(ui.renderer, badge, pill, {12, 600, 0}, ui.palette.text_muted, gfx::align_center);

  const bool has_row = selected_row(f.s, tab) != nullptr;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const ActionDescriptor& a = *actions[i];
    // Lines of buttons are 38 apart and the buttons 26 high, which leaves 12 between them; the
    // second line starts at top + 92.
    const gfx::Rect r{f.left + 18 + slots[i].x, top + 54 + 38.0f * static_cast<float>(slots[i].line), widths[i], 26};
    const bool enabled = has_row || !a.flags.needs_row;
    // The tab title in the id separates the same action on two cards of one page.
    if (kit::icon_text_button(ui, "act." + std::string(t.title) + "." + std::string(a.label), r,
                              glyph(action_icon(a)), captions[i],
                              a.flags.destructive ? kit::ButtonStyle::Danger : kit::ButtonStyle::Normal, bar_caption,
                              enabled))
      f.requested = RequestedAction{&a, row_copy(f.s, tab)};
  }
  // Starts below the last button line by the same step of 38: with two lines at top + 130.
  // card_height must allow for the same spacing, or the table leaves the panel.
  const gfx::Rect table{f.left + 18, top + 54 + 38.0f * static_cast<float>(lines), width - 36, table_h};
  // The empty text comes last, so it stands only for a list that loaded without error and is not
  // forbidden.
  if (error) {
    if (kit::load_error_panel(ui, table, f.s.tab_errors[tab])) f.s.initialised = false;
  } else if (!list) {
    draw_loading(ui, table);
  } else if (f.s.tab_forbidden[tab]) {
    kit::empty_state(ui, table, glyph(0xE72E), ui.palette.text_muted, list_forbidden_text, "");
  } else if (count > 0) {
    draw_table(f, tab, table, false);
  } else {
    kit::empty_state(ui, table, glyph(0xE73E), ui.palette.success, "Tu ni ničesar \u2013 vse je v redu.", "");
  }
  return top + card_h;
}

// The tab strip of the tabbed layout; returns its bottom.
void draw_tab_strip(PageFrame& f, float top) {
  // A segment may stand for several tabs of one title, so it is identified by its first tab and
  // highlighted by comparing titles.
  const std::vector<TabSegment> segments = tab_segments(*f.s.page);
  std::vector<float> widths;
  float total = 8;
  for (const TabSegment& seg : segments) {
    widths.push_back(caption_width(f.ui, f.s.page->tabs[seg.first_tab].title, button_caption) + 28);
    total += widths.back() + 7;
  }
  // Takes off the gap behind the last segment. Widths 100 and 80 give 8 + 107 + 87 - 7 = 195,
  // which is the two segments, one gap and a margin of 4 at both ends.
  total -= segments.empty() ? 0 : 7;
  gfx::fill_rounded_rect(f.ui.renderer, {f.left, top, total, 44}, 11, f.ui.palette.surface_raised);
  // The clamp handles a stale index but needs a page with at least one tab; with none, size() - 1
  // would wrap around.
  const std::size_t selected = std::min(f.s.selected_tab, f.s.page->tabs.size() - 1);
  const std::string_view selected_title = f.s.page->tabs[selected].title;
  float x = f.left + 4;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string_view title = f.s.page->tabs[segments[i].first_tab].title;
    const gfx::Rect r{x, top + 4, widths[i], 36};
    const std::uint64_t id = kit::widget_id("pg.tab" + std::to_string(segments[i].first_tab));
    // The body is drawn after the strip and shows the new tab in this frame. The highlight uses
    // the title read before the loop, so it follows in the next one.
    if (kit::interact(f.ui, id, r)) {
      f.s.selected_tab = segments[i].first_tab;
      f.s.page_scroll = 0;
    }
    kit::register_focus(f.ui, id);
    const bool on = title == selected_title;
    if (on) gfx::fill_rounded_rect(f.ui.renderer, r, 8, f.ui.palette.control);
    gfx::draw_text(f.ui.renderer, title, r, button_caption, on ? f.ui.palette.text : f.ui.palette.text_muted,
                   gfx::align_center);
    x += widths[i] + 7;
  }
}

const NavEntry* nav_entry_for(std::string_view title) {
  for (const NavEntry& e : nav_table)
    if (e.label == title) return &e;
  return nullptr;
}

// ---- device mode ----

// "Poveži" 90, "Datoteke" 100 and "Prebudi" 90 with the six gaps of 8 between the header's buttons.
constexpr float fixed_device_buttons_width = 90 + 100 + 90 + 6 * 8;
// Added both to the buttons' top and to the returned bottom of the header; the two must agree, or
// the tab strip would run into the buttons.
constexpr float buttons_row_drop = 48;

// The device's menu "Več ▾": the menu actions the user may run, "SEP" as a separator.
kit::Menu device_menu_of(const json& user, float right, float top) {
  kit::Menu menu;
  std::size_t at = 0;
  // `at` carries the position in the action list from one call to the next, and the loop ends when
  // no further item is returned.
  while (const std::optional<PermittedItem> item = next_permitted_action(device_menu_actions, user, at))
    menu.items.push_back({std::string(item->label), item->id, false});
  // Right-aligned with the button: the caller passes its right edge and top, and the menu opens 4
  // below the button's height of 36.
  menu.x = right - 400;
  menu.y = top + 40;
  menu.width = 400;
  return menu;
}

// Draws the back button, state dot, action buttons, title and status line, and returns the top for
// the tab strip. `device` may be null before the record is there; the texts then come from an
// empty summary. The buttons are measured before they are placed, since their total width decides
// between one row and two.
float draw_device_header(PageFrame& f, const json* device, std::optional<ConnectRequest>& connect) {
  kit::Ui& ui = f.ui;
  const gfx::Rect back{f.left, f.area.y + 27, 100, 34};
  const std::uint64_t id = kit::widget_id("dev.back");
  const bool pressed = kit::interact(ui, id, back);
  kit::register_focus(ui, id);
  const std::uint32_t colour = kit::button_surface(ui, id, back, kit::ButtonStyle::Subtle, true);
  gfx::draw_text(ui.renderer, "\u2190 Naprave", back, button_caption, colour, gfx::align_center);
  // Only sets the flag; the rest of the header is still drawn in this frame.
  if (pressed) f.s.leave_device = true;
  // Static, because `summary` is a reference and needs an object that outlives this statement when
  // the record has no summary.
  static const json empty = json::object();
  const json* summary_field = device ? json_field(*device, "summary") : nullptr;
  const json& summary = summary_field ? *summary_field : empty;
  const auto text = [&](const char* key) { return json_field_text(summary, key); };
  gfx::fill_rounded_rect(ui.renderer, {f.left + 118, f.area.y + 38, 12, 12}, 6,
                         present::state_colour(ui.palette, text("state")));
  const float title_left = f.left + 140;
  // Right to left from "Več ▾"; "Uredi" and "Napredno" open the edit forms with the record's answers of this moment.
  // An edit started before the changed record is in would send the old values back.
  const bool may_edit = records::has_permission(f.user, "devices.edit") && !f.s.record_refreshing;
  const std::string state = text("state");
  // Compares against the two states that rule waking out, so an unknown or missing state leaves
  // the button enabled.
  const bool may_wake = records::has_permission(f.user, "devices.wake") && state != "Online" && state != "Busy";
  // The buttons share the title row while the title keeps 200 DIPs; else they take a row of their own.
  const std::string more = "Več \u25BE";
  // The 33 around a caption is used again where the edit buttons are placed. A different value in
  // one of the places would make the measured total wrong.
  const float more_w = caption_width(ui, more, button_caption) + 33;
  std::vector<std::string> edit_captions(device_edit_actions.size());
  float buttons_w = more_w + fixed_device_buttons_width;
  for (std::size_t i = 0; i < device_edit_actions.size(); ++i) {
    edit_captions[i] = short_action_caption(device_edit_actions[i].label);
    buttons_w += caption_width(ui, edit_captions[i], button_caption) + 33;
  }
  // With the right edge at 1200, buttons of 700 and the title at 165, 323 remain and the row is
  // shared. At 1050 only 173 remain, and the buttons move down.
  const bool own_row = f.right - buttons_w - title_left - 12 < 200;
  const float top = f.area.y + 27 + (own_row ? buttons_row_drop : 0);
  float buttons_left = f.right;
  // Hands out rectangles from the right edge leftwards with gaps of 8. A call moves the edge, so
  // it must be made exactly once per button and in right-to-left order.
  const auto place = [&](float w) {
    buttons_left -= w;
    const gfx::Rect r{buttons_left, top, w, 36};
    buttons_left -= 8;
    return r;
  };
  const gfx::Rect more_rect = place(more_w);
  if (kit::styled_button(ui, "dev.more", more_rect, more, kit::ButtonStyle::Normal, button_caption, true))
    f.s.device_menu = device_menu_of(f.user, more_rect.x + more_rect.w, more_rect.y);
  // Runs backwards because places are given out from the right, which leaves action 0 leftmost of
  // the group.
  for (std::size_t i = device_edit_actions.size(); i-- > 0;) {
    if (kit::styled_button(ui, "dev.edit." + std::to_string(i),
                           place(caption_width(ui, edit_captions[i], button_caption) + 33), edit_captions[i],
                           kit::ButtonStyle::Normal, button_caption, may_edit))
      f.requested = RequestedAction{&device_edit_actions[i], open_device_edit_form(device ? *device : json())};
  }
  if (kit::styled_button(ui, "dev.wake", place(90), "Prebudi", kit::ButtonStyle::Normal, button_caption, may_wake))
    f.requested = RequestedAction{&wake_action, std::nullopt};
  if (kit::styled_button(ui, "dev.files", place(100), "Datoteke", kit::ButtonStyle::Normal, button_caption, true)) {
    // The header is drawn before the tab strip, so the strip already marks this tab in the same
    // frame. Unlike a click on the strip, this does not store the tab as the remembered one.
    f.s.device_tab = device::files_tab;
    f.s.page_scroll = 0;
  }
  // Without a device id the click has no effect, as there is nothing to connect to.
  if (kit::styled_button(ui, "dev.connect", place(90), "Poveži", kit::ButtonStyle::Primary, button_caption, true) &&
      f.s.device_id)
    connect = ConnectRequest{*f.s.device_id, f.s.device_title};
  // On a row of its own the title may run to the right edge; otherwise it stops 12 before the
  // buttons.
  float room = own_row ? std::max(f.right - title_left, 0.0f) : std::max(f.right - buttons_w - title_left - 12, 0.0f);
  std::string title = f.s.device_title;
  // The ellipsis is measured together with the prefix, so the shortened title fits including it.
  if (caption_width(ui, title, title_text) > room) {
    const std::size_t kept = longest_fitting_prefix(title, [&](std::string_view prefix) {
      return caption_width(ui, std::string(prefix) + "\u2026", title_text) <= room;
    });
    title = title.substr(0, kept) + "\u2026";
  }
  const float title_w = caption_width(ui, title, title_text);
  gfx::draw_text(ui.renderer, title, {title_left, f.area.y + 24, title_w + 4, 40}, title_text, ui.palette.text,
                 gfx::align_left);
  std::string line = present::device_state_caption(text("state"), text("offlineReason"));
  if (device && device->is_object() && summary.is_object()) {
    const std::string presence = present::presence_line(summary);
    if (!presence.empty()) line += "   " + presence;
  }
  // Takes what the title leaves, at most 420; a title that fills the room gives width 0 rather
  // than a negative one.
  const float line_w = std::min(420.0f, std::max(room - title_w - 12, 0.0f));
  gfx::draw_text(ui.renderer, line, {title_left + title_w + 12, f.area.y + 34, line_w, 24}, body_text,
                 ui.palette.text_muted, gfx::align_left);
  return f.area.y + 72 + (own_row ? buttons_row_drop : 0);
}

// The strip of the fourteen device tabs under the header, wrapped into rows;
// returns the body's top. A click remembers the tab in "device_tab.txt", but
// not "Ukaz" and "Varna sprememba", which a technician opens on purpose.
float draw_device_tabs(PageFrame& f, float top) {
  kit::Ui& ui = f.ui;
  std::array<float, device::device_tab_captions.size()> widths{};
  for (std::size_t i = 0; i < widths.size(); ++i)
    widths[i] = caption_width(ui, device::device_tab_captions[i], button_caption) + 22;
  std::vector<BarSlot> slots;
  // The gap between tabs is 2, and the rows are 36 apart with tabs 32 high. The number of rows
  // sets the returned body top.
  const std::size_t rows = wrap_button_bar(widths, f.right - f.left, 2, slots);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::string_view caption = device::device_tab_captions[i];
    const gfx::Rect r{f.left + slots[i].x, top + 36.0f * static_cast<float>(slots[i].line), widths[i], 32};
    const std::uint64_t id = kit::widget_id("dev.tab" + std::to_string(i));
    const bool clicked = kit::interact(ui, id, r);
    kit::register_focus(ui, id);
    // An index beyond the last tab marks the last one; draw_page clamps in the same way, so strip
    // and body agree.
    const bool current = std::min(f.s.device_tab, device::device_tab_captions.size() - 1) == i;
    if (current) gfx::fill_rounded_rect(ui.renderer, r, 8, ui.palette.accent_soft);
    else if (ui.hover == id) gfx::fill_rounded_rect(ui.renderer, r, 8, ui.palette.control);
    gfx::draw_text(ui.renderer, caption, r, button_caption, current ? ui.palette.accent_text : ui.palette.text_muted,
                   gfx::align_center);
    kit::focus_ring(ui, id, r, 8);
    if (clicked) {
      f.s.device_tab = i;
      f.s.page_scroll = 0;
      // The stored caption is compared first, so clicking the remembered tab does not save it
      // again. A failed save is ignored: the tab still changes for this session.
      if (caption != "Ukaz" && caption != "Varna sprememba" && settings::load_device_tab() != caption)
        (void)settings::save_device_tab(caption);
    }
  }
  // One row puts the body at top + 44, two rows at top + 80.
  return top + 36.0f * static_cast<float>(rows - 1) + 44;
}

// The wheel over the page scrolls it; true when it did.
bool take_page_wheel(kit::Ui& ui, PageState& s, const gfx::Rect& area) {
  // Zeroes the wheel after use, so that nothing drawn later scrolls by the same movement. The new
  // position may be out of range until draw_page clamps it at its end.
  if (ui.input.wheel_y == 0 || !gfx::contains(area, ui.input.pointer_x, ui.input.pointer_y)) return false;
  s.page_scroll -= wheel_step * ui.input.wheel_y;
  ui.input.wheel_y = 0;
  return true;
}

}  // namespace

bool draw_first_list_state(PageFrame& f, const gfx::Rect& r) { return draw_list_state(f, r); }

void draw_first_list(PageFrame& f, const gfx::Rect& r) {
  // A false result also means that tab 0 holds a list, which the dereference below relies on.
  if (draw_list_state(f, r)) return;
  if (!f.s.tab_lists[0]->empty()) {
    draw_table(f, 0, r, true);
  } else {
    const EmptyText e = empty_list_text(f.s.page->kind);
    kit::empty_state(f.ui, {r.x, r.y + 40, r.w, r.h - 40}, glyph(0xE7F4), f.ui.palette.text_muted, e.title, e.text);
  }
}

void request_open_computer(PageFrame& f, json row) {
  // Takes the wall page's first row action by position, so reordering that tab's actions changes
  // what opens here. If the page, its tab or the action is missing, nothing is requested.
  const PageDescriptor* wall = find_page(PageKind::Wall);
  if (!wall || wall->tabs.empty() || wall->tabs[0].row_actions.empty()) return;
  f.requested = RequestedAction{&wall->tabs[0].row_actions[0], std::move(row)};
}

void draw_list_cell(kit::Ui& ui, ListRows rows, std::span<const ColumnDescriptor> columns, std::size_t row,
                    std::size_t column, const gfx::Rect& rect) {
  // A row or column outside the data draws nothing, for example when the columns passed are fewer
  // than the table asks for.
  if (row >= rows.records.size() || column >= columns.size()) return;
  draw_value(ui, rows, row, columns[column].key, rect);
}

void draw_list_cell_formatted(kit::Ui& ui, ListRows rows, std::span<const ColumnDescriptor> columns, std::size_t row,
                              std::size_t column, const gfx::Rect& rect, bool narrow) {
  if (row >= rows.records.size() || column >= columns.size()) return;
  // Only the first column of a narrow list gets the two-line form; other cells look the same as in
  // draw_list_cell.
  if (!(narrow && column == 0)) {
    draw_value(ui, rows, row, columns[column].key, rect);
    return;
  }
  const json& r = rows.records[row];
  const auto text = [&](const char* key) {
    // A field that is missing or not a string counts as empty text, so a numeric code is left out
    // of the second line.
    const json* v = value_at_dotted_key(r, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
  };
  gfx::draw_text(ui.renderer, text("title"), {rect.x, rect.y + 6, rect.w, 20}, {13, 600, 0}, ui.palette.text,
                 gfx::align_left);
  std::string second = text("code") + " " + text("customerName");
  // Trims the joining space when one part is missing: an empty code and "Acme" give "Acme". With
  // both empty the search finds nothing, which has to be caught before substr.
  const auto first = second.find_first_not_of(' '), last = second.find_last_not_of(' ');
  second = first == std::string::npos ? std::string() : second.substr(first, last - first + 1);
  gfx::draw_text(ui.renderer, second, {rect.x, rect.y + 26, rect.w, 18}, {11.5f, 400, 0}, ui.palette.text_muted,
                 gfx::align_left);
}

void draw_page(kit::Ui& ui, PageState& s, const PageHooks& hooks, const api::Client& client,
               const gfx::Rect& area, std::optional<RequestedAction>& requested,
               std::optional<ConnectRequest>& connect, const json* device) {
  // The code below indexes the lists by tab number, so a state not yet sized for this page is not
  // drawn at all.
  if (!s.page || s.page->tabs.size() != s.tab_lists.size()) return;
  const HWND window = ui.renderer.window;
  // Replies are taken in before new requests start and before drawing, so rows that have arrived
  // show in this frame.
  collect_tab_replies(s, now_unix());
  // The page's side requests go out only when start_page_fetches reports true, not on every frame.
  if (start_page_fetches(window, s, client) && hooks.side_fetches) hooks.side_fetches(window, client);

  PageFrame f{ui, s, client, area, requested, api::current_user(client), area.x + inset_left, area.x + area.w - inset_right};
  const bool device_mode = s.device_id.has_value();
  const PageLayout layout = page_layout(*s.page);

  // The list layout's one list scrolls by itself; the other layouts scroll the page.
  const bool stacked = !device_mode && stacked_tabs(*s.page);
  // The wheel is taken before anything is placed, so this frame already draws at the new scroll
  // position.
  if (device_mode || layout != PageLayout::List || stacked) {
    const bool own_tab = device_mode && device::is_custom_device_tab(device::device_tab_captions[std::min<std::size_t>(
                                            s.device_tab, device::device_tab_captions.size() - 1)]);
    // A stacked body's own lists take the wheel first: the page scrolls with what they leave.
    if (!own_tab && !(stacked && hooks.stacked_body)) take_page_wheel(ui, s, area);
  }

  float body_top = 0;
  float description_h = 0;
  bool icon_tile = false;
  if (device_mode) {
    // The inner call runs first: the header draws itself and returns where the strip begins.
    body_top = draw_device_tabs(f, draw_device_header(f, device, connect));
  } else if (layout == PageLayout::List) {
    gfx::draw_text(ui.renderer, page_title(*s.page), {f.left, area.y + 24, f.right - f.left, 40}, title_text,
                   ui.palette.text, gfx::align_left);
    // The leftmost button's edge less a gap of 8 is the limit the filters get on their right.
    const float buttons_left = draw_flat_buttons(f) - 8;
    if (hooks.filters) hooks.filters(f, buttons_left);
    const std::string line = hooks.status_line ? s.status_text : header_line(s.page->kind);
    if (!line.empty())
      gfx::draw_text(ui.renderer, line, {f.left, area.y + 64, f.right - f.left, 18},
                     {hooks.status_line ? 13.0f : 12.0f, 400, 0}, ui.palette.text_muted, gfx::align_left);
  } else {
    // A card page gets the icon tile only when its title equals a sidebar label, and the icon
    // comes from that entry.
    const NavEntry* nav = layout == PageLayout::Card ? nav_entry_for(s.page->title) : nullptr;
    icon_tile = nav != nullptr;
    const float title_left = f.left + (icon_tile ? 72.0f : 0.0f);
    if (icon_tile) {
      const gfx::Rect tile{f.left, area.y + 24, 56, 56};
      gfx::fill_rounded_rect(ui.renderer, tile, 15, ui.palette.accent);
      gfx::draw_text(ui.renderer, glyph(nav->icon), tile, {26, 400, 2}, 0xFFFFFFFF, gfx::align_center);
    }
    gfx::draw_text(ui.renderer, page_title(*s.page), {title_left, area.y + 24, f.right - title_left, 40}, title_text,
                   ui.palette.text, gfx::align_left);
    const bool has_description = layout == PageLayout::Card && !s.page->description.empty();
    const IconButtons buttons = measure_icon_buttons(f);
    if (has_description) {
      // The buttons centre on the header block, whose height the description sets.
      const float desc_w = description_width(f.left, buttons.left, f.right - f.left, icon_tile);
      // Laid out with a very large height so that the measured height is the text's own and not
      // that of the box.
      auto measured = gfx::text_layout(ui.renderer, s.page->description, body_text, desc_w, 20000, gfx::align_left, true);
      DWRITE_TEXT_METRICS m{};
      // Stays 0 when measuring fails. Text taller than 120 is cut by the clip below, so the body
      // never moves down by more than that.
      if (measured && SUCCEEDED(measured->GetMetrics(&m))) description_h = std::min(m.height, 120.0f);
      {
        const BodyClip clip(ui, {title_left, area.y + 68, desc_w, 120});
        gfx::draw_paragraph(ui.renderer, s.page->description, title_left, area.y + 68, desc_w, body_text,
                            ui.palette.text_muted, 0);
      }
      // 16.5 is half the button height of 33. A description 40 high puts the buttons at 49.5 below
      // the area's top, and one of 120 at 89.5.
      draw_icon_buttons(f, buttons, area.y + (description_h + 92) / 2 - 16.5f);
    } else {
      draw_icon_buttons(f, buttons, area.y + 39);
    }
  }
  if (!device_mode) {
    body_top = area.y + body_top_offset({layout, description_h, !s.notice.empty(), icon_tile,
                                         layout == PageLayout::Tabbed, !header_line(s.page->kind).empty() || hooks.status_line});
  }
  if (!s.notice.empty())
    gfx::draw_text(ui.renderer, s.notice, {f.left, area.y + 68 + description_h, f.right - f.left, 20}, body_text,
                   ui.palette.success, gfx::align_left);
  // The strip is 44 high, so drawing it 62 above the body leaves 18 between them.
  if (layout == PageLayout::Tabbed && !device_mode) draw_tab_strip(f, body_top - 62);

  // ---- body ----
  const gfx::Rect body{area.x, body_top, area.w, std::max(area.y + area.h - body_top, 0.0f)};
  // Stays at body_top for a device tab that scrolls itself, or when no tab matches; the content
  // height is then 0 and the page scroll returns to 0.
  float bottom = body_top;
  {
    const BodyClip clip(ui, body);
    if (device_mode) {
      const std::string_view caption =
          device::device_tab_captions[std::min<std::size_t>(s.device_tab, device::device_tab_captions.size() - 1)];
      if (device::is_custom_device_tab(caption)) {
        // The own tabs scroll themselves; the engine's page scrolling stays out.
        if (hooks.own_device_tab)
          hooks.own_device_tab(f, caption, {area.x, body_top, area.w, std::max(area.y + area.h - 8 - body_top, 0.0f)},
                               device);
      } else {
        for (std::size_t tab = 0; tab < s.page->tabs.size(); ++tab) {
          if (s.page->tabs[tab].title != caption) continue;
          // Drawing happens shifted up by the scroll, and adding it back gives a bottom that does
          // not depend on it. With body_top 200, scroll 150 and a card 900 high, the card ends at
          // 950 on screen, bottom is 1100 and the content height 900.
          bottom = draw_card(f, tab, body_top - s.page_scroll, body) + s.page_scroll;
          break;
        }
      }
    } else if (stacked) {
      if (hooks.stacked_body) {
        // The hook has to return the bottom as drawn, with the scroll still subtracted, because it
        // is added back here.
        bottom = hooks.stacked_body(f, body_top - s.page_scroll, body) + s.page_scroll;
      } else {
        float y = body_top - s.page_scroll;
        for (std::size_t tab = 0; tab < s.page->tabs.size(); ++tab) y = draw_card(f, tab, y, body) + card_gap;
        // Takes off the gap added behind the last card, so the page does not scroll past it.
        bottom = y - card_gap + s.page_scroll;
      }
    } else if (layout == PageLayout::List) {
      bottom = hooks.list_body ? hooks.list_body(f, body_top) : draw_list_body(f, body_top);
    } else {
      float y = body_top - s.page_scroll;
      const std::size_t selected = std::min(s.selected_tab, s.page->tabs.size() - 1);
      for (std::size_t tab = 0; tab < s.page->tabs.size(); ++tab) {
        // Compares titles, not indices, so tabs that share the selected title are drawn below one
        // another.
        if (layout == PageLayout::Tabbed && s.page->tabs[tab].title != s.page->tabs[selected].title) continue;
        if (hooks.custom_tab) {
          if (const std::optional<float> own = hooks.custom_tab(f, tab, y)) {
            // A hook that drew the tab itself replaces the card. 16 comes off its result before
            // the usual gap of 18 is added, so a result of 500 puts the next card at 502.
            y = *own - 16 + card_gap;
            continue;
          }
        }
        y = draw_card(f, tab, y, body) + card_gap;
      }
      bottom = y - card_gap + s.page_scroll;
    }
  }
  // The body's lists have had their turn, and what they left scrolls the page. This frame is
  // already drawn at the old position, hence the repaint.
  if (stacked && hooks.stacked_body && ui.input.wheel_y != 0 && take_page_wheel(ui, s, area)) ui.repaint = true;
  s.content_height = bottom - body_top;
  // Content of 900 in a body of 600 allows a scroll of 0 to 300. Content that fits gives an upper
  // limit of 0, which also brings the page back after its lists have become shorter.
  s.page_scroll = std::clamp(s.page_scroll, 0.0f, std::max(s.content_height - body.h, 0.0f));
}

}  // namespace vv::pages
