/*
 * Works out where the picture is drawn in the window and which part of the window takes input. The
 * toolbar band and side pane are taken off first, then the scale mode sets the drawn size, and
 * place_axis positions each axis in what is left. Sizes of bands and pane are in units of 1/96
 * inch and are scaled by the dpi; the rest is in pixels.
 */
#include "session/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace vv::session {
namespace {

// Centres a smaller picture and cuts a larger one equally; in actual size a
// larger picture follows the pointer instead.
float place_axis(float area, float drawn, bool pan, float pointer_fraction) {
  // With an area of 1000, a picture of 1600 and the pointer halfway, the offset is -300; at the
  // right edge it is -600, which shows the picture's end.
  if (pan && drawn > area) return -std::floor(std::clamp(pointer_fraction, 0.0f, 1.0f) * (drawn - area));
  return std::floor((area - drawn) / 2);
}

}  // namespace

PictureLayout lay_out_picture(const LayoutInput& in) {
  const float s = in.dpi / 96.0f;
  const float inset = in.full_screen ? 0 : in.toolbar_folded ? caption_band_dips : toolbar_band_dips;
  const float pane = in.pane_open ? side_pane_dips : 0;

  PictureLayout out;
  out.area_top = inset * s;
  // At least 1, since the pointer fraction is divided by it below.
  out.area_width = std::max(in.client_width - pane * s, 1.0f);
  out.area_height = in.client_height - inset * s;

  const float w = static_cast<float>(in.picture_width), h = static_cast<float>(in.picture_height);
  float drawn_w = w, drawn_h = h;
  // A picture without a size would divide by zero in the scale; it keeps its zero size.
  if (w != 0 && h != 0) {
    float k = 1;
    switch (in.mode) {
      // A 1920 x 1080 picture in a 960 x 800 area gets min(0.5, 0.74) = 0.5 and is drawn at 960 x
      // 540. Fill takes the larger factor, so one side is cut.
      case ScaleMode::Fit: k = std::min(out.area_width / w, out.area_height / h); break;
      case ScaleMode::Fill: k = std::max(out.area_width / w, out.area_height / h); break;
      case ScaleMode::Actual:
      case ScaleMode::Stretch: k = 1; break;
    }
    drawn_w = std::floor(k * w);
    drawn_h = std::floor(k * h);
    if (in.mode == ScaleMode::Stretch) {
      drawn_w = out.area_width;
      drawn_h = std::max(out.area_height, 1.0f);
    }
  }
  const bool pan = in.mode == ScaleMode::Actual;
  const bool pointer_in = in.pointer_x >= 0 && in.pointer_y >= 0;
  // A pointer over the side pane gives more than 1 here; place_axis clamps it.
  const float fx = pointer_in ? in.pointer_x / out.area_width : 0;
  const float fy = pointer_in && out.area_height > 0 ? (in.pointer_y - out.area_top) / out.area_height : 0;
  out.width = drawn_w;
  out.height = drawn_h;
  out.left = out.area_left + place_axis(out.area_width, drawn_w, pan, fx);
  out.top = out.area_top + place_axis(out.area_height, drawn_h, pan, fy);
  out.one_to_one = drawn_w == w && drawn_h == h;

  // In full screen the toolbar floats over the picture, so it moves the top of the input area but
  // not the picture's area.
  float bars = in.full_screen ? (in.toolbar_shown ? floating_toolbar_dips : 0)
                              : (in.toolbar_shown ? toolbar_band_dips : caption_band_dips);
  out.input_top = std::max(out.area_top, bars * s);
  out.input_right = out.area_width;
  out.input_bottom = in.client_height;
  return out;
}

}  // namespace vv::session
