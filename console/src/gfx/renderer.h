#pragma once
// The drawing surface of one toolkit window: Direct3D 11, a Direct2D 1.1 device
// context on the swap chain's back buffer, DirectWrite for text and WIC for
// screenshots. Coordinates are DIPs; colours 0xAARRGGBB.
//
// Sections: the renderer record; creation and size; frame bracket; the
// renderer's own drawing operations; pictures and screenshots.
#include <windows.h>

#include <d2d1_1.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dwrite.h>
#include <dxgi1_2.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "gfx/geometry.h"
#include "gfx/lru_cache.h"
#include "gfx/text_style.h"

namespace vv::gfx {

using Microsoft::WRL::ComPtr;

// A single-line text drawn while recording was on, for screen readers and tests.
struct RecordedText {
  std::string text;
  Rect rect;
};

// One drawing operation kept as data while a row is recorded (see gfx/row_cache.h):
// 'f' fill, 'r' rounded fill, 's' one-pixel rounded outline, 'w' rounded outline
// of `extra2` width, 'd' dot, 'e' ellipse (x, y centre; w, h radii), 't' text,
// 'c' clip pushed, 'p' clip popped, 'P' wrapped paragraph (`rect.h` its laid-out
// height, `extra` its line height), 'l' line from (x, y) to (x + w, y + h) of
// `extra` width, 'L' the product mark in the square (x, y, w, w).
struct DrawOp {
  char kind = 0;
  std::uint8_t alignment = 0;
  Rect rect;
  std::uint32_t colour = 0;
  float extra = 0;
  float extra2 = 0;
  TextStyle style;
  std::string text;
};

// The row under recording: its operations, the clip the frame holds around it,
// and whether it is still being recorded (a direct draw ends that).
struct RowRecording {
  bool enabled = true;  // off: rows are drawn directly (benchmark comparison)
  bool on = false;
  bool fit = false;     // a block: the area is what its operations cover
  int depth = 0;        // rows begun inside the one under recording belong to it
  Rect area;
  Rect outer;
  std::size_t count = 0;         // operations of this row in `ops` (kept for reuse)
  std::vector<DrawOp> ops;
  std::string key;               // scratch for the row's key
  std::uint32_t blits = 0;       // rows blitted from the cache (tests, benchmark)
  std::uint32_t made = 0;        // row bitmaps drawn anew
  std::uint32_t played = 0;      // rows played straight on the frame
  // Off: cached bitmaps are always blitted with Direct2D (tests, benchmark).
  bool direct3d = true;
  std::uint32_t passes = 0;      // cached bitmaps blitted with the renderer's own pass
};

// A row or block bitmap and, once it was blitted by the renderer's own pass,
// its texture and the view that pass reads it through; `opaque` is a rectangle of its pixels
// that an opaque fill covers wholly (empty when none), which the pass copies
// instead of blending.
struct RowBitmap {
  ComPtr<ID2D1Bitmap1> bitmap;
  ComPtr<ID3D11Texture2D> texture;
  ComPtr<ID3D11ShaderResourceView> view;
  D3D11_RECT opaque{};
};

// The renderer's own Direct3D pass that blits a cached bitmap onto the back
// buffer: under Wine every Direct2D draw swaps the whole Direct3D state out and
// back, which costs a steady frame more than the blit itself. Made on first
// use; `failed` keeps a device without it on Direct2D.
struct BitmapPass {
  ComPtr<ID3D11VertexShader> vertex_shader;
  ComPtr<ID3D11PixelShader> pixel_shader;
  ComPtr<ID3D11SamplerState> sampler;
  ComPtr<ID3D11BlendState> blend;
  ComPtr<ID3D11RasterizerState> scissored;
  bool failed = false;
};

struct Renderer {
  std::vector<std::string> dump;      // "x,y text" lines while dump_on
  std::vector<RecordedText> texts;    // while record_on; emptied every frame

  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> immediate;
  ComPtr<ID2D1Factory1> d2d_factory;
  ComPtr<ID2D1Device> d2d_device;
  ComPtr<ID2D1DeviceContext> context;
  ComPtr<IDXGISwapChain1> swap_chain;
  ComPtr<IDWriteFactory> dwrite;
  ComPtr<ID2D1SolidColorBrush> brush;
  std::unordered_map<TextFormatKey, ComPtr<IDWriteTextFormat>, TextFormatKeyHash> text_formats;
  std::unordered_map<std::uint8_t, std::wstring> families;
  // Single-line texts drawn once into bitmaps and blitted after; a context of
  // their own draws them, so the frame's target, clips and layers stay as they are.
  LruCache<TextBitmapKey, ComPtr<ID2D1Bitmap1>, TextBitmapKeyHash> text_bitmaps{4096, std::size_t{48} << 20};
  ComPtr<ID2D1DeviceContext> text_context;
  ComPtr<ID2D1SolidColorBrush> text_brush;
  // Table rows drawn once into bitmaps, keyed by their recorded operations
  // relative to the row's whole-pixel origin; a context of their own draws them
  // (the text cache's context may be drawing a text the row needs meanwhile).
  LruCache<std::string, RowBitmap, std::hash<std::string>> row_bitmaps{512, std::size_t{64} << 20};
  ComPtr<ID2D1DeviceContext> row_context;
  // Wrapped paragraphs laid out once: Wine's DirectWrite shapes a new layout slowly,
  // and a page asks for a paragraph's height and then draws it, frame after frame.
  LruCache<ParagraphKey, ComPtr<IDWriteTextLayout>, ParagraphKeyHash> paragraphs{256, std::size_t{1} << 20};
  ComPtr<ID2D1SolidColorBrush> row_brush;
  RowRecording row;
  BitmapPass bitmap_pass;
  // The back buffer and its render-target view for the Direct3D passes, made
  // once (see make_back_buffer_view); let go before a resize.
  ComPtr<ID3D11Texture2D> back_buffer;
  ComPtr<ID3D11RenderTargetView> back_view;
  // Direct2D drawing calls issued on the frame's context (benchmark).
  std::uint32_t draw_calls = 0;
  // The frame's axis clips pushed through push_clip, each intersected with the
  // one before: an operation wholly outside the top one (or the window) is not
  // sent to Direct2D; it is folded, dumped and recorded as always.
  std::vector<Rect> frame_clips;
  std::uint32_t culled = 0;  // operations left out so (tests, benchmark)
  // Rounded clips (layers) pushed and not yet popped in the frame.
  int layers = 0;
  ComPtr<IWICImagingFactory> imaging;
  HWND window = nullptr;
  ComPtr<IDCompositionDevice> composition;
  ComPtr<IDCompositionTarget> composition_target;
  ComPtr<IDCompositionVisual> composition_visual;
  ComPtr<ID2D1Bitmap1> target;

