#pragma once
// Table rows drawn once into bitmaps. Wine's Direct2D pays a large fixed cost
// for every call, so a row of a dozen shapes and texts costs far more than one
// blit of the same pixels. While a row is recorded, the renderer's operations
// keep their arguments as data instead of drawing (everything else they do —
// recorded texts, the shown hash — happens as always). At the row's end the
// operations, taken relative to the row's whole-pixel origin, key a bitmap of
// the row: found, it is blitted in one call; missing, the operations are played
// into a new one first. A row the cache cannot take (a scaled frame, drawing
// outside its area, unbalanced clips) has its operations played on the frame in
// their order, as if drawn directly.
#include "gfx/renderer.h"

namespace vv::gfx {

// Starts recording a row that draws inside `area`; `outer` is the clip the
// frame holds around it. Not in a dry frame; inside another row or block it
// is part of that one.
void begin_row(Renderer& r, const Rect& area, const Rect& outer);
// A row whose area is whatever its operations cover inside `outer`: a card or
// a toolbar drawn as one bitmap. Rows begun inside it belong to it.
void begin_block(Renderer& r, const Rect& outer);
// Whether a row or block drawing inside `area` can be one bitmap; a larger one
// is played on the frame, call by call.
bool fits_one_bitmap(const Renderer& r, const Rect& area);
// Draws the recorded row (blit, bitmap made anew, or played directly); one
// end_row for each begin_row and begin_block.
void end_row(Renderer& r);
// Something is about to draw straight on the frame's context: what was recorded
// is played now, in order, and the rest of the row is drawn directly.
void stop_row(Renderer& r);

}  // namespace vv::gfx
