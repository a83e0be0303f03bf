#pragma once
// Drawing helpers that work on a bare Direct2D context, shared by the renderer's
// operations and the product mark.
#include <d2d1_1.h>

#include "gfx/renderer.h"

namespace vv::gfx {

D2D1_COLOR_F to_colour(std::uint32_t argb);
ComPtr<ID2D1GradientStopCollection> make_stops(ID2D1DeviceContext* context, const GradientStop* stops, int count);
void fill_gradient_on(ID2D1DeviceContext* context, const Rect& rect, float radius, float fx, float fy,
                      const GradientStop* stops, int count);

}  // namespace vv::gfx
