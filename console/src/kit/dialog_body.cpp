// One frame of a dialog: open animation, card, title, the scrolled content band
// with the step indicator, page heading, fields or review rows, status and
// table, then the button row and the frame's outcome.
//
// Sections: measuring; the parts of the frame; the frame.
#include <algorithm>
#include <cmath>

#include "base/utf.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/dialog.h"
#include "kit/dialog_text.h"
#include "kit/text_edit.h"
#include "kit/table.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"

namespace vv::kit {
namespace {

const gfx::TextStyle title_style{16, 600, 1};
const gfx::TextStyle page_title_style{16, 600, 0};
const gfx::TextStyle page_text_style{13.5f, 400, 0};
const gfx::TextStyle body_style{13, 400, 0};
const gfx::TextStyle strong_style{13, 600, 0};
const gfx::TextStyle step_label_style{12, 400, 0};
const gfx::TextStyle step_current_style{12, 600, 0};
constexpr float open_ms = 240;

// ---- measuring ----

std::string page_title(const Dialog& d) {
  // Indexes steps without a check: callers test steps for emptiness first, and dialog_body has
  // limited current_step to the last page before either text is asked for.
  return on_review_page(d) ? std::string("Pregled") : d.steps[d.current_step].title;
}

std::string page_text(const Dialog& d) {
  if (on_review_page(d))
    return "Preverite vnos (" + std::to_string(answered_count(d)) +
           " izpolnjenih odgovorov). Vsak odgovor lahko še popravite.";
  return d.steps[d.current_step].text;
}

// Returns positions in d.fields, not row numbers, so an "Uredi" press can name its field directly.
// Empty off the review page, which makes both the measured height and the drawn rows vanish there.
std::vector<std::size_t> review_fields(const Dialog& d) {
  std::vector<std::size_t> out;
  if (!on_review_page(d)) return out;
  for (std::size_t i = 0; i < d.fields.size(); ++i)
    if (effective_kind(d.fields[i].kind) != FieldKind::Copy) out.push_back(i);
  return out;
}

// 38 per row plus 54, kept within 120 to 460: 3 rows give 168, 1 row gives 92 and so 120, 11 rows
// give 472 and so 460. Measuring and drawing both call this, so they agree.
float table_height(const Dialog& d) {
  return std::clamp(static_cast<float>(d.table->rows.size()) * 38 + 54, 120.0f, 460.0f);
}

// Adds up the height dialog_body will use, before anything is drawn, because the card height and
// the scroll limit depend on it. A spacing changed in the drawing must change here too: below a
// page text, the 10 and 8 here stand for the 6 and 12 there.
float content_height(Ui& ui, const Dialog& d, float iw) {
  gfx::Renderer& r = ui.renderer;
  float h = 0;
  if (!d.steps.empty()) {
    h += paragraph_height(r, page_title(d), page_title_style, iw) + 30;
    const std::string text = page_text(d);
    h += text.empty() ? 8 : paragraph_height(r, text, page_text_style, iw) + 10;
    h += 8;
  }
  if (!d.text.empty()) h += paragraph_height(r, d.text, body_style, iw) + 12;
  const FieldRange range = page_fields(d);
  for (std::size_t i = range.first; i < range.first + range.count; ++i) h += dialog_field_height(ui, d.fields[i], iw);
  // 50 is the step review_rows adds to y per row.
  h += 50 * static_cast<float>(review_fields(d).size());
  if (!d.status.empty()) h += paragraph_height(r, d.status, body_style, iw) + 8;
  if (d.table) h += table_height(d);
  return h;
}

// ---- the parts of the frame ----

void step_indicator(Ui& ui, const Dialog& d, float x, float top, float iw) {
  gfx::Renderer& r = ui.renderer;
  const Palette& p = ui.palette;
  const std::size_t pages = page_count(d);
  // Pages share the width evenly. With iw 472, 4 pages get 118 each, leaving 84 for a label, so
  // all labels show; 6 pages get about 78.7, leaving about 44.7, so only the current page keeps
  // its label.
  const float c = iw / static_cast<float>(pages);
  for (std::size_t i = 0; i < pages; ++i) {
    const float fi = static_cast<float>(i);
    const float cx = x + 10 + fi * c, cy = top + 11;
    const gfx::Rect disc{cx - 10, cy - 10, 20, 20};
    const std::string number = std::to_string(i + 1);
    if (i < d.current_step) {
      fill_ellipse(r, cx, cy, 10, 10, p.accent);
      gfx::draw_text(r, "✓", disc, step_current_style, p.on_accent, gfx::align_center);
    } else if (i == d.current_step) {
      fill_ellipse(r, cx, cy, 10, 10, p.accent);
      gfx::draw_text(r, number, disc, step_current_style, p.on_accent, gfx::align_center);
    } else {
      // The smaller surface disc covers all but a rim 1 wide of the larger one, which leaves a
      // ring for pages still to come.
      fill_ellipse(r, cx, cy, 10, 10, p.border_strong);
      fill_ellipse(r, cx, cy, 9, 9, p.surface);
      gfx::draw_text(r, number, disc, step_label_style, p.text_muted, gfx::align_center);
    }
    // 26 is the label's offset past the disc, and the other 8 keep it clear of the next column.
    const float lw = c - 34;
    const bool current = i == d.current_step;
    if (!(lw >= 56 || (current && lw >= 20))) continue;
    // The review page has no entry in steps, hence the bound check. The conditional yields a
    // temporary string, which the reference keeps alive until the end of the iteration.
    const std::string& label = i < d.steps.size() ? d.steps[i].title : std::string("Pregled");
    gfx::draw_text(r, shorten_to_width(r, label, step_label_style, lw), {x + fi * c + 26, top, lw, 22},
                   current ? step_current_style : step_label_style, current ? p.text : p.text_muted,
                   gfx::align_left);
  }
}

// Returns the index of the field whose "Uredi" was pressed.
std::optional<std::size_t> review_rows(Ui& ui, const Dialog& d, float x, float& y, float iw) {
  gfx::Renderer& r = ui.renderer;
  const Palette& p = ui.palette;
  // The press is only remembered here; dialog_body acts on it after the whole frame is drawn, so
  // the page does not change between two rows.
  std::optional<std::size_t> edit;
  for (const std::size_t i : review_fields(d)) {
    const DialogField& f = d.fields[i];
    gfx::draw_text(r, f.label, {x, y, iw - 90, 16}, gfx::TextStyle{11.5f, 400, 0}, p.text_muted, gfx::align_left);
    const std::string shown = field_display_text(f);
    gfx::draw_text(r, shown.empty() ? std::string("–") : shown, {x, y + 17, iw - 90, 22}, body_style, p.text,
                   gfx::align_left);
    const std::uint64_t id = widget_id("dlg.edit" + std::to_string(i));
    const gfx::Rect b{x + iw - 70, y + 4, 70, 32};
    register_focus(ui, id);
    if (interact(ui, id, b)) edit = i;
    const std::uint32_t colour = button_surface(ui, id, b, ButtonStyle::Subtle, true);
    gfx::draw_text(r, "Uredi", b, body_style, colour, gfx::align_center);
    y += 50;
  }
  return edit;
}

void dialog_table(Ui& ui, Dialog& d, float x, float y, float iw) {
  const DialogTable& t = *d.table;
  std::vector<ColumnSpec> columns;
  for (const std::string& title : t.columns) columns.push_back(ColumnSpec{title, 1, 0, 60});
  d.table_state.row_height = 38;
  auto cell = [&](Ui& u, std::size_t row, std::size_t col, const gfx::Rect& rect) {
    dialog_table_cell(u, t, row, col, rect);
  };
  table(ui, "dlg.table", d.table_state, {x, y, iw, table_height(d)}, columns, t.rows.size(), cell);
}

// Places the first text field's focus once per page and keeps Tab among the
// page's text fields.
void field_focus(Ui& ui, Dialog& d) {
  // Holds indices into d.fields. The ids made from them below must match the id text
  // dialog_field_row builds, "dlgf" and the index, or the focus lands on no field.
  std::vector<std::size_t> text_fields;
  const FieldRange range = page_fields(d);
  for (std::size_t i = range.first; i < range.first + range.count; ++i)
    if (is_text_like(d.fields[i].kind)) text_fields.push_back(i);
  auto focus_on = [&](std::size_t i) {
    ui.focus = widget_id("dlgf" + std::to_string(i));
    ui.caret = char_count(d.fields[i].value);
    ui.select_all = false;
  };
  if (!d.focus_placed) {
    // Set even when the page has no text field, so the placing is tried once and does not take the
    // focus back on later frames.
    d.focus_placed = true;
    if (!text_fields.empty()) focus_on(text_fields.front());
  }
  auto& keys = ui.input.keys;
  if (std::find(keys.begin(), keys.end(), 9u) == keys.end()) return;
  // Drops the plain Tab entry and its chord entry, such as 0x40009, whose low 16 bits are also 9.
  // Otherwise end_frame would find the Tab through find_tab and move the focus a second time.
  std::erase_if(keys, [](std::uint32_t k) { return (k & 0xFFFF) == 9; });
  if (text_fields.empty()) return;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  std::size_t at = text_fields.size();
  for (std::size_t k = 0; k < text_fields.size(); ++k)
    if (ui.focus == widget_id("dlgf" + std::to_string(text_fields[k]))) at = k;
  const std::size_t n = text_fields.size();
  std::size_t next;
  // at still equal to n means no text field has the focus, so Tab enters at the first and
  // Shift+Tab at the last. Adding n before subtracting keeps the unsigned index from wrapping
  // below zero: with n 3 and at 0, Shift gives 2.
  if (at == n) next = shift ? n - 1 : 0;
  else next = shift ? (at + n - 1) % n : (at + 1) % n;
  focus_on(text_fields[next]);
}

// Reports the click and does nothing else; dialog_body weighs all the buttons together once the
// frame is drawn.
bool dialog_button(Ui& ui, std::uint64_t id, const gfx::Rect& rect, std::string_view caption, ButtonStyle style,
                   const gfx::TextStyle& text_style) {
  register_focus(ui, id);
  const bool clicked = interact(ui, id, rect);
  const std::uint32_t colour = button_surface(ui, id, rect, style, true);
  gfx::draw_text(ui.renderer, caption, rect, text_style, colour, gfx::align_center);
  return clicked;
}

// The caption plus 32, at least 96: a caption 50 wide gives 96, one 80 wide gives 112.
float button_width(Ui& ui, std::string_view caption) {
  return std::max(gfx::measure_text_width(ui.renderer, caption, strong_style) + 32, 96.0f);
}

}  // namespace

// ---- the frame ----

DialogOutcome dialog_body(Ui& ui, Dialog& d) {
  gfx::Renderer& r = ui.renderer;
  const Palette& p = ui.palette;
  // Comes first, since the measuring and the page texts index by current_step. Relies on
  // page_count being at least 1; from 0 the unsigned subtraction would wrap and limit nothing.
  d.current_step = std::min(d.current_step, page_count(d) - 1);

  // 1. Open animation.
  const auto now = std::chrono::steady_clock::now();
  if (!d.opened_at) d.opened_at = now;
  float t = static_cast<float>(std::chrono::duration<double, std::milli>(now - *d.opened_at).count()) / open_ms;
  t = ui.animations_on ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
  // Cubic ease-out, quick at first and slow at the end: after 120 of the 240 ms, t is 0.5 and e is
  // already 0.875. With animations off t is 1 at once, so no further frame is requested for the
  // opening.
  const float e = 1 - std::pow(1 - t, 3.0f);
  if (t < 1) ui.repaint = true;

  // 2. Card.
  const float ww = window_width_dips(ui), wh = window_height_dips(ui);
  float width;
  if (ui.in_dialog_window) width = ww;
  else if (d.table) width = std::min(ww - 80, 960.0f);
  else width = d.steps.empty() ? 480.0f : 520.0f;
  const float iw = width - 48;
  const float content = content_height(ui, d, iw);
  // dialog_window_frame reads this after the frame to size the window. The band takes the height
  // less 124, so at full height it has 14 more than the content and nothing scrolls.
  ui.content_height = content + 138;
  float x0 = 0, y0 = 0, height = wh;
  if (ui.in_dialog_window) {
    gfx::fill_rect(r, {0, 0, ww, wh}, p.surface);
  } else {
    gfx::fill_rect(r, {0, 0, ww, wh}, mul_alpha(p.scrim, e));
    height = std::min(ui.content_height, wh - 40);
    x0 = std::max((ww - width) / 2, 10.0f);
    // The card starts 14 lower and rises into place as e goes to 1.
    y0 = std::max((wh - height) / 2, 10.0f) + (1 - e) * 14;
    const gfx::Rect card{x0, y0, width, height};
    gfx::draw_shadow(r, card, 18, 40, 14, p.shadow_alpha * 1.1f * e);
    gfx::fill_rounded_rect(r, card, 18, p.surface);
    gfx::stroke_rounded_rect(r, {x0 + 1, y0 + 1, width - 2, height - 2}, 17, p.border);
  }
  const float x = x0 + 24;

  // 3. Title.
  gfx::draw_text(r, d.title, {x, y0 + 20, iw, 30}, title_style, p.text, gfx::align_left);

  // 4. Content band.
  const gfx::Rect band{x0, y0 + 58, width, std::max(height - 124, 0.0f)};
  if (gfx::contains(band, ui.input.pointer_x, ui.input.pointer_y) && ui.input.wheel_y != 0 && !d.table)
    d.scroll -= ui.input.wheel_y * 60;
  // Repeated on each frame because the content can shrink, for example on a page change. Content
  // 500 in a band of 380 allows 0 to 120; the inner max keeps the upper limit from falling below
  // the lower one.
  d.scroll = std::clamp(d.scroll, 0.0f, std::max(0.0f, content - band.h));

  // 5. An open choice list owns the input until the buttons are drawn.
  const bool menu_was_open = d.choice_menu.has_value();
  std::optional<FrameInput> outer_stash;
  // The real input is set aside and the controls get an empty one, so a click on the list does not
  // also reach what lies under it. Any input already stashed by a caller is kept in outer_stash
  // and put back later.
  if (menu_was_open) {
    outer_stash = std::move(ui.input_stash);
    ui.input_stash = std::move(ui.input);
    ui.input = FrameInput{};
  }

  // This clip and the renderer's cover the same band, and both are undone before the button row,
  // which lies outside it.
  const std::optional<gfx::Rect> outer_clip = ui.clip;
  ui.clip = band;
  push_clip(r, band);
  const float top = band.y - d.scroll;
  float y = top;

  // 6, 7. Step indicator and page heading.
  if (!d.steps.empty()) {
    step_indicator(ui, d, x, top, iw);
    const float th = gfx::draw_paragraph(r, page_title(d), x, top + 30, iw, page_title_style, p.text, 0);
    y = top + 30 + th;
    const std::string text = page_text(d);
    if (!text.empty()) y += 6 + gfx::draw_paragraph(r, text, x, y + 6, iw, page_text_style, p.text_muted, 0) + 12;
    else y += 10;
  }
  // 8. Dialog text.
  if (!d.text.empty()) y += gfx::draw_paragraph(r, d.text, x, y, iw, body_style, p.text_muted, 0) + 12;

  // 9. Field rows, after the keyboard focus is placed.
  field_focus(ui, d);
  bool enter = false;
  const FieldRange range = page_fields(d);
  for (std::size_t i = range.first; i < range.first + range.count; ++i) {
    const RowEnd row = dialog_field_row(ui, d, i, x, y, iw);
    y = row.next_y;
    enter = enter || row.enter;
  }
  // 10. Review rows.
  const std::optional<std::size_t> edit = review_rows(ui, d, x, y, iw);
  // 11. Status.
  if (!d.status.empty()) {
    gfx::draw_paragraph(r, d.status, x, y + 4, iw, body_style, p.danger, 0);
    y += paragraph_height(r, d.status, body_style, iw) + 8;
  }
  // 12. Table.
  if (d.table) dialog_table(ui, d, x, y, iw);
  // 13.
  pop_clip(r);
  ui.clip = outer_clip;

  // 14. Button row.
  const float by = y0 + height - 54;
  const std::string caption = confirm_caption(d);
  // With steps the caption depends on the page, so the stored label is refreshed to match what the
  // button shows.
  if (!d.steps.empty()) d.confirm_label = caption;
  const float cw = button_width(ui, caption);
  // Laid out from the right edge, so the cancel button can be placed 8 to the left whatever the
  // caption widths are.
  const gfx::Rect ok{x0 + width - 24 - cw, by, cw, 36};
  bool confirm = dialog_button(ui, widget_id("dlg.ok"), ok, caption,
                               d.danger ? ButtonStyle::Danger : ButtonStyle::Primary, strong_style);
  bool cancel = false;
  if (d.cancel_label) {
    const float w = button_width(ui, *d.cancel_label);
    cancel = dialog_button(ui, widget_id("dlg.cancel"), {ok.x - 8 - w, by, w, 36}, *d.cancel_label,
                           ButtonStyle::Subtle, body_style);
  }
  bool back = false;
  if (!d.steps.empty() && d.current_step > 0)
    back = dialog_button(ui, step_back_button_id, {x, by, 90, 36}, "Nazaj", ButtonStyle::Subtle, body_style);

  if (menu_was_open) {
    // The real input returns just before the list is drawn, after all the controls and on top of
    // them. popup_menu answers with the item number choice_row gave, the option index plus 1, so 2
    // picks options[1] and 0 changes nothing.
    ui.input = std::move(*ui.input_stash);
    ui.input_stash = std::move(outer_stash);
    if (const std::uint32_t n = popup_menu(ui, d.choice_menu); n >= 1 && d.menu_field < d.fields.size()) {
      DialogField& f = d.fields[d.menu_field];
      if (effective_kind(f.kind) == FieldKind::Choice && n - 1 < f.options.size()) f.value = f.options[n - 1].first;
    }
  }

  // 15. Outcome.
  DialogOutcome outcome = dialog_open;
  if (edit) edit_from_review(d, *edit);
  if (back) step_back(d);
  if (confirm || enter) outcome = press_confirm(d);
  // Enter's page move or status line is drawn by the next frame, which a key
  // would not otherwise bring (a click asks for it in interact).
  if (enter) ui.repaint = true;
  if (cancel) outcome = dialog_cancelled;
  const auto& keys = ui.input.keys;
  // Tests whether the list was open at the start of the frame, since popup_menu may have closed it
  // meanwhile; an Escape meant for the list must not end the dialog as well.
  if (!menu_was_open && std::find(keys.begin(), keys.end(), 27u) != keys.end()) outcome = escape_outcome(d);
  return outcome;
}

void dialog_table_cell(Ui& ui, const DialogTable& table, std::size_t row, std::size_t column, const gfx::Rect& rect) {
  // A row may have fewer cells than there are columns; the missing ones stay blank.
  if (row < table.rows.size() && column < table.rows[row].size())
    gfx::draw_text(ui.renderer, table.rows[row][column], rect, body_style, ui.palette.text, gfx::align_left);
}

// ---- measuring helpers shared with the field rows ----

std::string shorten_to_width(gfx::Renderer& r, std::string_view text, const gfx::TextStyle& style, float width) {
  if (char_count(text) < 2 || gfx::measure_text_width(r, text, style) <= width) return std::string(text);
  std::string cut(text);
  // Takes one whole UTF-8 character off the end per turn: bytes of the form 10xxxxxx are
  // continuations, so for "č" (C4 8D) the index steps back to C4 and both bytes go. When nothing
  // fits, the result is "…" alone.
  while (!cut.empty()) {
    std::size_t last = cut.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(cut[last]) & 0xC0) == 0x80) --last;
    cut.erase(last);
    if (gfx::measure_text_width(r, cut + "…", style) <= width) break;
  }
  return cut + "…";
}

}  // namespace vv::kit
