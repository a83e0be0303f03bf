// DirectWrite text through the renderer: family resolution, the format cache,
// layouts, drawing and measuring, and the recording of drawn texts.
#include "gfx/text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>

#include "base/utf.h"
#include "gfx/draw_internal.h"
#include "gfx/row_cache.h"

namespace vv::gfx {
namespace {

constexpr float big_box = 20000.0f;
constexpr std::size_t max_layout_units = 32768;

// Widths of one-line texts, measured once: each measurement costs Wine's
// DirectWrite a layout and a shaping pass, and a frame measures the same
// captions every time. Widths are in DIPs from the same fonts, so they do not
// change with the DPI, the theme, the device or the window: one cache for the
// process, shared by the window threads under its lock.
struct TextWidthKey {
  std::string text;
  TextFormatKey format;
  friend bool operator==(const TextWidthKey&, const TextWidthKey&) = default;
};

struct TextWidthKeyHash {
  std::size_t operator()(const TextWidthKey& k) const {
    return std::hash<std::string>{}(k.text) * 1000003u ^ TextFormatKeyHash{}(k.format);
  }
};

struct MeasuredWidths {
  std::mutex lock;
  LruCache<TextWidthKey, float, TextWidthKeyHash> cache{8192, std::size_t{4} << 20};
};

MeasuredWidths& measured_widths() {
  static MeasuredWidths widths;
  return widths;
}

ComPtr<IDWriteTextFormat> text_format(Renderer& r, const TextStyle& style, std::uint8_t alignment, bool wrap) {
  const TextFormatKey key = text_format_key(style, alignment, wrap);
  if (const auto it = r.text_formats.find(key); it != r.text_formats.end()) return it->second;
  const std::wstring family = family_name(r, style.family);
  ComPtr<IDWriteTextFormat> format;
  if (FAILED(r.dwrite->CreateTextFormat(family.c_str(), nullptr, static_cast<DWRITE_FONT_WEIGHT>(style.weight),
                                        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, style.size, L"sl-si",
                                        &format)))
    return nullptr;
  format->SetTextAlignment(alignment == align_center  ? DWRITE_TEXT_ALIGNMENT_CENTER
                           : alignment == align_right ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                      : DWRITE_TEXT_ALIGNMENT_LEADING);
  if (wrap) {
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
  } else {
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    ComPtr<IDWriteInlineObject> sign;
    r.dwrite->CreateEllipsisTrimmingSign(format.Get(), &sign);
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    format->SetTrimming(&trimming, sign.Get());
  }
  r.text_formats.emplace(key, format);
  return format;
}

void note_text(Renderer& r, char kind, std::string_view text, const Rect& rect, const TextStyle& style,
               std::uint32_t colour, float extra) {
  note_op(r, kind, rect, colour, extra);
  const std::uint32_t font[2] = {size_sixteenths(style.size), style.weight << 8 | style.family};
  note_shown(r, font, sizeof font);
  note_shown(r, text.data(), text.size());
}

void record_dump(Renderer& r, float x, float y, std::string_view text) {
  r.dump.push_back(std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y)) + " " + std::string(text));
}

// The text of a one-line box drawn into a transparent bitmap of the box's whole
// pixels, smoothed the system's default way for a see-through bitmap.
ComPtr<ID2D1Bitmap1> text_bitmap(Renderer& r, std::string_view text, const Rect& rect, const TextStyle& style,
                                 std::uint32_t colour, std::uint8_t alignment, std::uint32_t width_px,
                                 std::uint32_t height_px) {
  if (!side_context(r, r.text_context, r.text_brush)) return nullptr;
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, rect.w, rect.h, alignment, false);
  if (!layout) return nullptr;
  layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), r.dpi,
      r.dpi);
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(r.text_context->CreateBitmap(D2D1::SizeU(width_px, height_px), nullptr, 0, &props, &bitmap)))
    return nullptr;
  r.text_context->SetDpi(r.dpi, r.dpi);
  r.text_context->SetTarget(bitmap.Get());
  r.text_context->BeginDraw();
  r.text_context->Clear(D2D1::ColorF(0, 0, 0, 0));
  r.text_brush->SetColor(to_colour(colour));
  r.text_context->DrawTextLayout(D2D1::Point2F(0, 0), layout.Get(), r.text_brush.Get(), D2D1_DRAW_TEXT_OPTIONS_CLIP);
  const HRESULT hr = r.text_context->EndDraw();
  r.text_context->SetTarget(nullptr);
  return SUCCEEDED(hr) ? bitmap : nullptr;
}

