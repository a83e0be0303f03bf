#pragma once
// The console's product mark as vector graphics, sharp at any size and DPI.
#include <d2d1_1.h>

namespace vv::gfx {

// Draws the mark into the square (x, y, size, size) of the open frame.
void draw_logo(ID2D1DeviceContext* context, ID2D1SolidColorBrush* brush, float x, float y, float size);

}  // namespace vv::gfx
