// DirectWrite text through the renderer: family resolution, the format cache,
// layouts, drawing and measuring, and the recording of drawn texts.
#include "gfx/text.h"

#include <cmath>
#include <string>

#include "base/utf.h"
#include "gfx/draw_internal.h"

namespace vv::gfx {
namespace {

constexpr float big_box = 20000.0f;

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

void record_dump(Renderer& r, float x, float y, std::string_view text) {
  r.dump.push_back(std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y)) + " " + std::string(text));
}

}  // namespace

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
  const std::wstring wide = widen(text);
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
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, rect.w, rect.h, alignment, false);
  if (!layout) return;
  layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  set_brush(r, colour);
  r.context->DrawTextLayout(D2D1::Point2F(rect.x, rect.y), layout.Get(), r.brush.Get(),
                            D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

float draw_paragraph(Renderer& r, std::string_view text, float x, float y, float width, const TextStyle& style,
                     std::uint32_t colour, float line_height) {
  if (!text.empty() && r.dump_on) record_dump(r, x, y, text);
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, width, big_box, align_left, true);
  if (!layout) return 0;
  if (line_height > 0) layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, line_height, 0.8f * line_height);
  set_brush(r, colour);
  r.context->DrawTextLayout(D2D1::Point2F(x, y), layout.Get(), r.brush.Get());
  DWRITE_TEXT_METRICS metrics{};
  if (FAILED(layout->GetMetrics(&metrics))) return 0;
  return metrics.height;
}

float measure_text_width(Renderer& r, std::string_view text, const TextStyle& style) {
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, big_box, big_box, align_left, false);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;
  return metrics.widthIncludingTrailingWhitespace;
}

float measure_wrapped_height(Renderer& r, std::string_view text, const TextStyle& style) {
  const ComPtr<IDWriteTextLayout> layout = text_layout(r, text, style, 310.0f, big_box, align_left, true);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;
  return metrics.height;
}

}  // namespace vv::gfx
