/*
 * Runs one single-line text field for one frame: takes focus from an activation or a press, edits
 * the text if focused, then draws the result, so a change shows in the same frame. Caret and
 * selection live in the Ui and belong to whichever field has the focus; they are copied into a
 * TextEditState for the editing engine and back afterwards. A password is drawn as one bullet per
 * character, so a caret index means the same place in the real and the shown text.
 */
#include <algorithm>
#include <vector>

#include "base/utf.h"
#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/text_edit.h"
#include "kit/widgets.h"
#include "kit/window.h"

namespace vv::kit {
namespace {

// The live keyboard and the light clipboard operations.
struct SystemEditHost final : TextEditHost {
  bool ctrl_live() override { return ctrl_without_alt(); }
  std::string clipboard_text() override { return clipboard_get_text(); }
  void set_clipboard_text(std::string_view text) override { clipboard_set_text(text); }
};

// The caret a click puts at x (relative to the text start) in the shown text.
std::uint64_t caret_at(Ui& ui, std::string_view shown, const gfx::TextStyle& style, float x) {
  if (shown.empty()) return 0;
  const auto layout = gfx::text_layout(ui.renderer, shown, style, 20000, 20000, gfx::align_left, false);
  if (!layout) return 0;
  BOOL trailing = FALSE, inside = FALSE;
  DWRITE_HIT_TEST_METRICS m{};
  // A point outside the text still counts if DirectWrite names a nearest character. Its position
  // is in UTF-16 units, hence the conversion: the right half of b in "abc" gives position 1,
  // trailing, length 1, so two units and caret 2.
  if (SUCCEEDED(layout->HitTestPoint(x, 1, &trailing, &inside, &m)) && (inside || m.length > 0))
    return chars_in_utf16_prefix(shown, m.textPosition + (trailing ? m.length : 0));
  // Some DirectWrite versions answer no hit; measure prefixes instead.
  std::vector<std::size_t> ends;  // byte end of each character
  // Entry n - 1 is the byte length of the first n characters: "aé" gives 1 and 3. That is why the
  // measuring function below treats n = 0 apart.
  for (std::size_t i = 0; i < shown.size(); i += utf8_char_len(shown, i)) ends.push_back(i + utf8_char_len(shown, i));
  return nearest_char_edge(ends.size(), [&](std::size_t n) {
    return n == 0 ? 0.0f : gfx::measure_text_width(ui.renderer, shown.substr(0, ends[n - 1]), style);
  }, x);
}

}  // namespace

bool text_input(Ui& ui, std::string_view id_text, const gfx::Rect& r, std::string& text,
                std::string_view placeholder, bool password, float left_inset, const gfx::TextStyle& style) {
  const std::uint64_t id = widget_id(id_text);
  register_focus(ui, id);
  ui.widgets.push_back(WidgetRect{id, r});
  const float tx = r.x + 10 + left_inset;
  const float tw = r.w - 20 - left_inset;
  const float px = ui.input.pointer_x, py = ui.input.pointer_y;
  // Activated (a screen reader's Invoke, a test step): the field takes the focus, caret at the end.
  if (ui.pending_activation && *ui.pending_activation == id) {
    // Used up here, so one activation acts once.
    ui.pending_activation.reset();
    ui.focus = id;
    // Not a real index yet; the clamp in the focused branch below brings it to the text's length
    // in this same frame.
    ui.caret = caret_end;
    ui.select_all = false;
  }
  if (r.x <= px && px < r.x + r.w && r.y <= py && py < r.y + r.h) {
    ui.hover = id;
    if (ui.input.pressed) {
      ui.focus = id;
      ui.press_taken = true;
      // The click is measured against what is on screen, since bullets and the real letters differ
      // in width.
      const std::string shown = password ? password_display(text) : text;
      ui.caret = caret_at(ui, shown, style, px - tx);
      ui.select_all = false;
    }
  }
  bool enter = false;
  // Read after activation and press, so a field that has just gained the focus also gets this
  // frame's typing.
  const bool focused = ui.focus == id;
  if (focused) {
    ui.keyboard_owner = id;
    TextEditState st{std::min<std::uint64_t>(ui.caret, char_count(text)), ui.select_all};
    // Characters go in before keys are handled, so when a letter and Enter share a frame, the text
    // already holds the letter when Enter is reported.
    edit_type(text, st, ui.input.chars);
    // All characters are used up, even rejected ones; of the keys, those not handled stay for
    // later widgets.
    ui.input.chars.clear();
    SystemEditHost host;
    enter = edit_keys(text, st, ui.input.keys, password, host);
    ui.caret = st.caret;
    ui.select_all = st.select_all;
  }

  input_frame(ui, id, r, focused);
  const std::string shown = password ? password_display(text) : text;
  if (focused && ui.select_all) {
    const float w = gfx::measure_text_width(ui.renderer, shown, style);
    gfx::fill_rect(ui.renderer, {tx, r.y + 10, w, r.h - 20}, ui.palette.selection);
  }
  if (text.empty())
    gfx::draw_text(ui.renderer, placeholder, {tx + 2, r.y, tw, r.h}, style, ui.palette.text_muted, gfx::align_left);
  else
    gfx::draw_text(ui.renderer, shown, {tx, r.y, tw, r.h}, style, ui.palette.text, gfx::align_left);
  if (focused) {
    // The offset must come from the shown string: caret 2 in a password "abc" is byte 6 of the
    // bullets but byte 2 of the text.
    const std::size_t caret_bytes = char_to_byte_index(shown, ui.caret, ui.caret).first;
    const float cx = tx + gfx::measure_text_width(ui.renderer, std::string_view(shown).substr(0, caret_bytes), style);
    const float ch = 1.4f * style.size;
    gfx::fill_rect(ui.renderer, {cx, r.y + (r.h - ch) / 2, 1, ch}, ui.palette.text);
  }
  return enter;
}

}  // namespace vv::kit
