#pragma once
// Drawing calls the widgets need beyond the renderer's own: outlines of any
// width, ellipses, clips and open or closed paths.
#include <span>

#include "gfx/renderer.h"

namespace vv::kit {

// Strokes the rounded rectangle whose outline runs along `rect`.
inline void stroke_rounded(gfx::Renderer& r, const gfx::Rect& rect, float radius, float width, std::uint32_t colour) {
  gfx::stroke_rounded_rect_width(r, rect, radius, width, colour);
}
using gfx::fill_ellipse;
using gfx::pop_clip;
using gfx::push_clip;

struct Point { float x = 0, y = 0; };
struct Bezier { Point c1, c2, end; };
// A path from `start` through the segments; closed figures are filled, open
// ones stroked with `width`. Nothing is drawn when the path cannot be made.
void fill_path(gfx::Renderer& r, Point start, std::span<const Bezier> curve, std::span<const Point> lines,
               std::uint32_t colour);
void stroke_path(gfx::Renderer& r, Point start, std::span<const Bezier> curve, std::span<const Point> lines,
                 float width, std::uint32_t colour);

}  // namespace vv::kit
