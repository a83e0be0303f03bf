// The renderer's own drawing operations: solid shapes, clips, gradients,
// shadows and pictures.
#include "gfx/renderer.h"

#include <d2d1effects.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/draw_internal.h"
#include "gfx/image_checks.h"
#include "gfx/logo.h"
#include "gfx/renderer.h"
#include "gfx/row_cache.h"

namespace vv::gfx {

// Turns shape requests into DrawOps that are kept while a row is being recorded and otherwise
// played at once on the frame's context. Calls that fold their values into the frame's `shown` do
// so before they look at `dry`, so a dry run still folds them but draws nothing. play_op is where
// an operation's kind becomes Direct2D calls, on the frame's context and on side contexts alike.
// Rounded clips, gradients and shadows bypass it: they call stop_row, then use the frame's context
// directly. A push of either clip kind needs its matching pop.
D2D1_COLOR_F to_colour(std::uint32_t argb) {
  const Rgba c = rgba(argb);
  return D2D1::ColorF(c.r, c.g, c.b, c.a);
}

void note_op(Renderer& r, char kind, const Rect& rect, std::uint32_t colour, float extra) {
  struct {
    float x, y, w, h, extra;
    std::uint32_t colour;
    char kind;
  } op{rect.x, rect.y, rect.w, rect.h, extra, colour, kind};
  // Three calls instead of one over the whole struct: the five floats are 20 adjacent bytes, then
  // come colour and kind, so the padding after `kind`, whose bytes have no defined value, stays
  // out.
  note_shown(r, &op.x, 5 * sizeof(float));
  note_shown(r, &op.colour, sizeof op.colour);
  note_shown(r, &op.kind, 1);
}

D2D1_RECT_F to_d2d(const Rect& rect) { return D2D1::RectF(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h); }

void set_brush(Renderer& r, std::uint32_t colour) { r.brush->SetColor(to_colour(colour)); }

bool side_context(Renderer& r, ComPtr<ID2D1DeviceContext>& context, ComPtr<ID2D1SolidColorBrush>& brush) {
  if (context) return true;
  if (!r.d2d_device || FAILED(r.d2d_device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context)))
    return false;
  if (FAILED(context->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush))) {
    // Left set, the context would make the next call return true with no brush; once reset, the
    // next call tries both again.
    context.Reset();
    return false;
  }
  return true;
}

