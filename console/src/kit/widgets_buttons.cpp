/*
 * Draws buttons, plain panels and the placeholders for empty or failed content, and tells the
 * caller about clicks. An enabled button hashes its id text, joins the focus order and calls
 * interact, then paints, so input is settled before any colour is chosen. Colours follow
 * hover_prev and active through eased transitions keyed by the id. button_surface paints the
 * background and hands back the label colour, so the text has to be drawn after it.
 * load_error_panel stacks a retry button under empty_state, using the y that function returns.
 */
#include <algorithm>

#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"

namespace vv::kit {
namespace {

// The least room left of an icon button's content and right of it.
constexpr float icon_text_padding = 10;

// button_surface blends rest toward hover and the result toward pressed, so a style is fully
// described by these three fills and its label colour.
struct ButtonColours {
  std::uint32_t rest, hover, pressed, label;
};

// Subtle rests on the control colour at alpha 0, so it shows no fill until hovered. Danger keeps
// one hue and raises its alpha instead, 0x38 on hover and 0x52 when pressed.
ButtonColours button_colours(const Palette& p, ButtonStyle style) {
  switch (style) {
    case ButtonStyle::Primary:
      return {p.accent, p.accent_pressed, blend(p.accent_pressed, 0xFF000000, 0.14f), p.on_accent};
    case ButtonStyle::Subtle:
      return {with_alpha(p.control, 0), p.control, p.control_hover, p.text};
    case ButtonStyle::Danger:
      return {p.danger_soft, with_alpha(p.danger, 0x38), with_alpha(p.danger, 0x52), p.danger};
    case ButtonStyle::Normal:
    default:
      return {p.control_rest, p.control, p.control_hover, p.text};
  }
}

// All three must hold: the pointer is over the widget, the press began on it, and the button is
// still down. Sliding off while holding therefore drops the pressed look.
bool held_on(const Ui& ui, std::uint64_t id) {
  return ui.hover_prev == id && ui.active == id && ui.input.down;
}

constexpr float disabled_alpha = 0.45f;

}  // namespace

std::uint32_t button_surface(Ui& ui, std::uint64_t id, const gfx::Rect& rect, ButtonStyle style, bool enabled) {
  const ButtonColours c = button_colours(ui.palette, style);
  // A disabled button still animates, toward 0, so a hover colour present when it was disabled
  // fades out rather than vanishing at once.
  const float v = enabled ? animate(ui, id, ui.hover_prev == id, hover_ms) : animate(ui, id, false, hover_ms);
  const bool pressed = enabled && held_on(ui, id);
  const float p = animate(ui, press_key(id), pressed, hover_ms);
  // Press is layered over hover: with v = 1 and p = 0.5 the fill is halfway between hover and
  // pressed. The clamps keep the blend weights within 0 to 1.
  std::uint32_t fill = blend(blend(c.rest, c.hover, std::clamp(v, 0.0f, 1.0f)), c.pressed, std::clamp(p, 0.0f, 1.0f));
  if (!enabled) fill = mul_alpha(fill, disabled_alpha);
  gfx::fill_rounded_rect(ui.renderer, rect, 10, fill);
  if (style == ButtonStyle::Normal) {
    std::uint32_t border = blend(ui.palette.border, ui.palette.border_strong, std::clamp(v * 0.6f, 0.0f, 1.0f));
    if (!enabled) border = mul_alpha(border, disabled_alpha);
    // The path runs half a unit inside the fill, hence w - 1, h - 1 and radius 9.5 instead of 10.
    // For x = 100 and w = 80 it goes from 100.5 to 179.5.
    gfx::stroke_rounded_rect(ui.renderer, {rect.x + 0.5f, rect.y + 0.5f, rect.w - 1, rect.h - 1}, 9.5f, border);
  }
  // The ring reaches 3.5 units outside rect (offset 2 plus half of its width 3), so whatever is
  // drawn later that close to the button covers it.
  focus_ring(ui, id, rect, 10);
  return enabled ? c.label : mul_alpha(c.label, disabled_alpha);
}

bool button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
            const gfx::TextStyle& style) {
  return styled_button(ui, id_text, rect, label, ButtonStyle::Normal, style, true);
}