  float dpi = 96.0f;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool tearing = false;
  bool windowed = true;   // false: drawn through composition
  // The window asked for composition; stays set when the system had none and
  // the renderer fell back to a window swap chain (screenshots follow the ask).
  bool composition_window = false;
  bool software = false;  // built on WARP
  bool dump_on = false;
  bool record_on = false;
  // Present, EndDraw or ResizeBuffers reported the device removed or reset (a
  // driver update, a remote-desktop switch): the next frame makes it anew.
  bool lost = false;
  // Counts the renderers made anew: a holder of device resources (bitmaps)
  // made under another number makes them again.
  std::uint32_t device_generation = 0;

  // What the frame under way shows, folded into one number by the renderer's
  // drawing operations; `drawn` is that of the last frame that reached the window.
  std::uint64_t shown = 0;
  std::uint64_t drawn = 0;
  // A frame run only to learn whether what it shows changed: the operations
  // fold their arguments and make no drawing call, and a caller's own drawing
  // checks this too. Under Wine any call that reaches Direct3D (a draw, a new
  // buffer, a changed target) wakes its command thread, which then spins for
  // tens of milliseconds: such ticks cost the idle main window 5 % of a core.
  bool dry = false;
};

// ---- creation and size ----

// The graphics card first; on failure a WARN under "grafika" and WARP.
Result<Renderer> create_renderer(HWND window, std::uint32_t width, std::uint32_t height, float dpi,
                                 bool composition);
Result<Renderer> create_device(HWND window, std::uint32_t width, std::uint32_t height, float dpi,
                               bool composition, bool software);
bool tearing_supported(IDXGIFactory2* factory);
void create_target(Renderer& r);
// Adapts the swap chain only when the size or the DPI really changed.
void resize(Renderer& r, std::uint32_t width, std::uint32_t height, float dpi);
// Makes the back buffer's render-target view once and keeps it (back_view):
// buffer 0 of the window's swap chain is always the one drawn next.
HRESULT make_back_buffer_view(Renderer& r);

// Test seam: while set, the graphics-card path of create_device fails, and a
// renderer on the graphics card reports its device removed at the next Present.
void force_hardware_failure_for_tests(bool on);

// Whether the failure means the device is gone (removed, reset, target to make anew).
bool is_device_loss(HRESULT hr);
// A lost renderer made anew for the same window, size, DPI and composition ask,
// keeping its recording switches; false (still lost) when no renderer could be made.
bool recover(Renderer& r);

// ---- frame bracket ----

void begin_draw(Renderer& r);
HRESULT end_draw(Renderer& r);
// Present with sync interval 1; commits the composition device when there is one.
void present(Renderer& r);
// Present at once with tearing where the swap chain allows it, else as present:
// a picture need not wait for the display's next refresh.
void present_at_once(Renderer& r);
// A frame that reaches no window (see Renderer::dry); false when it cannot begin.
bool begin_dry_frame(Renderer& r);
// Ends it: true when it showed something other than the last frame drawn.
bool end_dry_frame(Renderer& r);
// Folds what an operation shows into the frame's `shown`.
void note_shown(Renderer& r, const void* data, std::size_t size);

// ---- the renderer's own drawing (inside a frame) ----

void set_brush(Renderer& r, std::uint32_t colour);  // recolours the one solid brush
D2D1_RECT_F to_d2d(const Rect& rect);
void fill_rect(Renderer& r, const Rect& rect, std::uint32_t colour);
void fill_rounded_rect(Renderer& r, const Rect& rect, float radius, std::uint32_t colour);
void stroke_rounded_rect(Renderer& r, const Rect& rect, float radius, std::uint32_t colour);
void fill_dot(Renderer& r, float cx, float cy, std::uint32_t colour);
// Everything drawn until pop_rounded_clip is clipped to the rounded rectangle.
void push_rounded_clip(Renderer& r, const Rect& rect, float radius);
void pop_rounded_clip(Renderer& r);
// An outline of any width, not snapped to pixels; and an ellipse. Neither is
// folded into `shown` (widgets draw them from state their texts already show).
void stroke_rounded_rect_width(Renderer& r, const Rect& rect, float radius, float width, std::uint32_t colour);
void fill_ellipse(Renderer& r, float cx, float cy, float rx, float ry, std::uint32_t colour);
// A straight line of `width`, not folded into `shown` either.
void draw_line(Renderer& r, float x0, float y0, float x1, float y1, float width, std::uint32_t colour);
// Axis-aligned clip until the matching pop_clip.
void push_clip(Renderer& r, const Rect& rect);
void pop_clip(Renderer& r);

struct GradientStop {
  float position;
  std::uint32_t colour;
};
// count is 2 or 3.
ComPtr<ID2D1GradientStopCollection> gradient_stops(Renderer& r, const GradientStop* stops, int count);
void fill_linear_gradient(Renderer& r, const Rect& rect, float radius, float fx, float fy,
                          const GradientStop* stops, int count);
void draw_shadow(Renderer& r, const Rect& rect, float radius, float blur, float offset, float opacity);

// ---- pictures and screenshots ----

// 32-bit BGRX rows without padding; null when the bitmap cannot be made or the
// buffer is shorter than width x height x 4.
ComPtr<ID2D1Bitmap> bitmap_from_bgrx(Renderer& r, std::uint32_t width, std::uint32_t height,
                                     const std::uint8_t* pixels, std::size_t size);
// Writes the current back buffer as a 32-bit BGRA PNG.
Status save_png(Renderer& r, const std::wstring& path);

}  // namespace vv::gfx
