/*
 * Draws a table or an open popup menu and handles its input in the same pass, once per frame. The
 * table first applies a column drag, then lays itself out, scrolls sideways, draws the header,
 * scrolls down and draws the visible rows, so each step uses state already updated by the ones
 * before. Input that has been used is marked by zeroing the wheel value or setting ui.press_taken.
 * ui.clip is narrowed around cells and menu items and put back afterwards. begin_steady_table
 * compares the table's look with that of the previous call and may open one cached block around
 * the whole table.
 */
#include "kit/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/hash.h"
#include "gfx/row_cache.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"

namespace vv::kit {
namespace {

// The right and bottom edges lie outside, so of two rectangles sharing an edge only one holds the
// pointer, and an empty one never does.
bool inside(float x, float y, float w, float h, float px, float py) {
  return x <= px && px < x + w && y <= py && py < y + h;
}

// Hashes the raw bytes of the value, so T must be a plain type without padding. The running hash
// goes in as the seed, which makes the order of the calls part of the result.
template <class T>
std::uint64_t fold(std::uint64_t h, const T& value) {
  return fnv1a64(std::string_view(reinterpret_cast<const char*>(&value), sizeof value), h);
}

std::uint64_t table_look(const Ui& ui, const TableState& t, const gfx::Rect& rect, std::size_t rows,
                         std::uint64_t rows_tag) {
  const FrameInput& in = ui.input;
  std::uint64_t h = fnv1a64_basis;
  for (const float f : {in.pointer_x, in.pointer_y, in.wheel_x, in.wheel_y, t.scroll_x, t.scroll_y, t.thumb_grab,
                        t.row_height, rect.x, rect.y, rect.w, rect.h, ui.renderer.dpi})
    h = fold(h, f);
  for (const bool b : {in.down, in.pressed, in.released, in.double_click, t.thumb_drag, t.resize.has_value(),
                       t.selected.has_value()})
    h = fold(h, b);
  // No selection and a selected row 0 both fold 0 here; the has_value flag above tells them apart.
  h = fold(h, t.selected.value_or(0));
  h = fold(h, rows);
  h = fold(h, rows_tag);
  if (ui.clip)
    for (const float f : {ui.clip->x, ui.clip->y, ui.clip->w, ui.clip->h}) h = fold(h, f);
  // -1 stands for an automatic width.
  for (const std::optional<float>& w : t.user_widths) h = fold(h, w.value_or(-1));
  return h;
}

}  // namespace

std::optional<std::size_t> table(Ui& ui, std::string_view id_text, TableState& st, const gfx::Rect& rect,
                                 std::span<const ColumnSpec> columns, std::size_t n, CellPainter painter) {
  const Palette& pal = ui.palette;
  FrameInput& in = ui.input;
  const float px = in.pointer_x, py = in.pointer_y;
  const float r = table_row_height(st);
  panel(ui, rect, 14);

  // A column drag in progress follows the pointer until the button is let go.
  if (st.resize) {
    // The frame of the release still counts, so the column ends at the pointer's last position. If
    // the button is up and no release was reported, the drag just ends below.
    if (in.down || in.released) {
      const auto& d = *st.resize;
      if (d.column < columns.size()) {
        const float w = column_drag_width(px, d, columns[d.column].min);
        // The list grows only as far as the dragged column; columns past its end count as
        // automatic.
        if (st.user_widths.size() <= d.column) st.user_widths.resize(d.column + 1);
        // A click without movement must not freeze the column's automatic width.
        if (w != d.start_width || st.user_widths[d.column]) st.user_widths[d.column] = w;
      }
      ui.cursor_resize = true;
    }
    if (!in.down) st.resize.reset();
  }

  // The widths live in a buffer of the Ui, reused from frame to frame. A cell painter must not
  // draw another table through the same Ui, as that would overwrite the widths still being read
  // here.
  std::vector<float>& widths = ui.table_widths;
  const TableGeometry g = table_geometry(rect.x, rect.y, rect.w, rect.h, n, r, columns, st.user_widths, widths);
  const float x0 = g.x0, y0 = g.y0, fw = g.final_w, b = g.body_h;
  // A table scrolled partly out of its page or dialog band: what the outer clip
  // hides takes neither the pointer nor the wheel, which belong to what is seen there.
  const std::optional<gfx::Rect> outer = ui.clip;
  const bool seen = !outer || inside(outer->x, outer->y, outer->w, outer->h, px, py);

  // Sideways scrolling works over the whole inner area, header included, while the vertical wheel
  // below needs the pointer over the rows.
  if (in.wheel_x != 0 && seen && inside(x0, y0, g.iw, g.ih, px, py)) {
    st.scroll_x += in.wheel_x * 72;
    in.wheel_x = 0;
  }
  st.scroll_x = std::clamp(st.scroll_x, 0.0f, g.max_scroll_x);

  if (g.hbar && fw > 0) {
    const float bar_y = y0 + table_header_h + b;
    const HBarThumb t = hbar_thumb(g, st.scroll_x);
    if (in.pressed && !ui.press_taken && t.track > 0 && seen && inside(x0, bar_y, fw, table_hbar_h, px, py)) {
      st.thumb_drag = true;
      // A press on the thumb keeps the grabbed spot under the pointer. A press beside it takes the
      // thumb by its middle, so a thumb 100 long jumps to centre on the pointer.
      st.thumb_grab = (px >= t.x && px < t.x + t.length) ? px - t.x : t.length / 2;
      ui.press_taken = true;
    }
    // The thumb's place on its track gives the share of the scroll range: with x0 10, grab 50,
    // track 200 and the pointer at 160 it is 100 / 200, half of max_scroll_x.
    if (st.thumb_drag && (in.down || in.released) && t.track > 0)
      st.scroll_x = std::clamp((px - x0 - st.thumb_grab) / t.track, 0.0f, 1.0f) * g.max_scroll_x;
    // Worked out again because the drag may just have changed scroll_x.
    const HBarThumb drawn = hbar_thumb(g, st.scroll_x);
    gfx::fill_rounded_rect(ui.renderer, {x0, bar_y + 4, fw, 6}, 3, pal.border);
    gfx::fill_rounded_rect(ui.renderer, {drawn.x, bar_y + 3, drawn.length, 8}, 4, pal.border_strong);
  }
  // A drag also ends when the bar disappears, as when the columns come to fit.
  if (!in.down || !g.hbar) st.thumb_drag = false;

  // Header: one cached bitmap while it looks the same.
  gfx::begin_block(ui.renderer, {x0, y0, fw, table_header_h});
  push_clip(ui.renderer, {x0, y0, fw, table_header_h});
  const gfx::TextStyle head{12, 600, 0};
  const bool in_header = seen && inside(x0, y0, fw, table_header_h, px, py);
  float cx = x0 - st.scroll_x;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const float cw = widths[c];
    gfx::draw_text(ui.renderer, columns[c].title, {cx + 12, y0, std::max(cw - 24, 0.0f), table_header_h}, head,
                   pal.text_muted, gfx::align_left);
    if (!columns[c].title.empty()) {
      const float e = cx + cw;
      // The divider is one unit wide, but the pointer takes hold of it up to 5 units to either
      // side.
      const bool hovered = in_header && std::fabs(px - e) <= 5;
      const bool dragging = st.resize && st.resize->column == c;
      gfx::fill_rect(ui.renderer, {e - 1, y0 + 11, 1, 18}, hovered || dragging ? pal.accent : pal.border_strong);
      if (hovered) {
        ui.cursor_resize = true;
        if (in.pressed && !ui.press_taken) {
          ui.press_taken = true;
          if (in.double_click) {
            if (c < st.user_widths.size()) st.user_widths[c].reset();
            ui.repaint = true;  // the automatic width shows at once
          } else {
            // Keeps the width as drawn now, so the drag is measured from it. The drag code above
            // has already run and first moves the column in the next frame.
            st.resize = ColumnResize{c, px, cw};
          }
        }
      }
    }
    cx += cw;
  }
  gfx::fill_rect(ui.renderer, {x0, y0 + 37, fw, 1}, pal.border);
  pop_clip(ui.renderer);
  gfx::end_row(ui.renderer);