bool styled_button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
                   ButtonStyle style, const gfx::TextStyle& text_style, bool enabled) {
  const std::uint64_t id = widget_id(id_text);
  bool clicked = false;
  // A disabled button skips interact as well, so it is not added to ui.widgets and cannot consume
  // a pending activation.
  if (enabled) {
    register_focus(ui, id);
    clicked = interact(ui, id, rect);
  }
  const std::uint32_t colour = button_surface(ui, id, rect, style, enabled);
  gfx::draw_text(ui.renderer, label, rect, text_style, colour, gfx::align_center);
  return clicked;
}

bool icon_text_button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view icon,
                      std::string_view label, ButtonStyle style, const gfx::TextStyle& text_style,
                      bool enabled) {
  const std::uint64_t id = widget_id(id_text);
  bool clicked = false;
  if (enabled) {
    register_focus(ui, id);
    clicked = interact(ui, id, rect);
  }
  const std::uint32_t colour = button_surface(ui, id, rect, style, enabled);
  gfx::TextStyle fitted = text_style;
  float lw = gfx::measure_text_width(ui.renderer, label, fitted);
  // A label wider than its button (a font wider than the one the button was
  // sized for) is drawn smaller, down to three quarters, rather than to the edges.
  const float room = rect.w - 2 * icon_text_padding;
  // need is icon, gap of 7 and label. With rect.w = 120 (room 100), size 13 and lw = 105, need is
  // 124.5 and the size becomes 13 * 100 / 124.5, about 10.4, above the floor of 9.75. A negative
  // room ends at the floor.
  if (const float need = fitted.size - 0.5f + 7 + lw; need > room && need > 0) {
    fitted.size = std::max(fitted.size * room / need, text_style.size * 0.75f);
    lw = gfx::measure_text_width(ui.renderer, label, fitted);
  }
  const float e = fitted.size - 0.5f;
  // Icon and label are centred as one group: in a width of 120, a group of 80 starts 20 from the
  // left edge.
  const float m = rect.x + (rect.w - (e + 7 + lw)) / 2;
  gfx::draw_text(ui.renderer, icon, {m, rect.y, e + 4, rect.h}, gfx::TextStyle{e, 400, 2}, colour, gfx::align_left);
  gfx::draw_text(ui.renderer, label, {m + e + 7, rect.y, lw + 2, rect.h}, fitted, colour, gfx::align_left);
  return clicked;
}

bool icon_button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view glyph,
                 float glyph_size) {
  const std::uint64_t id = widget_id(id_text);
  register_focus(ui, id);
  const bool clicked = interact(ui, id, rect);
  const float v = animate(ui, id, ui.hover_prev == id, hover_ms);
  const float p = animate(ui, press_key(id), held_on(ui, id), hover_ms);
  const Palette& pal = ui.palette;
  if (v > 0) {
    const std::uint32_t c = blend(pal.control, pal.control_hover, p);
    const float k = std::min(v, 1.0f);
    // The fill's alpha grows with k along with its colour, so the background fades in from
    // nothing. At rest the branch is skipped and just the glyph is drawn.
    const std::uint32_t fill = with_alpha(blend(pal.control, c, k), alpha_of(mul_alpha(c, k)));
    gfx::fill_rounded_rect(ui.renderer, rect, 10, fill);
  }
  focus_ring(ui, id, rect, 10);
  gfx::draw_text(ui.renderer, glyph, rect, gfx::TextStyle{glyph_size, 400, 2}, blend(pal.text_muted, pal.text, v),
                 gfx::align_center);
  return clicked;
}

