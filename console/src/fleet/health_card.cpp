// The monitoring page: the server's health card and the grid of the devices
// that need attention, critical ones first.
#include "fleet/health_card.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/json_fields.h"
#include "base/worker.h"
#include "gfx/text.h"
#include "kit/table.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "pages/list_loading.h"
#include "present/device_state.h"
#include "present/time_text.h"
#include "fleet/dashboard_model.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

constexpr gfx::TextStyle body_text = pages::page_body_text;

// The server's health above the monitoring page's lists: its version, the
// detail line and one row per component. Returns the card's bottom.
float draw_health_card(pages::PageFrame& f, HealthCardState& state, float top, const gfx::Rect& visible) {
  // Taken before the visibility test below, so a reply that arrives while the card is scrolled
  // away is still stored. A failed reply changes nothing here, and the card goes on showing the
  // last good one.
  if (std::optional<api::ApiResult> reply = state.health_fetch.take())
    if (*reply) state.health_reply = std::move(*reply).value();
  // A shared null value stands in until the first good reply, so the reads below need no separate
  // branch and the reply is not copied.
  static const json none;
  const json& health = state.health_reply ? *state.health_reply : none;
  const json* components = json_field_array(health, "components");
  // A missing component array counts as zero rows, which leaves a card of 97 DIPs with the two
  // text lines.
  const float n = components ? static_cast<float>(components->size()) : 0;
  const float w = f.right - f.left;
  // 80 DIPs of heading, 25 per component and 17 below the last row: four components give 25 * 4 +
  // 97 = 197. The row loop below relies on the same 80 and 25.
  const gfx::Rect card{f.left, top + 5, w, 25 * n + 97};
  // A card outside the visible area is not drawn but still reports its full height. The title and
  // grid are placed from this value and would jump during scrolling if it changed.
  if (card.y > visible.y + visible.h || card.y + card.h < visible.y) return card.y + card.h;
  kit::Ui& ui = f.ui;
  kit::panel(ui, card, 16);
  gfx::stroke_rounded_rect(ui.renderer, {card.x + 0.5f, card.y + 0.5f, card.w - 1, card.h - 1}, 15.5f, ui.palette.border);
  gfx::draw_text(ui.renderer, "Strežnik " + json_field_text(health, "serverVersion"), {card.x + 21, card.y + 16, w - 40, 24},
                 {15, 600, 0}, ui.palette.text, gfx::align_left);
  gfx::draw_text(ui.renderer, server_health_line(health), {card.x + 21, card.y + 46, w - 40, 18}, {12, 400, 0},
                 ui.palette.text_muted, gfx::align_left);
  if (!components) return card.y + card.h;
  float row = card.y + 80;
  for (const json& c : *components) {
    // Rows go downwards, so the first one below the visible area ends the loop. Rows above it are
    // skipped one by one, and the step at the end of the loop still counts them.
    if (row > visible.y + visible.h) break;
    if (row + 25 >= visible.y) {
      kit::fill_ellipse(ui.renderer, card.x + 25, row + 11, 4, 4, present::state_colour(ui.palette, json_field_text(c, "status")));
      gfx::draw_text(ui.renderer, component_caption(c), {card.x + 38, row, 220, 22}, {13, 600, 0}, ui.palette.text,
                     gfx::align_left);
      gfx::draw_text(ui.renderer, json_field_text(c, "detail"), {card.x + 258, row, std::max(w - 280, 0.0f), 22}, body_text,
                     ui.palette.text, gfx::align_left);
    }
    row += 25;
  }
  return card.y + card.h;
}

// ---- the grid ----

constexpr kit::ColumnSpec attention_columns[] = {
    {"Zdravje", 0, 84, 84},  {"Naprava", 1, 0, 84},   {"Stranka", 1, 0, 84},          {"Stanje", 0, 100, 100},
    {"Procesor", 0, 91, 91}, {"RAM", 0, 60, 60},       {"Nazadnje viden", 0, 137, 137},
};

// A percentage with no decimals and " %"; empty for a non-number.
std::string percent_text(const json& row, const char* key) {
  // A missing key and a value of another type both give an empty cell. A number is rounded by the
  // format, so 41.7 becomes "42 %", and the size limit cuts an extremely large value short instead
  // of overrunning the buffer.
  const json* v = json_field(row, key);
  if (!v || !v->is_number()) return {};
  char out[48];
  std::snprintf(out, sizeof out, "%.0f %%", v->get<double>());
  return out;
}

// Paints one cell. The case numbers are positions in attention_columns, so moving a column there
// means moving its case here. Column 0 draws a dot and a score and returns; the others choose a
// text for the shared draw at the end.
void draw_attention_device_row(kit::Ui& ui, const json& row, std::size_t column, const gfx::Rect& r) {
  std::string text;
  switch (column) {
    case 0: {
      kit::fill_ellipse(ui.renderer, r.x + 4, r.y + r.h / 2, 4, 4, present::state_colour(ui.palette, json_field_text(row, "health")));
      const json* score = json_field(row, "healthScore");
      // The score is printed as JSON writes it, so 87 stays "87" and 87.5 keeps its decimal.
      // Without a numeric score the dot stands alone.
      if (score && score->is_number())
        gfx::draw_text(ui.renderer, score->dump(), {r.x + 14, r.y, std::max(r.w - 14, 0.0f), r.h}, body_text,
                       ui.palette.text, gfx::align_left);
      return;
    }
    case 1: text = json_field_text(row, "displayName"); break;
    case 2: text = json_field_text(row, "customerName"); break;
    case 3: text = present::device_state_caption(json_field_text(row, "state"), json_field_text(row, "offlineReason")); break;
    case 4: text = percent_text(row, "cpuPercent"); break;
    case 5: text = percent_text(row, "ramPercent"); break;
    case 6: {
      // A device without the field is passed on as JSON null, so the time formatter decides what
      // to show for it.
      static const json none;
      const json* seen = json_field(row, "lastSeenAt");
      text = present::relative_time_text(seen ? *seen : none);
      break;
    }
    default: return;
  }
  gfx::draw_text(ui.renderer, text, r, body_text, ui.palette.text, gfx::align_left);
}