void play_op(Renderer& r, ID2D1DeviceContext* ctx, ID2D1SolidColorBrush* brush, const DrawOp& op,
             std::string_view text) {
  // Clip tracking, culling and counting concern the frame's context only; on a side context the
  // operation is drawn whatever frame_clips holds.
  if (ctx == r.context.Get()) {
    if (op.kind == 'c') {
      const float s = r.dpi / 96.0f;
      // The lowest clip is the whole window in DIPs: 1920 pixels at 144 DPI give s = 1.5 and a
      // width of 1280. Each entry is cut to the one below it, so back() alone is the visible area.
      const Rect top = r.frame_clips.empty()
                           ? Rect{0, 0, static_cast<float>(r.width) / s, static_cast<float>(r.height) / s}
                           : r.frame_clips.back();
      r.frame_clips.push_back(intersect(top, op.rect));
    } else if (op.kind == 'p') {
      // Pushes and pops take their own branches and so are not culled, even under an empty clip:
      // skipping one of a pair would unbalance Direct2D's clip stack.
      if (!r.frame_clips.empty()) r.frame_clips.pop_back();
    } else if (outside_frame_clip(r, op_bounds(op))) {
      ++r.culled;
      return;
    }
    ++r.draw_calls;
  }
  const Rect& a = op.rect;
  // Clips use no brush, and the two text players receive the brush together with the operation, so
  // its colour is not set for them here.
  if (op.kind != 't' && op.kind != 'P' && op.kind != 'c' && op.kind != 'p') brush->SetColor(to_colour(op.colour));
  switch (op.kind) {
    case 'f':
      ctx->FillRectangle(to_d2d(a), brush);
      break;
    case 'r':
      ctx->FillRoundedRectangle(D2D1::RoundedRect(to_d2d(a), op.extra, op.extra), brush);
      break;
    case 's': {
      // The path lies half a DIP inside the edge, so the 1-DIP stroke stays within the rectangle:
      // {10, 10, 100, 20} with radius 4 runs along {10.5, 10.5, 99, 19} with radius 3.5.
      const Outline o = outline_of(a, op.extra);
      ctx->DrawRoundedRectangle(D2D1::RoundedRect(to_d2d(o.rect), o.radius, o.radius), brush, 1.0f);
      break;
    }
    case 'w':
      // The stroke is centred on the rectangle's own edge, unlike 's': a width of 4 reaches 2 DIPs
      // outside it.
      ctx->DrawRoundedRectangle(D2D1::RoundedRect(to_d2d(a), op.extra, op.extra), brush, op.extra2);
      break;
    case 'd':
      // Here and in 'e', x and y are the centre, not a corner; in 'e', w and h hold the radii.
      ctx->FillEllipse(D2D1::Ellipse(D2D1::Point2F(a.x, a.y), 3.0f, 3.0f), brush);
      break;
    case 'e':
      ctx->FillEllipse(D2D1::Ellipse(D2D1::Point2F(a.x, a.y), a.w, a.h), brush);
      break;
    case 't':
      play_text(r, ctx, brush, op, text);
      break;
    case 'P':
      play_paragraph(r, ctx, brush, op, text);
      break;
    case 'l':
      // w and h are the signed distance to the end point, so they may be negative for a line that
      // runs left or up.
      ctx->DrawLine(D2D1::Point2F(a.x, a.y), D2D1::Point2F(a.x + a.w, a.y + a.h), brush, op.extra);
      break;
    case 'L':
      draw_logo(ctx, brush, a.x, a.y, a.w);
      break;
    case 'c': {
      // Wine leaves a translation unscaled by the DPI when it places a clip:
      // a row bitmap's context (translated) pushes its clip moved by hand.
      D2D1_MATRIX_3X2_F m{};
      ctx->GetTransform(&m);
      // Only a pure translation is moved by hand; a scale or rotation, or no transform at all,
      // takes the ordinary push. The transform is put back afterwards so that later operations are
      // still translated.
      if (m._11 == 1 && m._12 == 0 && m._21 == 0 && m._22 == 1 && (m.dx != 0 || m.dy != 0)) {
        ctx->SetTransform(D2D1::Matrix3x2F::Identity());
        ctx->PushAxisAlignedClip(to_d2d(Rect{a.x + m.dx, a.y + m.dy, a.w, a.h}), D2D1_ANTIALIAS_MODE_ALIASED);
        ctx->SetTransform(m);
      } else {
        ctx->PushAxisAlignedClip(to_d2d(a), D2D1_ANTIALIAS_MODE_ALIASED);
      }
      break;
    }
    case 'p':
      ctx->PopAxisAlignedClip();
      break;
    default:
      break;
  }
}

void draw_op(Renderer& r, const DrawOp& op, std::string_view text) {
  // A recorded operation goes no further for now: frame_clips, culling and draw_calls are touched
  // only when an operation is played on the frame's context.
  if (record_op(r, op, text)) return;
  play_op(r, r.context.Get(), r.brush.Get(), op, text);
}

void fill_rect(Renderer& r, const Rect& rect, std::uint32_t colour) {
  note_op(r, 'f', rect, colour, 0);
  if (r.dry) return;
  draw_op(r, DrawOp{'f', 0, rect, colour}, {});
}

void fill_rounded_rect(Renderer& r, const Rect& rect, float radius, std::uint32_t colour) {
  note_op(r, 'r', rect, colour, radius);
  if (r.dry) return;
  draw_op(r, DrawOp{'r', 0, rect, colour, radius}, {});
}

void stroke_rounded_rect(Renderer& r, const Rect& rect, float radius, std::uint32_t colour) {
  note_op(r, 's', rect, colour, radius);
  if (r.dry) return;
  draw_op(r, DrawOp{'s', 0, rect, colour, radius}, {});
}

void fill_dot(Renderer& r, float cx, float cy, std::uint32_t colour) {
  note_op(r, 'd', Rect{cx, cy, 0, 0}, colour, 0);
  if (r.dry) return;
  draw_op(r, DrawOp{'d', 0, Rect{cx, cy, 0, 0}, colour}, {});
}

void stroke_rounded_rect_width(Renderer& r, const Rect& rect, float radius, float width, std::uint32_t colour) {
  if (!r.context || r.dry) return;
  draw_op(r, DrawOp{'w', 0, rect, colour, radius, width}, {});
}

void fill_ellipse(Renderer& r, float cx, float cy, float rx, float ry, std::uint32_t colour) {
  if (!r.context || r.dry) return;
  draw_op(r, DrawOp{'e', 0, Rect{cx, cy, rx, ry}, colour}, {});
}

