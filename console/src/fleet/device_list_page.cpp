// The device list page "Naprave": header buttons, error banner, search,
// customer picker, switches, chips with counters, summary and the table.
#include <algorithm>
#include <string>

#include "gfx/row_cache.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/table.h"
#include "present/device_state.h"
#include "pages/page_clip.h"
#include "fleet/fleet_pages.h"
#include "present/time_text.h"

namespace vv::fleet {
namespace {

// Measured against the content width, which is the page width less 48 for the two margins: a page
// 900 wide leaves 852 and keeps the wide layout, one 890 wide leaves 842 and gets the narrow one.
constexpr float narrow_below = 850;
const gfx::TextStyle header_button_text{13, 600, 0};
const gfx::TextStyle cell_text{13, 400, 0};
const gfx::TextStyle chip_text{13, 400, 0};
const gfx::TextStyle chip_count_text{13, 700, 0};

// An empty client is answered with false before has_permission is asked.
bool can_edit(const api::Client& client) { return client && api::has_permission(client, "devices.edit"); }

// The painter of the table's cells, with the rows it shows.
struct RowPainter {
  DeviceListState& list;
  // Refers to the vector held in list.visible, so visible_rows must not run with a changed filter
  // while the table is being painted.
  const std::vector<std::size_t>& visible;
  // How many columns stand between "Nazadnje viden" and the button column; it must agree with the
  // column set handed to the table.
  std::size_t technical = 0;
  // Filled when a row's button is pressed; draw_device_list reads it after the table call.
  std::optional<pages::ConnectRequest> connect;

