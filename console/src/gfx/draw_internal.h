#pragma once
// Drawing helpers that work on a bare Direct2D context, shared by the renderer's
// operations and the product mark.
#include <d2d1_1.h>

#include "gfx/renderer.h"

namespace vv::gfx {

D2D1_COLOR_F to_colour(std::uint32_t argb);
// Folds one operation into the frame's `shown`: its kind, where, in which colour
// and one more number of its own (a radius, a size).
void note_op(Renderer& r, char kind, const Rect& rect, std::uint32_t colour, float extra);
ComPtr<ID2D1GradientStopCollection> make_stops(ID2D1DeviceContext* context, const GradientStop* stops, int count);
void fill_gradient_on(ID2D1DeviceContext* context, const Rect& rect, float radius, float fx, float fy,
                      const GradientStop* stops, int count);

}  // namespace vv::gfx