// The cached path of draw_text; false when the box cannot take it (a rotated or
// scaled frame, an empty or huge box, no bitmap) and the text is drawn directly.
bool draw_text_from_bitmap(Renderer& r, ID2D1DeviceContext* ctx, std::string_view text, const Rect& rect,
                           const TextStyle& style, std::uint32_t colour, std::uint8_t alignment) {
  D2D1_MATRIX_3X2_F m{};
  ctx->GetTransform(&m);
  if (m._11 != 1 || m._12 != 0 || m._21 != 0 || m._22 != 1) return false;
  const float scale = r.dpi / 96.0f;
  const float w = std::ceil(rect.w * scale - 0.01f), h = std::ceil(rect.h * scale - 0.01f);
  if (!(w >= 1 && h >= 1 && w <= 8192 && h <= 2048)) return false;
  TextBitmapKey key{std::string(text), text_format_key(style, alignment, false), colour,
                    static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  ComPtr<ID2D1Bitmap1> bitmap;
  if (const ComPtr<ID2D1Bitmap1>* found = lru_find(r.text_bitmaps, key)) {
    bitmap = *found;
  } else {
    bitmap = text_bitmap(r, text, rect, style, colour, alignment, key.width_px, key.height_px);
    if (!bitmap) return false;
    // The key holds the whole text, which may be far longer than the box shows.
    const std::size_t cost = static_cast<std::size_t>(w * h) * 4 + key.text.size();
    lru_put(r.text_bitmaps, std::move(key), bitmap, cost);
  }
  // Whole device pixels, so the blit copies the bitmap one to one and stays
  // sharp: the pixel the frame would use, moved by a cached bitmap's whole-pixel
  // shift, so a text lands where it would have directly (rounded together, a
  // half pixel fell either way).
  const auto place = [scale](float at, float shift) {
    const float moved = shift * scale;
    const float whole = std::round(moved);
    const float px = std::fabs(moved - whole) < 1e-3f ? std::round(at * scale) + whole : std::round((at + shift) * scale);
    return px / scale - shift;
  };
  const float x = place(rect.x, m.dx), y = place(rect.y, m.dy);
  ctx->DrawBitmap(bitmap.Get(), D2D1::RectF(x, y, x + w / scale, y + h / scale), 1.0f,
                  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  return true;
}

}  // namespace

void play_text(Renderer& r, ID2D1DeviceContext* ctx, ID2D1SolidColorBrush* brush, const DrawOp& op,
               std::string_view text) {
  if (draw_text_from_bitmap(r, ctx, text, op.rect, op.style, op.colour, op.alignment)) return;
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, op.style, op.rect.w, op.rect.h, op.alignment, false);
  if (!layout) return;
  layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  brush->SetColor(to_colour(op.colour));
  ctx->DrawTextLayout(D2D1::Point2F(op.rect.x, op.rect.y), layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

void drop_text_bitmaps(Renderer& r) {
  lru_clear(r.text_bitmaps);
  lru_clear(r.row_bitmaps);
}

std::wstring family_name(Renderer& r, std::uint8_t family) {
  if (family >= font_families.size()) family = 0;
  if (const auto it = r.families.find(family); it != r.families.end()) return it->second;
  const FamilyCandidates& c = font_families[family];
  std::wstring chosen(c.names[c.count - 1]);
  ComPtr<IDWriteFontCollection> fonts;
  if (SUCCEEDED(r.dwrite->GetSystemFontCollection(&fonts, FALSE))) {
    for (std::uint8_t i = 0; i < c.count; ++i) {
      const std::wstring name(c.names[i]);
      UINT32 index = 0;
      BOOL exists = FALSE;
      if (SUCCEEDED(fonts->FindFamilyName(name.c_str(), &index, &exists)) && exists) {
        chosen = name;
        break;
      }
    }
  }
  r.families.emplace(family, chosen);
  return chosen;
}

ComPtr<IDWriteTextLayout> text_layout(Renderer& r, std::string_view text, const TextStyle& style, float max_width,
                                      float max_height, std::uint8_t alignment, bool wrap) {
  const ComPtr<IDWriteTextFormat> format = text_format(r, style, alignment, wrap);
  if (!format) return nullptr;
  std::wstring wide = widen(text);
  // Wine's DirectWrite overruns its 16-bit cluster map on a run much past 65,535
  // UTF-16 units (a name or an error text from the server can be that long); no
  // box shows that much, so the rest is cut and marked.
  if (wide.size() > max_layout_units) {
    wide.resize(utf16_head(wide, max_layout_units).size());
    wide.push_back(L'\u2026');
  }
  ComPtr<IDWriteTextLayout> layout;
  if (FAILED(r.dwrite->CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()), format.Get(),
                                        max_width > 0 ? max_width : 0, max_height > 0 ? max_height : 0, &layout)))
    return nullptr;
  return layout;
}

void draw_text(Renderer& r, std::string_view text, const Rect& rect, const TextStyle& style, std::uint32_t colour,
               std::uint8_t alignment) {
  if (text.empty()) return;
  if (r.dump_on) record_dump(r, rect.x, rect.y, text);
  if (r.record_on) r.texts.push_back(RecordedText{std::string(text), rect});
  note_text(r, 't', text, rect, style, colour, alignment);
  if (r.dry) return;
  draw_op(r, DrawOp{'t', alignment, rect, colour, 0, 0, style}, text);
}

