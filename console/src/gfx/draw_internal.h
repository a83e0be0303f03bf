#pragma once
// Drawing helpers that work on a bare Direct2D context, shared by the renderer's
// operations and the product mark.
#include <d2d1_1.h>

#include <string_view>

#include "gfx/renderer.h"

namespace vv::gfx {

D2D1_COLOR_F to_colour(std::uint32_t argb);
// Folds one operation into the frame's `shown`: its kind, where, in which colour
// and one more number of its own (a radius, a size).
void note_op(Renderer& r, char kind, const Rect& rect, std::uint32_t colour, float extra);
// A second context of the renderer's device with its brush, made on first use,
// for drawing into cached bitmaps while the frame's context is mid-frame.
bool side_context(Renderer& r, ComPtr<ID2D1DeviceContext>& context, ComPtr<ID2D1SolidColorBrush>& brush);
// Where an operation may put ink (antialiased edges not included).
Rect op_bounds(const DrawOp& op);
// Whether the frame's clip hides all of `bounds` (see Renderer::frame_clips).
bool outside_frame_clip(const Renderer& r, const Rect& bounds);
// Draws one operation on a context (the frame's, or a row bitmap's).
void play_op(Renderer& r, ID2D1DeviceContext* ctx, ID2D1SolidColorBrush* brush, const DrawOp& op,
             std::string_view text);
// The paragraph operation of play_op (text.cpp).
void play_paragraph(Renderer& r, ID2D1DeviceContext* ctx, ID2D1SolidColorBrush* brush, const DrawOp& op,
                    std::string_view text);
// The text operation of play_op (text.cpp).
void play_text(Renderer& r, ID2D1DeviceContext* ctx, ID2D1SolidColorBrush* brush, const DrawOp& op,
               std::string_view text);
// Draws it on the frame, or keeps it when a row is being recorded.
void draw_op(Renderer& r, const DrawOp& op, std::string_view text);
// Keeps the operation in the row under recording; false when none is.
bool record_op(Renderer& r, const DrawOp& op, std::string_view text);
// Blits a cached bitmap with its top-left corner on the back buffer's whole
// pixel (px, py) through the renderer's own Direct3D pass; false, with nothing
// drawn, when the frame's clips, layers or target, or the device, leave that to
// Direct2D.
bool blit_with_pass(Renderer& r, RowBitmap& b, float px, float py);
ComPtr<ID2D1GradientStopCollection> make_stops(ID2D1DeviceContext* context, const GradientStop* stops, int count);
void fill_gradient_on(ID2D1DeviceContext* context, const Rect& rect, float radius, float fx, float fy,
                      const GradientStop* stops, int count);

}  // namespace vv::gfx
