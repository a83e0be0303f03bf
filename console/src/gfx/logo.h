#pragma once
// The console's product mark as vector graphics, sharp at any size and DPI.
#include <d2d1_1.h>

#include "gfx/renderer.h"

namespace vv::gfx {

// Draws the mark into the square (x, y, size, size) of the open frame.
void draw_logo(ID2D1DeviceContext* context, ID2D1SolidColorBrush* brush, float x, float y, float size);
// The same as one of the renderer's operations, so a cached row or block can hold it.
void draw_logo(Renderer& r, float x, float y, float size);

}  // namespace vv::gfx
