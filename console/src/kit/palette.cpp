/*
 * Looks up a palette colour by slot number and gives 0 for a number outside the list.
 */
#include "kit/palette.h"

namespace vv::kit {

std::uint32_t palette_slot(const Palette& p, int slot) {
  // The order has to follow the fields of Palette, which callers count by: slot 11 is accent, for
  // example.
  const std::uint32_t all[24] = {p.bg,          p.bg2,          p.surface,     p.surface_raised, p.control,
                                 p.control_hover, p.border,     p.border_strong, p.text,         p.text_muted,
                                 p.selection,   p.accent,       p.accent_pressed, p.accent_text, p.accent_soft,
                                 p.on_accent,   p.success,      p.warning,     p.danger,         p.danger_soft,
                                 p.control_rest, p.input_border, p.focus_glow, p.scrim};
  return slot >= 0 && slot < 24 ? all[slot] : 0;
}

}  // namespace vv::kit
