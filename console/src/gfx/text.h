#pragma once
// DirectWrite text through a window's renderer: one cached text format per
// distinct request, one layout per call.
#include <string_view>

#include "gfx/renderer.h"
#include "gfx/text_style.h"

namespace vv::gfx {

ComPtr<IDWriteTextLayout> text_layout(Renderer& r, std::string_view text, const TextStyle& style,
                                      float max_width, float max_height, std::uint8_t alignment, bool wrap);
// One line: vertically centred, trimmed with an ellipsis, clipped to the rectangle.
// Drawn once into a bitmap of whole pixels and blitted at a whole-pixel position
// after (Wine's DirectWrite shapes each glyph anew on every draw otherwise).
void draw_text(Renderer& r, std::string_view text, const Rect& rect, const TextStyle& style,
               std::uint32_t colour, std::uint8_t alignment);
// Wrapped, left-aligned text from (x, y); line_height > 0 spaces lines uniformly.
// Returns the laid-out height, 0 when no layout could be made.
float draw_paragraph(Renderer& r, std::string_view text, float x, float y, float width,
                     const TextStyle& style, std::uint32_t colour, float line_height);
// draw_paragraph cut at max_height: drawn inside a clip, measured to at most
// that, so an outside text of any length keeps what follows in place.
float draw_bounded_paragraph(Renderer& r, std::string_view text, float x, float y, float width, float max_height,
                             const TextStyle& style, std::uint32_t colour);
// The height draw_paragraph gives the same arguments, from the same kept layout;
// 0 for an empty text or without a layout.
float paragraph_height(Renderer& r, std::string_view text, const TextStyle& style, float width, float line_height = 0);
float measure_text_width(Renderer& r, std::string_view text, const TextStyle& style);
// Height of the text wrapped at 310 DIPs.
float measure_wrapped_height(Renderer& r, std::string_view text, const TextStyle& style);

// Lets the texts and table rows drawn into bitmaps go (the theme changed).
void drop_text_bitmaps(Renderer& r);

// The family name a style family resolves to on this system (cached).
std::wstring family_name(Renderer& r, std::uint8_t family);

}  // namespace vv::gfx