ComPtr<IDWriteTextLayout> paragraph_layout(Renderer& r, std::string_view text, const TextStyle& style, float width,
                                           float line_height) {
  ParagraphKey key{std::string(text), text_format_key(style, align_left, true), static_cast<std::int32_t>(width * 100),
                   static_cast<std::int32_t>(line_height * 100)};
  if (const ComPtr<IDWriteTextLayout>* kept = lru_find(r.paragraphs, key)) return *kept;
  ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, width, big_box, align_left, true);
  if (!layout) return nullptr;  // a failure is not kept
  if (line_height > 0) layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, line_height, 0.8f * line_height);
  const std::size_t cost = key.text.size() + sizeof(ParagraphKey);
  lru_put(r.paragraphs, std::move(key), layout, cost);
  return layout;
}

float paragraph_height(Renderer& r, std::string_view text, const TextStyle& style, float width, float line_height) {
  if (text.empty()) return 0;
  const ComPtr<IDWriteTextLayout> layout = paragraph_layout(r, text, style, width, line_height);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;
  return metrics.height;
}

void play_paragraph(Renderer& r, ID2D1DeviceContext* ctx, ID2D1SolidColorBrush* brush, const DrawOp& op,
                    std::string_view text) {
  const ComPtr<IDWriteTextLayout> layout = paragraph_layout(r, text, op.style, op.rect.w, op.extra);
  if (!layout) return;
  brush->SetColor(to_colour(op.colour));
  // A row bitmap's context is translated by whole device pixels: drawn without
  // it, from an origin whose device pixel is the frame's less that shift, never
  // a hair short of it (the glyphs' pixels are found by rounding down).
  D2D1_MATRIX_3X2_F m{};
  ctx->GetTransform(&m);
  const bool moved = ctx != r.context.Get() && (m.dx != 0 || m.dy != 0);
  D2D1_POINT_2F at = D2D1::Point2F(op.rect.x, op.rect.y);
  if (moved) {
    const float s = r.dpi / 96.0f;
    const auto place = [s](float dip, float shift) {
      const float px = dip * s + std::round(shift * s);
      float out = px / s;
      while (out * s < px) out = std::nextafter(out, px);
      return out;
    };
    at = D2D1::Point2F(place(op.rect.x, m.dx), place(op.rect.y, m.dy));
    ctx->SetTransform(D2D1::Matrix3x2F::Identity());
  }
  ctx->DrawTextLayout(at, layout.Get(), brush);
  if (moved) ctx->SetTransform(m);
}

float draw_paragraph(Renderer& r, std::string_view text, float x, float y, float width, const TextStyle& style,
                     std::uint32_t colour, float line_height) {
  if (!text.empty() && r.dump_on) record_dump(r, x, y, text);
  note_text(r, 'p', text, Rect{x, y, width, 0}, style, colour, line_height);
  const ComPtr<IDWriteTextLayout> layout = paragraph_layout(r, text, style, width, line_height);
  if (!layout) return 0;
  DWRITE_TEXT_METRICS metrics{};
  if (FAILED(layout->GetMetrics(&metrics))) return 0;
  // As its layout is kept, a paragraph can be part of a cached row too.
  if (!r.dry) draw_op(r, DrawOp{'P', 0, Rect{x, y, width, metrics.height}, colour, line_height, 0, style}, text);
  return metrics.height;
}

float draw_bounded_paragraph(Renderer& r, std::string_view text, float x, float y, float width, float max_height,
                             const TextStyle& style, std::uint32_t colour) {
  if (text.empty()) return 0;
  push_clip(r, {x, y, width, max_height});
  const float h = draw_paragraph(r, text, x, y, width, style, colour, 0);
  pop_clip(r);
  return std::min(h, max_height);
}

float measure_text_width(Renderer& r, std::string_view text, const TextStyle& style) {
  TextWidthKey key{std::string(text), text_format_key(style, align_left, false)};
  MeasuredWidths& kept = measured_widths();
  {
    std::lock_guard hold(kept.lock);
    if (const float* found = lru_find(kept.cache, key)) return *found;
  }
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, big_box, big_box, align_left, false);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;  // a failure is not kept
  const float width = metrics.widthIncludingTrailingWhitespace;
  const std::size_t cost = key.text.size() + sizeof(TextWidthKey);
  std::lock_guard hold(kept.lock);
  lru_put(kept.cache, std::move(key), width, cost);
  return width;
}

float measure_wrapped_height(Renderer& r, std::string_view text, const TextStyle& style) {
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, 310.0f, big_box, align_left, true);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;
  return metrics.height;
}

}  // namespace vv::gfx
