// The alerts page: counters, the active alerts with "Preveri zdaj" and
// "Odpri", the rules with "Uredi" and "Izbriši". A list that failed shows its
// error with a retry in place of its table, never an empty "all fine" table.
#include "admin/alerts_page.h"

#include <algorithm>
#include <cmath>

#include "base/json_fields.h"
#include "gfx/text.h"
#include "kit/table.h"
#include "kit/widgets.h"
#include "pages/action_body.h"
#include "pages/list_loading.h"
#include "present/time_text.h"

namespace vv::admin {
namespace {

using json = nlohmann::json;

constexpr gfx::TextStyle cell_text = pages::page_body_text;
constexpr gfx::TextStyle heading_text{15, 600, 0};

constexpr kit::ColumnSpec active_columns[] = {
    {"Računalnik", 1, 0, 84}, {"Stranka", 1, 0, 84}, {"Opozorilo", 1, 0, 84},
    {"Podrobnosti", 2, 0, 120}, {"Od", 0, 110, 110}, {"", 0, 200, 200},
};
constexpr kit::ColumnSpec rule_columns[] = {
    {"Pravilo", 0, 159, 159}, {"Kaj opazuje", 0, 159, 159}, {"Velja za", 0, 159, 159}, {"Prag", 0, 80, 80},
    {"Vrsta", 0, 170, 170},   {"Stanje", 0, 100, 100},       {"Aktivnih", 0, 85, 85},   {"", 1, 0, 80},
};

// A tab that does not exist and a list that has not arrived both give the same static empty
// vector, so callers can hold a reference without checks. Whoever must tell "not loaded" from
// "empty" has to look at `tab_lists` itself.
const std::vector<json>& rows_of(const pages::PageState& s, std::size_t tab) {
  static const std::vector<json> none;
  return tab < s.tab_lists.size() && s.tab_lists[tab] ? *s.tab_lists[tab] : none;
}

// The number in its shortest decimal form: 80, 12.5.
std::string shortest_number(const json& v) {
  // Whole floating-point values lose their ".0": 80.0 becomes "80", while 12.5 and integers take
  // the JSON text. The bound of 1e15 keeps the conversion to `long long` in range.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::floor(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  }
  return v.dump();
}

// The first row action of the tab with this label, handed over with a copy of the row.
void hand_over(pages::PageFrame& f, std::size_t tab, std::string_view label, std::size_t row) {
  const std::vector<json>& rows = rows_of(f.s, tab);
  // The row number comes from a click on a drawn table, so it is checked against the present list
  // before use.
  if (row >= rows.size()) return;
  for (const pages::ActionDescriptor& a : f.s.page->tabs[tab].row_actions)
    if (a.label == label) {
      // The descriptor is passed by address and stays owned by the page; the record is copied, so
      // the request survives a change of the list. When no label matches, `requested` is left as
      // it was.
      f.requested = pages::RequestedAction{&a, rows[row]};
      return;
    }
}

// The error or forbidden state of a tab in place of its table; its bottom, or none when the rows are there.
std::optional<float> list_trouble(pages::PageFrame& f, std::size_t tab, float top) {
  const float w = f.right - f.left;
  // An error goes before the forbidden state. Both arrays are indexed unchecked, so the caller
  // must pass a tab that exists.
  if (!f.s.tab_errors[tab].empty()) {
    const gfx::Rect r{f.left, top, w, 160};
    // Pressing retry only clears `initialised`; no fetch is started from here.
    if (kit::load_error_panel(f.ui, r, f.s.tab_errors[tab])) f.s.initialised = false;
    return r.y + r.h;
  }
  if (f.s.tab_forbidden[tab]) {
    const gfx::Rect r{f.left, top, w, 120};
    kit::empty_state(f.ui, r, "\xEE\x9C\xAE", f.ui.palette.text_muted, pages::list_forbidden_text, "");  // U+E72E
    return r.y + r.h;
  }
  return std::nullopt;
}

// Draws one cell. A click is only noted in `pressed` as the row and the button's number (0 check,
// 1 open), and the body acts on it once the table is finished.
void draw_alert_row(kit::Ui& ui, const json& alert, std::size_t row, std::size_t column, const gfx::Rect& r,
                    std::optional<std::pair<std::size_t, int>>& pressed) {
  // The order matches the first four columns of `active_columns`, because the column number is the
  // index.
  static const char* const keys[] = {"deviceName", "customerName", "ruleName", "detail"};
  if (column < 4) {
    gfx::draw_text(ui.renderer, json_field_text(alert, keys[column]), r, cell_text, ui.palette.text, gfx::align_left);
  } else if (column == 4) {
    static const json none;
    // A missing "since" is passed on as a JSON null, so the time text is still asked for and the
    // cell needs no case of its own.
    const json* since = json_field(alert, "since");
    gfx::draw_text(ui.renderer, present::relative_time_text(since ? *since : none), r, cell_text, ui.palette.text,
                   gfx::align_left);
  } else if (column == 5) {
    const gfx::TextStyle label{12, 600, 0};
    // The row number in the identifiers keeps the same button in different rows apart.
    const std::string n = std::to_string(row);
    if (kit::styled_button(ui, "al.re." + n, {r.x, r.y + 6, 100, 26}, "Preveri zdaj", kit::ButtonStyle::Normal, label, true))
      pressed = {row, 0};
    if (kit::styled_button(ui, "al.open." + n, {r.x + 106, r.y + 6, 54, 26}, "Odpri", kit::ButtonStyle::Normal, label, true))
      pressed = {row, 1};
  }
}

// Works like the alert rows: columns 0 to 6 are plain texts from `alert_rule_cell`, and column 7
// has the buttons, noted as 0 for edit and 1 for delete.
void draw_alert_rule_row(kit::Ui& ui, const json& rule, std::size_t row, std::size_t column, const gfx::Rect& r,
                         std::optional<std::pair<std::size_t, int>>& pressed) {
  if (column < 7) {
    gfx::draw_text(ui.renderer, alert_rule_cell(rule, column), r, cell_text, ui.palette.text, gfx::align_left);
    return;
  }
  const gfx::TextStyle label{11.5f, 600, 0};
  const std::string n = std::to_string(row);
  if (kit::styled_button(ui, "al.edit." + n, {r.x, r.y + 11, 46, 20}, "Uredi", kit::ButtonStyle::Normal, label, true))
    pressed = {row, 0};
  if (kit::styled_button(ui, "al.del." + n, {r.x + 55, r.y + 11, 48, 20}, "Izbriši", kit::ButtonStyle::Danger, label, true))
    pressed = {row, 1};
}

// The danger colour needs both the flag and a value above zero, so a calm 0 keeps the normal text
// colour.
void draw_counter(kit::Ui& ui, float x, float y, std::string_view caption, std::size_t value, bool danger_when_set) {
  const gfx::Rect card{x, y, 140, 76};
  kit::panel(ui, card, 14);
  gfx::stroke_rounded_rect(ui.renderer, {card.x + 0.5f, card.y + 0.5f, card.w - 1, card.h - 1}, 13.5f, ui.palette.border);
  gfx::draw_text(ui.renderer, caption, {x + 16, y + 10, 120, 20}, {12.5f, 400, 0}, ui.palette.text_muted, gfx::align_left);
  gfx::draw_text(ui.renderer, std::to_string(value), {x + 16, y + 34, 120, 32}, {22, 600, 0},
                 danger_when_set && value > 0 ? ui.palette.danger : ui.palette.text, gfx::align_left);
}

float draw_alerts_body(pages::PageFrame& f, float top) {
  kit::Ui& ui = f.ui;
  pages::PageState& s = f.s;
  // The body needs both lists, alerts in tab 0 and rules in tab 1; before their slots exist it
  // draws nothing and takes no height.
  if (s.tab_lists.size() < 2) return top;
  const float w = f.right - f.left;
  // The counters are drawn even when a list is in trouble; a list without rows counts as 0.
  const AlertCounts counts = alert_counts(s);
  draw_counter(ui, f.left, top, "Aktivna", counts.active, true);
  draw_counter(ui, f.left + 152, top, "Kritična", counts.critical, true);
  draw_counter(ui, f.left + 304, top, "Pravil", counts.rules, false);

  gfx::draw_text(ui.renderer, "Aktivna opozorila (" + std::to_string(counts.active) + ")", {f.left, top + 98, w, 24},
                 heading_text, ui.palette.text, gfx::align_left);
  float y = top + 129;
  // Trouble with the alerts replaces only their table; the rules below are still drawn, 10 under
  // the error panel.
  if (const std::optional<float> end = list_trouble(f, 0, y)) {
    y = *end + 10;
  } else {
    const std::vector<json>& alerts = rows_of(s, 0);
    const std::size_t n = alerts.size();
    // This must agree with the 38 in the table's height below, or the rows would not fit the
    // rectangle.
    s.tab_tables[0].row_height = 38;
    std::optional<std::pair<std::size_t, int>> pressed;
    auto painter = [&](kit::Ui& u, std::size_t row, std::size_t column, const gfx::Rect& cell) {
      if (row < n) draw_alert_row(u, alerts[row], row, column, cell, pressed);
    };
    // The table is as high as its rows plus 46 for the rest, so it shows them all: three alerts
    // give 38 * 3 + 46 = 160. An empty one gets 44.
    const gfx::Rect table{f.left, y, w, n ? 38.0f * static_cast<float>(n) + 46 : 44};
    (void)kit::table(ui, "al.active", s.tab_tables[0], table, active_columns, n, painter);
    y = table.y + table.h + 10;
    // The "no alerts" text needs a list that has really arrived; while it is still loading, zero
    // rows prove nothing.
    if (n == 0 && s.tab_lists[0]) {
      gfx::draw_text(ui.renderer, "Ni aktivnih opozoril. Pravila se preverjajo vsakih 5 minut.", {f.left, y, w, 18},
                     {12, 400, 0}, ui.palette.text_muted, gfx::align_left);
      y += 34;
    }
    // The buttons' captions differ from the labels of the row actions they stand for: "Preveri
    // zdaj" hands over "Preveri znova". These strings must match the page's description exactly,
    // otherwise the click finds no action.
    if (pressed) hand_over(f, 0, pressed->second == 0 ? "Preveri znova" : "Odpri računalnik", pressed->first);
  }

  gfx::draw_text(ui.renderer, "Pravila", {f.left, y, w, 24}, heading_text, ui.palette.text, gfx::align_left);
  y += 31;
  if (const std::optional<float> end = list_trouble(f, 1, y)) return *end;
  const std::vector<json>& rules = rows_of(s, 1);
  const std::size_t n = rules.size();
  s.tab_tables[1].row_height = 44;
  std::optional<std::pair<std::size_t, int>> pressed;
  auto painter = [&](kit::Ui& u, std::size_t row, std::size_t column, const gfx::Rect& cell) {
    if (row < n) draw_alert_rule_row(u, rules[row], row, column, cell, pressed);
  };
  // Three rules give 44 * 3 + 46 = 178; the 44 has to equal the row height set above.
  const gfx::Rect table{f.left, y, w, 44.0f * static_cast<float>(n) + 46};
  (void)kit::table(ui, "al.rules", s.tab_tables[1], table, rule_columns, n, painter);
  if (pressed) hand_over(f, 1, pressed->second == 0 ? "Uredi" : "Izbriši", pressed->first);
  return table.y + table.h;
}

}  // namespace

// Counts from the loaded rows and not from a number sent by the server, so the counters agree with
// the tables below.
AlertCounts alert_counts(const pages::PageState& s) {
  AlertCounts c;
  const std::vector<json>& active = rows_of(s, 0);
  c.active = active.size();
  for (const json& a : active) {
    const json* critical = json_field(a, "critical");
    // Either sign is enough: a boolean "critical" that is true, or the exact text "Critical" in
    // "severity". A "critical" of another type is ignored and does not throw.
    if ((critical && critical->is_boolean() && critical->get<bool>()) || json_field_text(a, "severity") == "Critical")
      ++c.critical;
  }
  c.rules = rows_of(s, 1).size();
  return c;
}

std::string alert_rule_cell(const json& rule, std::size_t column) {
  switch (column) {
    case 0: return json_field_text(rule, "name");
    case 1: return std::string(pages::alert_kind_caption(json_field_text(rule, "kind")).caption);
    case 2: {
      const json* scope = json_field(rule, "scopeText");
      // A rule without a text in "scopeText" is shown as applying to all computers.
      return scope && scope->is_string() ? scope->get<std::string>() : "vsi računalniki";
    }
    case 3: {
      const json* threshold = json_field(rule, "threshold");
      const auto unit = pages::alert_kind_caption(json_field_text(rule, "kind")).unit;
      // A threshold is shown only when it is a number above zero and the rule's kind has a unit;
      // otherwise the cell is a dash. With 80.0 and a unit "%" it would read "80 %".
      if (threshold && threshold->is_number() && threshold->get<double>() > 0 && unit)
        return shortest_number(*threshold) + " " + std::string(*unit);
      return "\u2013";
    }
    case 4: {
      const json* critical = json_field(rule, "critical");
      return critical && critical->is_boolean() && critical->get<bool>() ? "kritično (e-pošta, telefon)" : "opozorilo";
    }
    case 5: {
      const json* enabled = json_field(rule, "enabled");
      // Only an explicit false shows the rule as switched off; a missing field or one of another
      // type reads as switched on.
      return enabled && enabled->is_boolean() && !enabled->get<bool>() ? "izklopljeno" : "vklopljeno";
    }
    case 6: {
      const json* count = json_field(rule, "activeCount");
      return count ? count->dump() : "null";
    }
    default: return {};
  }
}

pages::PageHooks alerts_page_hooks() {
  pages::PageHooks h;
  // The lambda captures nothing, as everything the body needs is in the frame, and the rectangle
  // the engine offers is not used.
  h.stacked_body = [](pages::PageFrame& f, float top, const gfx::Rect&) { return draw_alerts_body(f, top); };
  return h;
}

}  // namespace vv::admin