  const float body_y = y0 + table_header_h;
  const bool in_body = seen && inside(x0, body_y, fw, b, px, py);
  if (in.wheel_y != 0 && in_body) {
    // One wheel unit moves three rows, 132 at the default height of 44.
    st.scroll_y -= in.wheel_y * r * 3;
    in.wheel_y = 0;
  }
  // Clamped every frame, not only after the wheel, because the row count or the table's height may
  // have shrunk since.
  st.scroll_y = clamp_scroll_y(st.scroll_y, g);

  std::optional<std::size_t> result;
  const std::uint64_t table_id = widget_id(id_text);
  push_clip(ui.renderer, {x0, body_y, fw, b});
  const RowRange rows = visible_rows(st.scroll_y, b, r, n);
  for (std::size_t i = rows.first; i < rows.last; ++i) {
    // With a scroll of 100 and rows of 44, row 2 starts 12 above the body and is cut by the body's
    // clip.
    const float ry = body_y + static_cast<float>(i) * r - st.scroll_y;
    const bool hovered = in_body && ry <= py && py < ry + r;
    // The row is drawn as one cached bitmap when it looks as it did before.
    gfx::begin_row(ui.renderer, {x0, ry, fw, r}, {x0, body_y, fw, b});
    if (st.selected && *st.selected == i)
      gfx::fill_rounded_rect(ui.renderer, {x0, ry, fw, r - 1}, 8, pal.selection);
    else if (hovered)
      gfx::fill_rounded_rect(ui.renderer, {x0, ry, fw, r - 1}, 8, with_alpha(pal.control, 153));
    float start = x0 - st.scroll_x;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const float w = widths[c];
      // The painter is not called for columns scrolled out of sight, so it must not count on
      // seeing every column of a row.
      if (start + w > x0 && start < x0 + fw) {
        push_clip(ui.renderer, {start, ry, w, r});
        const float vis_l = std::max(start, x0), vis_r = std::min(start + w, x0 + fw);
        // This clip covers the visible part of the column over the whole body, not just the row.
        // It keeps a cell's widgets from being hit where their row is hidden under the header.
        const gfx::Rect cell{vis_l, body_y, vis_r - vis_l, b};
        ui.clip = outer ? gfx::intersect(cell, *outer) : cell;
        painter(ui, i, c, {start + 12, ry, std::max(w - 24, 0.0f), r - 1});
        ui.clip = outer;
        pop_clip(ui.renderer);
      }
      start += w;
    }
    gfx::fill_rect(ui.renderer, {x0, ry + r - 1, fw, 1}, pal.border);
    gfx::end_row(ui.renderer);
    // Tested after the cells are painted, so a widget in a cell that takes the press keeps the row
    // from being selected. The row's background is already drawn by then, and the new selection
    // first shows in a later frame.
    if (hovered && in.pressed && !ui.press_taken) {
      st.selected = i;
      ui.press_taken = true;
      ui.focus = table_id;
      if (in.double_click) result = i;
    }
  }
  pop_clip(ui.renderer);

  if (g.vbar && g.content_h > b) {
    // The thumb's share of the body equals the body's share of the content, but is at least 24: a
    // body of 200 over 1000 gives 40, and a scroll of 400 out of 800 puts it 80 down. It only
    // shows the position and takes no pointer input.
    const float tv = std::max(b * b / g.content_h, 24.0f);
    const float top = body_y + (st.scroll_y / (g.content_h - b)) * (b - tv);
    gfx::fill_rounded_rect(ui.renderer, {x0 + g.iw - 7, top, 5, tv}, 2.5f, pal.border_strong);
  }
  return result;
}

