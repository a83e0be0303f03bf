#pragma once
// Where the customer's picture lies in the session window: the picture area
// below the bars and beside the side pane, the four scale modes, panning in
// actual size, and the edge above which the pointer belongs to the bars.
// Pure arithmetic in client pixels.
#include <cstdint>

namespace vv::session {

enum class ScaleMode : std::uint8_t { Fit = 0, Fill = 1, Actual = 2, Stretch = 3 };

inline constexpr float toolbar_band_dips = 84;
inline constexpr float caption_band_dips = 40;
inline constexpr float floating_toolbar_dips = 64;
inline constexpr float side_pane_dips = 340;

struct LayoutInput {
  float client_width = 0, client_height = 0;  // pixels
  float dpi = 96;
  bool full_screen = false;
  bool toolbar_folded = false;
  bool pane_open = false;
  // The bars drawn over the picture: the windowed toolbar band (pinned, or
  // over the picture while folded) or the full-screen floating toolbar.
  bool toolbar_shown = true;
  ScaleMode mode = ScaleMode::Stretch;
  std::uint32_t picture_width = 0, picture_height = 0;
  // The local pointer in client pixels; negative while it is outside.
  float pointer_x = -1, pointer_y = -1;
};

struct PictureLayout {
  float area_left = 0, area_top = 0, area_width = 1, area_height = 0;
  float left = 0, top = 0, width = 0, height = 0;  // where the picture is drawn
  float input_top = 0, input_right = 0, input_bottom = 0;
  bool one_to_one = false;  // drawn at the picture's own size: the point sampler
};

PictureLayout lay_out_picture(const LayoutInput& in);

}  // namespace vv::session
