// One row per dialog field: the control of its kind, editing the field's value
// in place.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "base/utf.h"
#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/dialog.h"
#include "kit/dialog_text.h"
#include "kit/widgets.h"

namespace vv::kit {
namespace {

const gfx::TextStyle label_style{12, 600, 0};
const gfx::TextStyle input_style{13, 400, 0};
constexpr std::string_view chevron = "\xEE\x9C\x8D";  // U+E70D

// Appending rather than operator+ on a literal, which trips a false -Wrestrict in GCC 12.
std::string numbered(std::string_view base, std::string_view part, std::size_t n) {
  std::string s(base);
  s += part;
  s += std::to_string(n);
  return s;
}

// Options stand two to a line, rounded up: 5 options take 3 lines of 26, so 78, plus 20 for the
// label, the shortcut rows and 12 below. multi_choice_row ends at this same height.
float multi_choice_height(const DialogField& f) {
  const float boxes = static_cast<float>((f.options.size() + 1) / 2) * 26;
  return 20 + shortcut_rows_height(f.shortcuts.size()) + boxes + 12;
}

float choice_row(Ui& ui, Dialog& d, std::size_t index, const std::string& id_text, float x, float y, float w) {
  DialogField& f = d.fields[index];
  const std::uint64_t id = widget_id(id_text);
  const gfx::Rect box{x, y + 20, w, 38};
  // The last argument is true for the one row whose list is open.
  input_frame(ui, id, box, d.choice_menu && d.menu_field == index);
  if (interact(ui, id, box)) {
    d.choice_menu.reset();
    Menu menu;
    menu.x = x;
    // 2 below the box, which ends at y + 58.
    menu.y = y + 60;
    menu.width = w;
    // Items are numbered from 1, leaving 0 for "nothing chosen"; dialog_body subtracts the 1 again
    // and finds the field through menu_field.
    for (std::size_t k = 0; k < f.options.size(); ++k)
      menu.items.push_back(MenuItem{f.options[k].second, static_cast<std::uint32_t>(k + 1), f.options[k].first == f.value});
    d.menu_field = index;
    d.choice_menu = std::move(menu);
    ui.repaint = true;  // the body draws an open list from the next frame on
  }
  gfx::draw_text(ui.renderer, field_display_text(f), {x + 12, y + 20, w - 40, 38}, input_style, ui.palette.text,
                 gfx::align_left);
  gfx::draw_text(ui.renderer, chevron, {x + w - 26, y + 20, 14, 38}, gfx::TextStyle{10, 400, 2},
                 ui.palette.text_muted, gfx::align_left);
  return y + 70;
}

float multi_choice_row(Ui& ui, DialogField& f, const std::string& id_text, float x, float y, float w) {
  // The value text is the only stored state: it is split here, changed as a list and joined again
  // at the end, on each frame.
  std::vector<std::string> selection = split_selection(f.value);
  const std::vector<ChoiceShortcut>& shortcuts = f.shortcuts;
  // Four chips to a row with three gaps of 6: a width of 472 gives chips of 113.5. Chip 5 then
  // stands in column 1 of row 1, at x + 119.5 and y + 52.
  const float c = (w - 18) / 4;
  for (std::size_t k = 0; k < shortcuts.size(); ++k) {
    const gfx::Rect r{x + static_cast<float>(k % 4) * (c + 6), y + 20 + static_cast<float>(k / 4) * 32, c, 26};
    // Shortcuts are applied before the set below is built, so the checkboxes show the result in
    // the same frame.
    if (button(ui, numbered(id_text, ".chip", k), r, shortcuts[k].caption, gfx::TextStyle{12, 400, 0}))
      apply_shortcut(selection, shortcuts[k]);
  }
  const float top = y + 20 + shortcut_rows_height(shortcuts.size());
  // Looked up by hash: a field listing every device would search the whole selection once per option.
  std::unordered_set<std::string_view> chosen(selection.begin(), selection.end());
  for (std::size_t k = 0; k < f.options.size(); ++k) {
    const std::string& value = f.options[k].first;
    bool on = chosen.contains(value);
    const bool was = on;
    checkbox(ui, numbered(id_text, ".", k), x + static_cast<float>(k % 2) * w / 2,
             top + static_cast<float>(k / 2) * 26, f.options[k].second, on);
    // checkbox changes on through its reference, so a click is seen by comparing with the value
    // before.
    if (on != was) {
      set_selected(selection, value, on);
      chosen = std::unordered_set<std::string_view>(selection.begin(), selection.end());  // views into the changed selection
    }
  }
  f.value = join_selection(selection);
  return y + multi_choice_height(f);
}

float copy_row(Ui& ui, Dialog& d, std::size_t index, const std::string& id_text, float x, float y, float w) {
  const DialogField& f = d.fields[index];
  const Palette& p = ui.palette;
  const float label_h = gfx::draw_paragraph(ui.renderer, f.label, x, y, w, label_style, p.text_muted, 0);
  // An empty value leaves only the label, without box or button, as dialog_field_height also
  // counts it.
  if (f.value.empty()) return y + label_h + 6 + 12;
  const float top = y + label_h + 6;
  gfx::fill_rounded_rect(ui.renderer, {x, top, w - 96, 38}, 10, p.surface_raised);
  gfx::stroke_rounded_rect(ui.renderer, {x + 1, top + 1, w - 98, 36}, 9, p.input_border);
  gfx::draw_text(ui.renderer, f.value, {x + 12, top, w - 116, 38}, gfx::TextStyle{13, 400, 3}, p.text,
                 gfx::align_left);
  // Stores the index plus 1, so that field 0 can be told from 0. One number serves the whole
  // dialog: copying a second field returns the first button to "Kopiraj".
  const bool copied = d.copied_field == index + 1;
  if (button(ui, std::string(id_text).append(".copy"), {x + w - 88, top, 88, 38}, copied ? "Kopirano ✓" : "Kopiraj",
             gfx::TextStyle{12.5f, 600, 0})) {
    // Values shown once (keys, codes) stay out of clipboard history, and the
    // button claims a copy only when the clipboard took it.
    if (clipboard_write(ui.renderer.window, CF_UNICODETEXT, utf8_to_utf16(f.value), true)) {
      d.copied_field = index + 1;
      ui.repaint = true;  // the caption drawn above still says "Kopiraj"
    }
  }
  return top + 38 + 12;
}

}  // namespace

// Must give for each kind the distance dialog_field_row moves down, because content_height sums
// these values for the card and the scroll range. A multi-line field, for example, is 20 for the
// label, 110 for the box and 12 below, so 142.
float dialog_field_height(Ui& ui, const DialogField& f, float w) {
  switch (effective_kind(f.kind)) {
    case FieldKind::MultiLine: return 142;
    case FieldKind::YesNo: return 32;
    case FieldKind::MultiChoice: return multi_choice_height(f);
    case FieldKind::Copy:
      return paragraph_height(ui.renderer, f.label, label_style, w) + 6 + (f.value.empty() ? 0 : 38) + 12;
    default: return 70;
  }
}

RowEnd dialog_field_row(Ui& ui, Dialog& d, std::size_t index, float x, float y, float w) {
  DialogField& f = d.fields[index];
  const FieldKind kind = effective_kind(f.kind);
  // field_focus builds the same text to give a field the focus, so the two must change together.
  const std::string id_text = numbered("dlgf", "", index);
  // The other two kinds show their label themselves: the switch beside its control, the copy row
  // as a wrapped paragraph.
  if (kind != FieldKind::YesNo && kind != FieldKind::Copy)
    gfx::draw_text(ui.renderer, f.label, {x, y, w, 16}, label_style, ui.palette.text_muted, gfx::align_left);
  switch (kind) {
    case FieldKind::MultiLine:
      text_area(ui, id_text, {x, y + 20, w, 110}, f.value);
      return {y + 142, false};
    case FieldKind::YesNo: {
      bool on = f.value == "1";
      toggle_switch(ui, id_text, x, y + 4, f.label, on);
      // Anything other than "1", an empty value included, counts as off and is written back as
      // "0", so the field holds "0" or "1" once its row has been drawn.
      f.value.assign(1, on ? '1' : '0');
      return {y + 32, false};
    }
    case FieldKind::Choice: return {choice_row(ui, d, index, id_text, x, y, w), false};
    case FieldKind::MultiChoice: return {multi_choice_row(ui, f, id_text, x, y, w), false};
    case FieldKind::Copy: return {copy_row(ui, d, index, id_text, x, y, w), false};
    default: {
      // Enter is reported from single-line inputs alone, and dialog_body treats it like a press of
      // the confirm button.
      const bool enter = text_input(ui, id_text, {x, y + 20, w, 38}, f.value, "", kind == FieldKind::Password, 0,
                                    input_style);
      return {y + 70, enter};
    }
  }
}

}  // namespace vv::kit