  void operator()(kit::Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& r) {
    if (row >= visible.size()) return;
    draw_device_row(ui, row, col, r);
  }
  void draw_device_row(kit::Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& c);
};

void RowPainter::draw_device_row(kit::Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& c) {
  const records::DeviceRecord& rec = list.rows[visible[row]];
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  const std::string id = records::device_text(rec, "id");
  // The button sits in the last column: 9 when technical is 0, 16 when it is 7. That matches the
  // 10 and 17 columns of device_columns.
  const std::size_t last = 9 + technical;
  const gfx::Rect line{c.x, c.y, c.w, c.h};
  if (col == 0) {
    const bool was = list.selected_ids.count(id) > 0;
    // The checkbox works on a copy, because the selection is a set of ids and not a flag per row.
    // The set is touched only when the copy comes back changed. Rows with the same id are
    // therefore ticked together.
    bool now = was;
    kit::checkbox(ui, "dev.sel." + id, c.x + 8, c.y + (c.h - 20) / 2, "", now);
    if (now != was) {
      if (now) list.selected_ids.insert(id);
      else list.selected_ids.erase(id);
    }
  } else if (col == 1) {
    gfx::draw_text(r, "★", {c.x + 3, c.y, 26, c.h}, gfx::TextStyle{15, 400, 0},
                   records::device_flag(rec, "isFavorite") ? p.warning : p.border, gfx::align_center);
  } else if (col == 2) {
    gfx::fill_dot(r, c.x + 4, c.y + c.h / 2, present::state_colour(p, records::device_text(rec, "state")));
    gfx::draw_text(r, records::device_text(rec, "displayName"), {c.x + 16, c.y, c.w - 16, c.h}, gfx::TextStyle{13, 600, 0},
                   p.text, gfx::align_left);
  } else if (col == 3) {
    const std::string caption = present::device_state_caption(records::device_text(rec, "state"), records::device_text(rec, "offlineReason"));
    // The caption takes its measured width, cut to the cell, and the presence line gets what
    // remains. In a cell 200 wide, a caption measuring 60 takes 62, and the line starts at 70 with
    // 130 left. When nothing is left the width stops at 0 instead of turning negative.
    const float w = std::min(gfx::measure_text_width(r, caption, cell_text) + 2, c.w);
    gfx::draw_text(r, caption, {c.x, c.y, w, c.h}, cell_text, p.text, gfx::align_left);
    gfx::draw_text(r, present::presence_line(rec), {c.x + w + 8, c.y, std::max(c.w - w - 8, 0.0f), c.h}, cell_text,
                   p.text_muted, gfx::align_left);
  } else if (col == 4) {
    gfx::draw_text(r, records::device_text(rec, "customerName"), line, cell_text, p.text, gfx::align_left);
  } else if (col == 5) {
    gfx::draw_text(r, records::device_text(rec, "companyName"), line, cell_text, p.text, gfx::align_left);
  } else if (col == 6) {
    gfx::draw_text(r, present::network_line(rec), line, gfx::TextStyle{13, 400, 3}, p.text_muted, gfx::align_left);
  } else if (col == 7) {
    gfx::fill_dot(r, c.x + 4, c.y + c.h / 2, present::state_colour(p, records::device_text(rec, "health")));
    gfx::draw_text(r, health_score_text(rec), {c.x + 14, c.y, c.w - 14, c.h}, cell_text, p.text, gfx::align_left);
  } else if (col == 8) {
    // The key is tested first because operator[] on a const json object must not be used with a
    // missing key. A record without it passes a null value on to relative_time_text.
    const nlohmann::json seen = rec.is_object() && rec.contains("lastSeenAt") ? rec["lastSeenAt"] : nlohmann::json();
    gfx::draw_text(r, present::relative_time_text(seen), line, cell_text, p.text, gfx::align_left);
  } else if (col < last) {
    // In the order of the seven extra columns in the technical column table; moving a key here
    // without moving its column would put values under the wrong heading.
    static constexpr std::string_view keys[7] = {"osName",     "architecture", "agentVersion", "cpuPercent",
                                                 "ramPercent", "primaryMac",   "id"};
    // Columns 9 to 15 give 0 to 6, since the branch is reached only below last, so the index stays
    // inside keys.
    const std::size_t k = col - 9;
    const std::string text = k == 3 || k == 4 ? records::lookup_device_field(rec, keys[k]) : records::device_text(rec, keys[k]);
    const std::uint8_t family = k == 2 || k == 5 || k == 6 ? 3 : 0;
    gfx::draw_text(r, text, line, gfx::TextStyle{k == 6 ? 12.0f : 13.0f, 400, family}, p.text_muted, gfx::align_left);
  } else if (col == last) {
    if (kit::styled_button(ui, "dev.conn." + id, {c.x - 3, c.y + 12, 52, 20}, "Poveži", kit::ButtonStyle::Primary,
                      gfx::TextStyle{12.5f, 600, 0}, true))
      connect = pages::ConnectRequest{id, records::device_text(rec, "displayName")};
  }
}

// Built afresh from the page's state on each call. The cache in visible_devices compares it with
// the filter it last used, so controls just change their own field and have nothing to invalidate.
DeviceFilter filter_of(const DeviceListState& list) {
  return DeviceFilter{search_query(list.search_text), list.quick_filter, list.customer_filter, list.favourites_only};
}

// Brings the lower-cased texts up to date first, then filters with them; both steps get the same
// rows and version, so texts[i] belongs to rows[i]. The returned reference points into
// list.visible, and a later call with another filter rewrites what it shows.
const std::vector<std::size_t>& visible_rows(DeviceListState& list) {
  const auto& texts = search_index(list.search_index, list.rows, list.rows_version);
  return visible_devices(list.visible, list.rows, texts, filter_of(list), list.rows_version);
}

kit::Menu customer_menu(const DeviceListState& list, float x, float y) {
  kit::Menu menu;
  menu.items.push_back({"Vse stranke", 1, !list.customer_filter});
  // Action 1 is "Vse stranke", so name k carries action k + 2: the first name is 2, the third is
  // 4. draw_device_list subtracts the same 2 when a choice comes back.
  std::uint32_t action = 2;
  for (const std::string& name : list.customer_menu_names)
    menu.items.push_back({name, action++, list.customer_filter && *list.customer_filter == name});
  menu.x = x;
  menu.y = y;
  menu.width = 260;
  return menu;
}

// Lays the buttons out from the right edge leftwards, so the first item ends up rightmost. A press
// is merely noted in the list state; no action is carried out here.
void header_buttons(kit::Ui& ui, DeviceListState& list, const api::Client& client, float right, float y) {
  const std::string bulk = list.selected_ids.empty()
                               ? std::string("Skupinsko dejanje")
                               : "Skupinsko dejanje (" + std::to_string(list.selected_ids.size()) + ")";
  struct Item {
    const char* id;
    std::string label;
    kit::ButtonStyle style;
    bool enabled;
  };
  // Editing needs one definite device: a current table row or exactly one ticked id. The current
  // row is the one found in the previous frame, because this runs before the table.
  const bool edit_ok =
      (list.current_row_id.has_value() || list.selected_ids.size() == 1) && can_edit(client);
  const Item items[4] = {{"dev.export", "Izvozi", kit::ButtonStyle::Normal, true},
                         {"dev.bulk", bulk, kit::ButtonStyle::Normal, !list.selected_ids.empty()},
                         {"dev.new", "Nov namestitveni program", kit::ButtonStyle::Normal, true},
                         {"dev.edit", "Uredi", kit::ButtonStyle::Primary, edit_ok}};
  float x = right;
  for (const Item& item : items) {
    // Measured each time because the bulk label grows with its count, which pushes the buttons to
    // its left further along.
    const float w = gfx::measure_text_width(ui.renderer, item.label, header_button_text) + 30;
    x -= w;
    if (kit::styled_button(ui, item.id, {x, y, w, 37}, item.label, item.style, header_button_text, item.enabled)) {
      // As a string_view the comparison looks at the characters; two plain char pointers would be
      // compared by address.
      const std::string_view id = item.id;
      if (id == "dev.export") list.error_text = "»Izvozi« v tej konzoli še ni narejeno.";
      else if (id == "dev.bulk") list.bulk_requested = true;
      else if (id == "dev.new") list.add_computer_requested = true;
      else list.edit_requested = true;
    }
    x -= 8;
  }
}

void customer_picker(kit::Ui& ui, DeviceListState& list, const gfx::Rect& box) {
  const std::uint64_t id = kit::widget_id("dev.customer");
  kit::register_focus(ui, id);
  const bool clicked = kit::interact(ui, id, box);
  const kit::Palette& p = ui.palette;
  gfx::fill_rounded_rect(ui.renderer, box, 10, ui.hover_prev == id ? p.control : p.surface_raised);
  gfx::stroke_rounded_rect(ui.renderer, {box.x + 0.5f, box.y + 0.5f, box.w - 1, box.h - 1}, 9.5f, p.border_strong);
  kit::focus_ring(ui, id, box, 10);
  // The text starts 12 in and leaves 40 at the right for the arrow. In a narrow window the box
  // itself may shrink to 0, so the width is held at 0 or more.
  gfx::draw_text(ui.renderer, list.customer_filter ? *list.customer_filter : std::string("Vse stranke"),
                 {box.x + 12, box.y, std::max(box.w - 52, 0.0f), box.h}, gfx::TextStyle{13, 400, 0}, p.text,
                 gfx::align_left);
  gfx::draw_text(ui.renderer, "\xEE\x9C\x8D", {box.x + box.w - 28 - 9, box.y, 18, box.h}, gfx::TextStyle{10, 400, 2},
                 p.text_muted, gfx::align_center);
  if (clicked) {
    // The names are stored before the menu is built from them, and stay as they are while it is
    // open. A list that arrives meanwhile cannot shift the positions its actions stand for.
    list.customer_menu_names = customer_names(list.rows);
    list.customer_menu = customer_menu(list, box.x, box.y + box.h + 4);
  }
}

void chip(kit::Ui& ui, int code, const gfx::Rect& box, std::string_view label, const std::string& count,
          float label_w, bool selected, bool& clicked) {
  const std::string id_text = "dev.chip" + std::to_string(code);
  const std::uint64_t id = kit::widget_id(id_text);
  kit::register_focus(ui, id);
  clicked = kit::interact(ui, id, box);
  const kit::Palette& p = ui.palette;
  const float hover = kit::animate(ui, id, ui.hover_prev == id, kit::hover_ms);
  // The selected state animates under its own key; with the plain id it would share one running
  // value with the hover animation.
  const float on = kit::animate(ui, kit::state_key(id), selected, kit::focus_ms);
  // Hover is mixed first and selection over it, so a fully selected chip shows accent_soft whether
  // or not the pointer is on it.
  std::uint32_t fill = kit::blend(p.control_rest, p.control, std::clamp(hover, 0.0f, 1.0f));
  fill = kit::blend(fill, p.accent_soft, std::clamp(on, 0.0f, 1.0f));
  gfx::fill_rounded_rect(ui.renderer, box, 15, fill);
  const std::uint32_t edge = kit::blend(p.border, p.accent, std::clamp(on, 0.0f, 1.0f));
  gfx::stroke_rounded_rect(ui.renderer, {box.x + 0.5f, box.y + 0.5f, box.w - 1, box.h - 1}, 14.5f, edge);
  kit::focus_ring(ui, id, box, 15);
  const std::uint32_t text = selected ? p.accent_text : p.text;
  gfx::draw_text(ui.renderer, label, {box.x + 13, box.y, label_w + 2, box.h}, chip_text, text, gfx::align_left);
  // The caller made the chip 34 wider than its two texts: 13 before the label, 8 between, 13 after
  // the count. With a label of 40 and a count of 14 the chip is 88 wide; the count starts at 61
  // and its box of 27 ends at the chip's edge.
  gfx::draw_text(ui.renderer, count, {box.x + 13 + label_w + 8, box.y, box.w - label_w - 21, box.h}, chip_count_text,
                 selected ? p.accent_text : p.text_muted, gfx::align_left);
}

}  // namespace

// Controls change the list state as they are drawn, so the order is also the flow of data: search,
// customer and switches come before the rows are filtered, and the table comes after the chips.
// The two slots are written only when something was asked for and otherwise keep what they held.
void draw_device_list(kit::Ui& ui, DeviceListState& list, const api::Client& client, const gfx::Rect& page,
                      std::optional<pages::ConnectRequest>& connect, std::optional<OpenDeviceRequest>& open) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  // 1. the open customer menu takes this frame's input
  std::optional<kit::FrameInput> held;
  if (list.customer_menu) {
    // With an empty input in its place, the controls under the menu cannot react to a click meant
    // for it. A menu opened later in this frame finds held empty and is first drawn in the next
    // one.
    held = std::move(ui.input);
    ui.input = kit::FrameInput{};
  }
  // 2. the list fetch; a failure stands in the banner
  if (const Status started = start_device_list_fetch(list, ui.renderer.window, client); !started)
    list.error_text = started.error().message;
  // Taken after the start attempt, so if both report an error the reply's message is the one that
  // stays.
  if (std::optional<std::string> error = take_device_list_reply(list, ListTaker::Page)) list.error_text = *error;