void draw_line(Renderer& r, float x0, float y0, float x1, float y1, float width, std::uint32_t colour) {
  if (!r.context || r.dry) return;
  draw_op(r, DrawOp{'l', 0, Rect{x0, y0, x1 - x0, y1 - y0}, colour, width}, {});
}

// The clip pair goes through draw_op like the mark itself, so a row under recording keeps all
// three in order.
void draw_logo(Renderer& r, float x, float y, float size) {
  note_op(r, 'L', Rect{x, y, size, size}, 0, 0);
  if (!r.context || r.dry) return;
  // Held to its square: Wine draws the letter's round joins as miter spikes
  // that reach past it, and a cached bitmap would cut them off elsewhere.
  push_clip(r, Rect{x, y, size, size});
  draw_op(r, DrawOp{'L', 0, Rect{x, y, size, size}}, {});
  pop_clip(r);
}

void push_clip(Renderer& r, const Rect& rect) {
  if (!r.context || r.dry) return;
  draw_op(r, DrawOp{'c', 0, rect}, {});
}

void pop_clip(Renderer& r) {
  if (!r.context || r.dry) return;
  draw_op(r, DrawOp{'p'}, {});
}

void push_rounded_clip(Renderer& r, const Rect& rect, float radius) {
  if (r.dry) return;
  stop_row(r);
  // Counted before the geometry is made, because both outcomes push a layer. While the count is
  // not zero, blit_with_pass declines and leaves the blit to Direct2D, which respects the layer.
  // frame_clips does not know the layer; culling stays correct, since a layer can only hide more.
  ++r.layers;
  ComPtr<ID2D1RoundedRectangleGeometry> geometry;
  if (FAILED(r.d2d_factory->CreateRoundedRectangleGeometry(D2D1::RoundedRect(to_d2d(rect), radius, radius),
                                                           &geometry))) {
    // The caller pops what it pushed: push an unclipped layer so the pair stays balanced.
    r.context->PushLayer(D2D1::LayerParameters1(to_d2d(rect)), nullptr);
    return;
  }
  r.context->PushLayer(D2D1::LayerParameters1(to_d2d(rect), geometry.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                              D2D1::IdentityMatrix(), 1.0f, nullptr, D2D1_LAYER_OPTIONS1_NONE),
                       nullptr);
}

void pop_rounded_clip(Renderer& r) {
  if (r.dry) return;
  if (r.layers > 0) --r.layers;
  r.context->PopLayer();
}

ComPtr<ID2D1GradientStopCollection> make_stops(ID2D1DeviceContext* context, const GradientStop* stops, int count) {
  D2D1_GRADIENT_STOP d2d[3];
  // The array holds three stops, so a count of 5 uses the first three. At least two are read, so
  // `stops` must have two entries even when the count is lower.
  count = count < 2 ? 2 : count > 3 ? 3 : count;
  for (int i = 0; i < count; ++i) d2d[i] = D2D1::GradientStop(stops[i].position, to_colour(stops[i].colour));
  ComPtr<ID2D1GradientStopCollection> collection;
  if (FAILED(context->CreateGradientStopCollection(d2d, static_cast<UINT32>(count), D2D1_GAMMA_2_2,
                                                   D2D1_EXTEND_MODE_CLAMP, &collection)))
    return nullptr;
  return collection;
}

ComPtr<ID2D1GradientStopCollection> gradient_stops(Renderer& r, const GradientStop* stops, int count) {
  return make_stops(r.context.Get(), stops, count);
}

void fill_gradient_on(ID2D1DeviceContext* context, const Rect& rect, float radius, float fx, float fy,
                      const GradientStop* stops, int count) {
  const ComPtr<ID2D1GradientStopCollection> collection = make_stops(context, stops, count);
  if (!collection) return;
  ComPtr<ID2D1LinearGradientBrush> brush;
  // fx and fy place the end point as fractions of the rectangle: for {10, 20, 200, 50}, (1, 0)
  // runs from (10, 20) to (210, 20), left to right, and (0, 1) runs down to (10, 70).
  const auto props = D2D1::LinearGradientBrushProperties(
      D2D1::Point2F(rect.x, rect.y), D2D1::Point2F(rect.x + fx * rect.w, rect.y + fy * rect.h));
  if (FAILED(context->CreateLinearGradientBrush(props, collection.Get(), &brush))) return;
  context->FillRoundedRectangle(D2D1::RoundedRect(to_d2d(rect), radius, radius), brush.Get());
}