// Tab 0's rows, then tab 1's, without copying them.
struct AttentionRows {
  // Borrowed from the page's tab lists, where null means that the list has not arrived. The view
  // is rebuilt for each draw and must not be kept after those lists change.
  const std::vector<json>* critical;
  const std::vector<json>* warning;
  std::size_t size() const { return (critical ? critical->size() : 0) + (warning ? warning->size() : 0); }
  const json& operator[](std::size_t i) const {
    // With three critical rows, index 4 is the warning row 1. The index must be below size(),
    // since past the end the warning pointer may be null.
    const std::size_t n = critical ? critical->size() : 0;
    return i < n ? (*critical)[i] : (*warning)[i - n];
  }
};

// The monitoring page under its header: the health card, the title, and the
// grid, or the error that kept a list away. Returns the bottom of what was drawn.
float draw_monitoring_body(pages::PageFrame& f, HealthCardState& state, float top, const gfx::Rect& visible) {
  kit::Ui& ui = f.ui;
  pages::PageState& s = f.s;
  const float w = f.right - f.left;
  const float title_top = draw_health_card(f, state, top, visible) + 16;
  gfx::draw_text(ui.renderer, "Naprave, ki potrebujejo pozornost", {f.left, title_top, w, 24}, {15, 600, 0},
                 ui.palette.text, gfx::align_left);
  const float grid_top = title_top + 30;
  // What is left of the visible height after the title and some margin, held between 80 and 480
  // DIPs. With 540 left the grid may take 480; with 40 left it still gets 80 and runs past the
  // visible edge.
  const float room = std::clamp(visible.y + visible.h - title_top - 60, 80.0f, 480.0f);
  // The code below indexes tabs 0 and 1 directly, so it must not run before both slots exist.
  if (s.tab_lists.size() < 2) return grid_top;
  // A list that did not come is an error to retry, never an empty grid.
  for (std::size_t tab = 0; tab < 2; ++tab) {
    // One failed list replaces the whole grid, even if the other arrived, because half the devices
    // would look like a full answer. Tab 0's error is shown first; pressing retry clears the
    // initialised flag.
    if (s.tab_errors[tab].empty()) continue;
    const gfx::Rect r{f.left, grid_top, w, std::max(room, 160.0f)};
    if (kit::load_error_panel(ui, r, s.tab_errors[tab])) s.initialised = false;
    return r.y + r.h;
  }
  if (s.tab_forbidden[0] || s.tab_forbidden[1]) {
    const gfx::Rect r{f.left, grid_top, w, 120};
    kit::empty_state(ui, r, "\xEE\x9C\xAE", ui.palette.text_muted, pages::list_forbidden_text, "");  // U+E72E
    return r.y + r.h;
  }
  const AttentionRows rows{s.tab_lists[0] ? &*s.tab_lists[0] : nullptr, s.tab_lists[1] ? &*s.tab_lists[1] : nullptr};
  const std::size_t n = rows.size();
  kit::TableState& table = s.tab_tables[0];
  // The grid height below uses the same 38 per row plus 54 for the rest: five rows ask for 244
  // DIPs, and the available room caps that.
  table.row_height = 38;
  const gfx::Rect grid{f.left, grid_top, w, std::min(38.0f * static_cast<float>(n) + 54, room)};
  auto painter = [&](kit::Ui& u, std::size_t row, std::size_t column, const gfx::Rect& cell) {
    if (row < n) draw_attention_device_row(u, rows[row], column, cell);
  };
  const std::optional<std::size_t> opened = kit::table(ui, "mon.att", table, grid, attention_columns, n, painter);
  // Zero rows alone could also mean that a list is still on its way, so the reassuring text waits
  // until both lists are present.
  if (n == 0 && rows.critical && rows.warning)
    gfx::draw_text(ui.renderer, "Nobena naprava trenutno ne potrebuje pozornosti.",
                   {f.left + 18, grid.y + 48, std::max(w - 36, 0.0f), 24}, body_text, ui.palette.text_muted,
                   gfx::align_left);
  const std::span<const pages::ActionDescriptor> actions = s.page->tabs[0].row_actions;
  // Both lists share tab 0's first row action, also for a row that came from the warning list. The
  // request is only stored in the frame here.
  if (opened && *opened < n && !actions.empty()) f.requested = pages::RequestedAction{&actions[0], rows[*opened]};
  return grid.y + grid.h;
}

}  // namespace

// The hooks hold a reference to the state, so it must outlive them.
pages::PageHooks monitoring_page_hooks(HealthCardState& state) {
  pages::PageHooks h;
  h.side_fetches = [&state](HWND window, const api::Client& client) {
    // The previous request is let go first, so that its reply is not taken for the new one.
    state.health_fetch.drop();
    (void)start_request(state.health_fetch, window,
                        [c = client]() mutable { return pages::fetch_system_health_thread(std::move(c)); });
  };
  h.stacked_body = [&state](pages::PageFrame& f, float top, const gfx::Rect& visible) {
    return draw_monitoring_body(f, state, top, visible);
  };
  return h;
}

}  // namespace vv::fleet
