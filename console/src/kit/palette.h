#pragma once
// The colours of a window: 24 slots and the drop-shadow opacity. Free of
// system headers.
#include <array>
#include <cstdint>

namespace vv::kit {

struct Palette {
  std::uint32_t bg, bg2, surface, surface_raised, control, control_hover, border, border_strong, text,
      text_muted, selection, accent, accent_pressed, accent_text, accent_soft, on_accent, success, warning,
      danger, danger_soft, control_rest, input_border, focus_glow, scrim;
  float shadow_alpha;
};

// Slot by number (0..23), in the order above.
std::uint32_t palette_slot(const Palette& p, int slot);

inline constexpr Palette palette_light{
    0xFFECEFF4, 0xFFF5F6F9, 0xFFFFFFFF, 0xFFF0F3F8, 0xFFE5EAF2, 0xFFD9E0EB, 0xFFE0E5ED, 0xFF8D99AC,
    0xFF111A27, 0xFF556276, 0x241F5FD0, 0xFF1F5FD0, 0xFF1A52B6, 0xFF1C57BE, 0x1A1F5FD0, 0xFFFFFFFF,
    0xFF1E7B3B, 0xFF955800, 0xFFD2101F, 0x16FF3B30, 0xFFEEF1F6, 0xFFB3BFD0, 0x4D1F5FD0, 0x660F1722,
    0.16f};

inline constexpr Palette palette_dark{
    0xFF0D1117, 0xFF12171F, 0xFF1A202A, 0xFF212936, 0xFF2A3443, 0xFF323E50, 0xFF283140, 0xFF5A6880,
    0xFFF2F5FA, 0xFFA3AFC2, 0x333D8BFF, 0xFF2B6BE0, 0xFF245FCC, 0xFF8CB9FF, 0x2B3D8BFF, 0xFFFFFFFF,
    0xFF34C759, 0xFFFFCC33, 0xFFFF6B63, 0x24FF453A, 0xFF252E3C, 0xFF3D4A5E, 0x598CB9FF, 0x99060A10,
    0.42f};

// Light first, then dark.
inline constexpr std::array<Palette, 2> palettes{palette_light, palette_dark};

}  // namespace vv::kit