  const float left = page.x + 24, cw = page.w - 48, right = left + cw;
  const bool narrow = cw < narrow_below;
  // Everything above the table is one cached bitmap while it looks the same:
  // each drawing call costs Wine far more than the blit.
  gfx::begin_block(r, page);
  // 3-4. title and header buttons
  gfx::draw_text(r, "Naprave", {left, page.y + 24, 300, 40}, gfx::TextStyle{30, 700, 1}, p.text, gfx::align_left);
  header_buttons(ui, list, client, right, page.y + 26);
  // 5. error banner
  float top = page.y + 84;
  // The banner is 36 high with a gap of 8, and moving top by 44 shifts everything below it.
  // header_buttons has already run, so a message set there shows in the same frame.
  if (!list.error_text.empty()) {
    gfx::fill_rounded_rect(r, {left, top, cw, 36}, 10, p.danger_soft);
    gfx::draw_text(r, list.error_text, {left + 12, top, cw - 24, 36}, gfx::TextStyle{13, 400, 0}, p.text,
                   gfx::align_left);
    top += 44;
  }
  // 6-7. search field and customer picker
  const float search_w = narrow ? std::min(0.58f * cw, 320.0f) : 280.0f;
  kit::text_input(ui, "dev.search", {left, top, search_w, 37}, list.search_text,
                  "Iskanje po imenu, računalniku, stranki, ID-ju ali oznaki", false, 12, gfx::TextStyle{13, 400, 0});
  const float picker_x = left + search_w + 8;
  customer_picker(ui, list, {picker_x, top, narrow ? std::max(right - picker_x, 0.0f) : 200.0f, 37});
  // 8. switches and the select-all box
  const gfx::TextStyle label_style{13, 400, 0};
  const float fav_w = gfx::measure_text_width(r, "Priljubljene", label_style) + 64;
  const float tech_w = gfx::measure_text_width(r, "Tehnični stolpci", label_style) + 64;
  const float all_w = gfx::measure_text_width(r, "Izberi vse", label_style) + 26;
  // On a wide page the field, gap and picker take 488, and the switches start 12 further on. If
  // the group would pass the right edge it is moved back to end there, but not beyond the left
  // margin.
  float sx = narrow ? left : left + 500;
  if (sx + fav_w + tech_w + all_w > right) sx = std::max(right - (fav_w + tech_w + all_w), left);
  const float switch_y = narrow ? top + 48 : top + 9;
  kit::toggle_switch(ui, "dev.fav", sx, switch_y, "Priljubljene", list.favourites_only);
  kit::toggle_switch(ui, "dev.tech", sx + fav_w, switch_y, "Tehnični stolpci", list.technical_columns);
  // 9-10. visible rows and "Izberi vse"
  {
    const std::vector<std::size_t>& shown = visible_rows(list);
    // Rows may share an id, so the count of selected ids proves nothing; the walk stops at the first miss.
    bool all = !shown.empty() && !list.selected_ids.empty();
    for (std::size_t k = 0; all && k < shown.size(); ++k)
      all = list.selected_ids.count(records::device_text(list.rows[shown[k]], "id")) > 0;
    const bool was = all;
    kit::checkbox(ui, "dev.all", sx + fav_w + tech_w, switch_y, "Izberi vse", all);
    // Works on the visible rows alone. With two ticked devices hidden by the filter, ticking five
    // visible ones with distinct ids makes seven, and unticking them leaves the two. With no
    // visible rows the loop does nothing and the box is unticked again next frame.
    if (all != was) {
      for (std::size_t i : shown) {
        const std::string id = records::device_text(list.rows[i], "id");
        if (all) list.selected_ids.insert(id);
        else list.selected_ids.erase(id);
      }
    }
  }
  // 11-12. counters and chips
  const FleetCounts counts = fleet_counts(list.counts, list.rows, list.rows_version);
  const float chip_y = narrow ? top + 83 : top + 50;
  float cx = left;
  // The code is at once the QuickFilter value, the index of its label and the argument of
  // chip_count; a new filter has to be added to all three and to this bound.
  for (int code = 0; code < 5; ++code) {
    const std::string_view label = quick_filter_labels[code];
    const std::string count = std::to_string(chip_count(counts, code));
    const float lw = gfx::measure_text_width(r, label, chip_text);
    const float w = lw + gfx::measure_text_width(r, count, chip_count_text) + 34;
    bool clicked = false;
    chip(ui, code, {cx, chip_y, w, 30}, label, count, lw, list.quick_filter == code, clicked);
    // Pressing the selected chip again leaves it selected; "Vse" is the way back. The chip was
    // drawn before this assignment, so its new look begins in the next frame.
    if (clicked) list.quick_filter = code;
    cx += w + 6;
  }
  // 13. summary
  const std::vector<std::size_t>& shown = visible_rows(list);
  const std::string summary = "prikazanih " + std::to_string(shown.size()) + " · na zvezi " +
                              std::to_string(counts.online) + " · nedosegljivih " +
                              std::to_string(counts.all - counts.online);
  const gfx::TextStyle summary_style{12, 400, 0};
  const float sw = gfx::measure_text_width(r, summary, summary_style) + 8;
  float summary_y = chip_y;
  // Taking 6 off cx removes the gap after the last chip. If that chip ends at 700 and the summary
  // would start at 650, the summary drops 33 to its own line and the table moves down with it.
  if (cx - 6 > right - sw) summary_y += 33;
  gfx::draw_text(r, summary, {right - sw, summary_y, sw, 30}, summary_style, p.text_muted, gfx::align_right);
  gfx::end_row(r);
  // 14. the table
  const float table_y = summary_y + 42;
  // Reads the same switch as device_columns below, after it was drawn, so painter and columns
  // agree even in the frame in which it is flipped.
  RowPainter painter{list, shown, list.technical_columns ? technical_column_count : 0, std::nullopt};
  const gfx::Rect grid{left, table_y, cw, std::max(page.y + page.h - 24 - table_y, 0.0f)};
  const bool steady = kit::begin_steady_table(ui, list.table_look, list.table_state, grid, shown.size(),
                                              list.rows_version ^ (list.technical_columns ? 1ull << 63 : 0));
  const std::optional<std::size_t> opened = kit::table(ui, "dev.grid", list.table_state, grid,
                                                       device_columns(list.technical_columns), shown.size(),
                                                       kit::CellPainter(painter));
  if (steady) gfx::end_row(r);
  // Worked out anew each frame because the table remembers a position, not a device. After a
  // filter change the same position may hold another device or lie past the end, and then no row
  // is current. A record without a text id gives none either.
  list.current_row_id.reset();
  if (list.table_state.selected && *list.table_state.selected < shown.size()) {
    const records::DeviceRecord& rec = list.rows[shown[*list.table_state.selected]];
    if (rec.is_object() && rec.contains("id") && rec["id"].is_string()) list.current_row_id = rec["id"].get<std::string>();
  }
  if (opened && *opened < shown.size()) {
    const records::DeviceRecord& rec = list.rows[shown[*opened]];
    open = OpenDeviceRequest{records::device_text(rec, "id"), records::device_text(rec, "displayName"), false};
  }
  if (painter.connect) connect = std::move(painter.connect);
  // 15. the customer menu
  if (held) {
    // Given back just before the menu, which is drawn last and so lies over the table and is the
    // one to see the clicks.
    ui.input = std::move(*held);
    const std::uint32_t chosen = kit::popup_menu(ui, list.customer_menu);
    if (chosen == 1) {
      list.customer_filter.reset();
    } else if (chosen >= 2) {
      const std::vector<std::string>& names = list.customer_menu_names;
      // Any other result, such as 0, leaves the filter alone. An action past the stored names
      // falls back to every customer instead of reading beyond the vector.
      if (chosen - 2 < names.size()) list.customer_filter = names[chosen - 2];
      else list.customer_filter.reset();
    }
    // The names are needed as long as the menu is open, since its actions index them; they go once
    // it has closed.
    if (!list.customer_menu) list.customer_menu_names.clear();
  }
  // 16. KX_TEST_CONNECT
  if (list.test_connect && !list.test_connect_spent && list.loaded && !list.rows.empty()) {
    if (const auto row = test_connect_row(list.rows, *list.test_connect)) {
      connect = pages::ConnectRequest{records::device_text(list.rows[*row], "id"), records::device_text(list.rows[*row], "displayName")};
      list.test_connect_spent = true;
    }
  }
}

}  // namespace vv::fleet