void fill_linear_gradient(Renderer& r, const Rect& rect, float radius, float fx, float fy, const GradientStop* stops,
                          int count) {
  // One fold per stop. The factor 2 tells directions apart: with position and radius 0, (1, 0)
  // gives 1 and (0, 1) gives 2.
  for (int i = 0; i < count; ++i) note_op(r, 'g', rect, stops[i].colour, stops[i].position + fx + 2 * fy + radius);
  if (r.dry) return;
  stop_row(r);
  fill_gradient_on(r.context.Get(), rect, radius, fx, fy, stops, count);
}

void draw_shadow(Renderer& r, const Rect& rect, float radius, float blur, float offset, float opacity) {
  // The different weights keep an equal change in blur, offset or opacity from adding the same
  // amount to the sum.
  note_op(r, 'h', rect, 0, radius + 3 * blur + 7 * offset + 11 * opacity);
  if (r.dry) return;
  stop_row(r);
  // Size in pixels, rounded down with 2 to spare for the cut fraction and the edge: 100.5 DIPs at
  // 144 DPI are 150.75 pixels, so 152. A negative width counts as 0 before the unsigned cast.
  const UINT32 pw = static_cast<UINT32>(std::max(0.0f, std::trunc(rect.w * r.dpi / 96.0f))) + 2;
  const UINT32 ph = static_cast<UINT32>(std::max(0.0f, std::trunc(rect.h * r.dpi / 96.0f))) + 2;
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
      r.dpi, r.dpi);
  ComPtr<ID2D1Bitmap1> shape;
  if (FAILED(r.context->CreateBitmap(D2D1::SizeU(pw, ph), nullptr, 0, &props, &shape))) return;

  r.context->Flush();
  r.context->SetTarget(shape.Get());
  r.context->Clear(D2D1::ColorF(0, 0, 0, 0));
  // An opaque black silhouette; the shadow effect works from its alpha, and the final strength
  // comes from `opacity` below.
  set_brush(r, 0xFF000000);
  r.context->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(0, 0, rect.w, rect.h), radius, radius),
                                  r.brush.Get());
  r.context->Flush();
  // The frame's target is back before the effect is made, so a failure from here on costs the
  // shadow but not the drawing that follows.
  r.context->SetTarget(r.target.Get());

  ComPtr<ID2D1Effect> shadow;
  if (FAILED(r.context->CreateEffect(CLSID_D2D1Shadow, &shadow))) return;
  shadow->SetInput(0, shape.Get());
  // Direct2D's blur reaches about three standard deviations, so a blur of 12 DIPs becomes a
  // deviation of 4.
  const float deviation = blur / 3.0f;
  const D2D1_VECTOR_4F colour = D2D1::Vector4F(0, 0, 0, opacity);
  shadow->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, D2D1_PROPERTY_TYPE_FLOAT,
                   reinterpret_cast<const BYTE*>(&deviation), sizeof deviation);
  shadow->SetValue(D2D1_SHADOW_PROP_COLOR, D2D1_PROPERTY_TYPE_VECTOR4, reinterpret_cast<const BYTE*>(&colour),
                   sizeof colour);
  ComPtr<ID2D1Image> out;
  shadow->GetOutput(&out);
  // The silhouette starts at (0, 0), so this point puts it under the rectangle, moved down by
  // `offset`; the blur spreads beyond on all sides. Only the shadow is drawn, so the shape itself
  // has to be drawn after it.
  const D2D1_POINT_2F at = D2D1::Point2F(rect.x, rect.y + offset);
  r.context->DrawImage(out.Get(), &at, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
}

ComPtr<ID2D1Bitmap> bitmap_from_bgrx(Renderer& r, std::uint32_t width, std::uint32_t height,
                                     const std::uint8_t* pixels, std::size_t size) {
  // The width limit keeps the row length `width * 4` within 32 bits: 0x3FFFFFFF gives 0xFFFFFFFC,
  // while one more would wrap to 0. Bad input and a failed creation both give null.
  if (!pixels || width == 0 || height == 0 || width > 0x3FFFFFFF || !pixel_buffer_ok(size, width, height))
    return nullptr;
  // The fourth byte is ignored, so the pixels go in as they are, without a copy.
  ComPtr<ID2D1Bitmap> bitmap;
  const D2D1_BITMAP_PROPERTIES props =
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96, 96);
  if (FAILED(r.context->CreateBitmap(D2D1::SizeU(width, height), pixels, width * 4, &props, &bitmap)))
    return nullptr;
  return bitmap;
}

}  // namespace vv::gfx