bool icon_button_with_tooltip(Ui& ui, std::string_view id_text, const gfx::Rect& rect,
                              std::string_view glyph, std::string_view tooltip) {
  const bool clicked = icon_button(ui, id_text, rect, glyph, 15);
  const std::uint64_t id = widget_id(id_text);
  // Keyboard focus shows the tooltip too. The text is copied into ui.tooltip, so the caller's view
  // need not outlive the call, and a later widget that sets it replaces this one.
  if (ui.hover_prev == id || (ui.focus_visible && ui.focus == id))
    ui.tooltip = Tooltip{std::string(tooltip), rect.x, rect.y};
  return clicked;
}

void panel(Ui& ui, const gfx::Rect& rect, float radius) {
  gfx::fill_rounded_rect(ui.renderer, rect, radius, ui.palette.surface);
  gfx::stroke_rounded_rect(ui.renderer, {rect.x + 0.5f, rect.y + 0.5f, rect.w - 1, rect.h - 1},
                           std::max(radius - 0.5f, 0.0f), ui.palette.border);
}

float empty_state(Ui& ui, const gfx::Rect& rect, std::string_view glyph, std::uint32_t colour,
                  std::string_view title, std::string_view text) {
  const float maxw = std::min(std::max(rect.w - 48, 0.0f), 420.0f);
  const gfx::TextStyle body{13, 400, 0};
  float th = 0, half = 0;
  if (!text.empty()) {
    float tw = 0;
    th = 4;
    // Measures the wrapped text before anything is placed, because its height decides where the
    // block starts. If layout or metrics fail, th stays 4.
    if (auto layout = gfx::text_layout(ui.renderer, text, body, maxw, 20000, gfx::align_left, true)) {
      DWRITE_TEXT_METRICS m{};
      if (SUCCEEDED(layout->GetMetrics(&m))) {
        tw = m.widthIncludingTrailingWhitespace;
        th = m.height + 4;
      }
    }
    // The paragraph is left-aligned, so it is centred by its measured width: tw = 300 makes it
    // start 150 left of cx.
    half = std::min(tw, maxw) / 2;
  }
  // 78 is the title's offset of 56 plus its height of 22; text starts 4 below that. A text 34 high
  // gives a block of 116. In a rect too short for it, top stays at rect.y and the block runs past
  // the bottom.
  const float block = 78 + th;
  const float top = rect.y + std::max((rect.h - block) / 2, 0.0f);
  const float cx = rect.x + rect.w / 2;
  gfx::fill_rounded_rect(ui.renderer, {cx - 22, top, 44, 44}, 22, with_alpha(colour, 0x24));
  gfx::draw_text(ui.renderer, glyph, {cx - 22, top, 44, 44}, gfx::TextStyle{18, 400, 2}, colour, gfx::align_center);
  gfx::draw_text(ui.renderer, title, {rect.x, top + 56, rect.w, 22}, gfx::TextStyle{15, 600, 0}, ui.palette.text,
                 gfx::align_center);
  if (!text.empty()) gfx::draw_paragraph(ui.renderer, text, cx - half, top + 82, maxw, body, ui.palette.text_muted, 0);
  return top + block;
}

bool load_error_panel(Ui& ui, const gfx::Rect& rect, std::string_view error) {
  // The 44 held back is the button's 32 plus the gap of 12, so message and button are centred
  // together. The title literal is split after \x8D because the following "e" is a hex digit and
  // would be read as part of the escape.
  const float bottom = empty_state(ui, {rect.x, rect.y, rect.w, std::max(rect.h - 44, 0.0f)}, "\xEE\xA8\xB9",
                                   ui.palette.danger, "Podatkov ni bilo mogo\xC4\x8D" "e nalo\xC5\xBEiti", error);
  const gfx::Rect b{rect.x + rect.w / 2 - 70, bottom + 12, 140, 32};
  // The id is fixed, so two of these panels in the same Ui would share hover, focus and
  // activation.
  register_focus(ui, retry_button_id);
  const bool clicked = interact(ui, retry_button_id, b);
  const std::uint32_t colour = button_surface(ui, retry_button_id, b, ButtonStyle::Normal, true);
  gfx::draw_text(ui.renderer, "Poskusi znova", b, gfx::TextStyle{13, 600, 0}, colour, gfx::align_center);
  return clicked;
}

}  // namespace vv::kit