bool begin_steady_table(Ui& ui, std::uint64_t& last, const TableState& state, const gfx::Rect& rect, std::size_t rows,
                        std::uint64_t rows_tag) {
  const std::uint64_t look = table_look(ui, state, rect, rows, rows_tag);
  const bool steady = look == last && gfx::fits_one_bitmap(ui.renderer, rect);
  // Stored whether or not the looks match, so a table that has changed becomes steady as soon as
  // the next frame repeats its look.
  last = look;
  if (steady) gfx::begin_block(ui.renderer, rect);
  return steady;
}

// The choice is kept in a local value and the menu is reset only after all its items are drawn,
// since the loop reads them in place.
std::uint32_t popup_menu(Ui& ui, std::optional<Menu>& menu) {
  if (!menu) return 0;
  FrameInput& in = ui.input;
  const Palette& pal = ui.palette;
  const float ww = window_width_dips(ui), wh = window_height_dips(ui);
  const MenuPlacement p = place_menu(*menu, ww, wh);
  const float x = p.x, y = p.y, m = p.height, width = menu->width;
  const float px = in.pointer_x, py = in.pointer_y;
  const bool over = inside(x, y, width, m, px, py);
  if (p.content > m && over && in.wheel_y != 0) {
    menu->scroll -= in.wheel_y * 64;
    in.wheel_y = 0;
  }
  // Holds the scroll in range when the window, and with it the menu's height, changes while the
  // menu is open.
  menu->scroll = std::clamp(menu->scroll, 0.0f, std::max(p.content - m, 0.0f));

  gfx::draw_shadow(ui.renderer, {x, y, width, m}, 14, 24, 8, pal.shadow_alpha);
  gfx::fill_rounded_rect(ui.renderer, {x, y, width, m}, 14, pal.surface_raised);
  gfx::stroke_rounded_rect(ui.renderer, {x + 0.5f, y + 0.5f, width - 1, m - 1}, 13.5f, pal.border);
  push_clip(ui.renderer, {x, y, width, m});
  // The clip holds for the pointer too: a row scrolled out of the menu lies
  // hidden under the window's edge, where a click must not choose it.
  const std::optional<gfx::Rect> outer_clip = ui.clip;
  ui.clip = gfx::Rect{x, y, width, m};
  std::uint32_t chosen = 0;
  // The padding of 6, separators of 9 and rows of 32 must match the sums in place_menu, or the end
  // of the list could not be scrolled into view.
  float top = y + 6 - menu->scroll;
  char id_text[32];
  for (const MenuItem& item : menu->items) {
    if (item.action == 0) {
      gfx::fill_rect(ui.renderer, {x + 10, top + 4, width - 20, 1}, pal.border);
      top += 9;
      continue;
    }
    // The id comes from the action number alone, so items with the same action share their hover
    // and press state. The buffer has room for the prefix and all ten digits of a 32-bit number.
    const int len = std::snprintf(id_text, sizeof id_text, "menu.%u", static_cast<unsigned>(item.action));
    const std::uint64_t id = widget_id(std::string_view(id_text, static_cast<std::size_t>(len)));
    const gfx::Rect row{x + 6, top, width - 12, 32};
    if (interact(ui, id, row)) chosen = item.action;
    // The highlight follows the hover of the previous frame and fades through animate.
    const float v = animate(ui, id, ui.hover_prev == id, hover_ms);
    if (v > 0) gfx::fill_rounded_rect(ui.renderer, row, 8, mul_alpha(pal.control, v));
    if (item.checked)
      gfx::draw_text(ui.renderer, "\xEE\x9C\xBE", {x + 14, top, 18, 32}, gfx::TextStyle{12, 400, 2}, pal.accent_text,
                     gfx::align_left);
    gfx::draw_text(ui.renderer, item.label, {x + 36, top, width - 50, 32}, gfx::TextStyle{13, 400, 0}, pal.text,
                   gfx::align_left);
    top += 32;
  }
  ui.clip = outer_clip;
  pop_clip(ui.renderer);

  const bool escape = std::find(in.keys.begin(), in.keys.end(), 0x1Bu) != in.keys.end();
  const bool press_outside = in.pressed && !over;
  if (escape || chosen != 0 || press_outside) {
    menu.reset();
    // This frame drew the menu still open, and what the choice changes is
    // drawn only next frame: that frame must come without further input.
    ui.repaint = true;
    // The press that closed the menu must not clear the focus or drag the window.
    if (in.pressed) ui.press_taken = true;
  }
  return chosen;
}

}  // namespace vv::kit
