// Recording, keying, drawing and blitting of table rows (see row_cache.h).
#include "gfx/row_cache.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "gfx/draw_internal.h"

namespace vv::gfx {
namespace {

// Device pixels around the row's own: antialiased edges and texts placed on the
// nearest whole pixel may reach a little past the area.
constexpr int margin_px = 2;
// The largest row or block bitmap; a larger one is played on the frame.
constexpr int max_bitmap_w = 8192, max_bitmap_h = 2048;

template <class T>
void put(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void play_directly(Renderer& r) {
  RowRecording& row = r.row;
  row.on = false;
  for (std::size_t i = 0; i < row.count; ++i) play_op(r, r.context.Get(), r.brush.Get(), row.ops[i], row.ops[i].text);
  ++row.played;
}

// Whether every operation stays inside the area (after the clips that hold it)
// and the clips are balanced; the clip stack is the row's own scratch.
bool fits(const RowRecording& row, const Rect& allowed) {
  Rect clips[16];
  int depth = 0;
  clips[0] = row.outer;
  for (std::size_t i = 0; i < row.count; ++i) {
    const DrawOp& op = row.ops[i];
    if (op.kind == 'c') {
      if (depth + 1 >= 16) return false;
      clips[depth + 1] = intersect(clips[depth], op.rect);
      ++depth;
      continue;
    }
    if (op.kind == 'p') {
      if (depth == 0) return false;
      --depth;
      continue;
    }
    const Rect b = intersect(op_bounds(op), clips[depth]);
    if (b.w <= 0 || b.h <= 0) continue;
    constexpr float e = 0.01f;
    if (b.x < allowed.x - e || b.y < allowed.y - e || b.x + b.w > allowed.x + allowed.w + e ||
        b.y + b.h > allowed.y + allowed.h + e)
      return false;
  }
  return depth == 0;
}

// What a block's operations cover inside the clips that hold them; nothing
// when its clips are unbalanced.
std::optional<Rect> ink_area(const RowRecording& row) {
  Rect clips[16];
  int depth = 0;
  clips[0] = row.outer;
  bool any = false;
  Rect u;
  for (std::size_t i = 0; i < row.count; ++i) {
    const DrawOp& op = row.ops[i];
    if (op.kind == 'c') {
      if (depth + 1 >= 16) return std::nullopt;
      clips[depth + 1] = intersect(clips[depth], op.rect);
      ++depth;
      continue;
    }
    if (op.kind == 'p') {
      if (depth == 0) return std::nullopt;
      --depth;
      continue;
    }
    const Rect b = intersect(op_bounds(op), clips[depth]);
    if (b.w <= 0 || b.h <= 0) continue;
    if (!any) {
      u = b;
      any = true;
      continue;
    }
    const float right = std::max(u.x + u.w, b.x + b.w), bottom = std::max(u.y + u.h, b.y + b.h);
    u.x = std::min(u.x, b.x);
    u.y = std::min(u.y, b.y);
    u.w = right - u.x;
    u.h = bottom - u.y;
  }
  if (depth != 0) return std::nullopt;
  return u;
}

// The largest rectangle of bitmap pixels wholly covered by the row's opaque
// fills outside any clip, fills that touch merged: nothing drawn over an
// opaque pixel makes it less so. (ox, oy) is the bitmap's origin in DIPs.
D3D11_RECT opaque_cover(const RowRecording& row, float s, float ox, float oy, int w, int h) {
  D3D11_RECT best{};
  long best_area = 0;
  D3D11_RECT run{};
  int depth = 0;
  constexpr float e = 1e-3f;  // a coverage this short of whole still rounds to opaque
  for (std::size_t i = 0; i < row.count; ++i) {
    const DrawOp& op = row.ops[i];
    depth += op.kind == 'c' ? 1 : op.kind == 'p' ? -1 : 0;
    if (op.kind != 'f' || depth != 0 || (op.colour >> 24) != 0xFF) continue;
    D3D11_RECT c{static_cast<LONG>(std::ceil((op.rect.x - ox) * s - e)),
                 static_cast<LONG>(std::ceil((op.rect.y - oy) * s - e)),
                 static_cast<LONG>(std::floor((op.rect.x + op.rect.w - ox) * s + e)),
                 static_cast<LONG>(std::floor((op.rect.y + op.rect.h - oy) * s + e))};
    c.left = std::max(c.left, 0L);
    c.top = std::max(c.top, 0L);
    c.right = std::min(c.right, static_cast<LONG>(w));
    c.bottom = std::min(c.bottom, static_cast<LONG>(h));
    if (c.left >= c.right || c.top >= c.bottom) continue;
    // A fill right below the one before, as wide: one rectangle.
    if (run.left == c.left && run.right == c.right && c.top >= run.top && c.top <= run.bottom)
      run.bottom = std::max(run.bottom, c.bottom);
    else
      run = c;
    const long area = static_cast<long>(run.right - run.left) * (run.bottom - run.top);
    if (area > best_area) {
      best = run;
      best_area = area;
    }
  }
  return best;
}

void make_key(RowRecording& row, float dpi, int w, int h, float ox, float oy) {
  std::string& key = row.key;
  key.clear();
  put(key, dpi);
  put(key, w);
  put(key, h);
  for (std::size_t i = 0; i < row.count; ++i) {
    const DrawOp& op = row.ops[i];
    const float f[7] = {op.rect.x - ox, op.rect.y - oy, op.rect.w, op.rect.h, op.extra, op.extra2, op.style.size};
    key.push_back(op.kind);
    key.push_back(static_cast<char>(op.alignment));
    put(key, f);
    put(key, op.colour);
    put(key, op.style.weight);
    key.push_back(static_cast<char>(op.style.family));
    put(key, static_cast<std::uint32_t>(op.text.size()));
    key.append(op.text);
  }
}

ComPtr<ID2D1Bitmap1> draw_row_bitmap(Renderer& r, int w, int h, float dx, float dy) {
  if (!side_context(r, r.row_context, r.row_brush)) return nullptr;
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), r.dpi,
      r.dpi);
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(r.row_context->CreateBitmap(D2D1::SizeU(static_cast<UINT32>(w), static_cast<UINT32>(h)), nullptr, 0,
                                         &props, &bitmap)))
    return nullptr;
  ID2D1DeviceContext* ctx = r.row_context.Get();
  ctx->SetDpi(r.dpi, r.dpi);
  ctx->SetTarget(bitmap.Get());
  ctx->BeginDraw();
  ctx->Clear(D2D1::ColorF(0, 0, 0, 0));
  // The same device pixels as on the frame, less the bitmap's origin.
  ctx->SetTransform(D2D1::Matrix3x2F::Translation(dx, dy));
  for (std::size_t i = 0; i < r.row.count; ++i) play_op(r, ctx, r.row_brush.Get(), r.row.ops[i], r.row.ops[i].text);
  const HRESULT hr = ctx->EndDraw();
  ctx->SetTarget(nullptr);
  return SUCCEEDED(hr) ? bitmap : nullptr;
}

}  // namespace

Rect op_bounds(const DrawOp& op) {
  const Rect& a = op.rect;
  switch (op.kind) {
    case 'w':
      return Rect{a.x - op.extra2 / 2, a.y - op.extra2 / 2, a.w + op.extra2, a.h + op.extra2};
    case 'd':
      return Rect{a.x - 3, a.y - 3, 6, 6};
    case 'e':
      return Rect{a.x - a.w, a.y - a.h, 2 * a.w, 2 * a.h};
    case 'l': {
      const float pad = op.extra / 2;
      return Rect{std::min(a.x, a.x + a.w) - pad, std::min(a.y, a.y + a.h) - pad, std::fabs(a.w) + op.extra,
                  std::fabs(a.h) + op.extra};
    }
    case 'L':
      return Rect{a.x, a.y, a.w, a.w};
    default:
      return a;
  }
}

bool outside_frame_clip(const Renderer& r, const Rect& b) {
  const float s = r.dpi / 96.0f;
  const Rect v = r.frame_clips.empty() ? Rect{0, 0, static_cast<float>(r.width) / s, static_cast<float>(r.height) / s}
                                       : r.frame_clips.back();
  constexpr float edge = 2;  // antialiased edges reach a little past the bounds
  return b.x + b.w + edge <= v.x || b.y + b.h + edge <= v.y || b.x - edge >= v.x + v.w || b.y - edge >= v.y + v.h;
}

bool record_op(Renderer& r, const DrawOp& op, std::string_view text) {
  RowRecording& row = r.row;
  if (!row.on) return false;
  if (row.count == row.ops.size()) row.ops.emplace_back();
  DrawOp& kept = row.ops[row.count++];
  kept.kind = op.kind;
  kept.alignment = op.alignment;
  kept.rect = op.rect;
  kept.colour = op.colour;
  kept.extra = op.extra;
  kept.extra2 = op.extra2;
  kept.style = op.style;
  kept.text.assign(text);  // keeps the slot's capacity from frame to frame
  return true;
}

bool fits_one_bitmap(const Renderer& r, const Rect& area) {
  const float s = r.dpi / 96.0f;
  // Whole pixels on both sides, the margins and one pixel for a fractional start.
  return (area.w * s + 2 * margin_px + 2 <= max_bitmap_w) && (area.h * s + 2 * margin_px + 2 <= max_bitmap_h);
}

void begin_row(Renderer& r, const Rect& area, const Rect& outer) {
  if (r.row.depth++ > 0) return;  // inside another row or block: part of it
  if (!r.row.enabled || r.dry || !r.context) return;
  r.row.on = true;
  r.row.fit = false;
  r.row.area = area;
  r.row.outer = outer;
  r.row.count = 0;
}

void begin_block(Renderer& r, const Rect& outer) {
  begin_row(r, Rect{}, outer);
  if (r.row.on && r.row.depth == 1) r.row.fit = true;
}

void stop_row(Renderer& r) {
  if (r.row.on) play_directly(r);
}

void end_row(Renderer& r) {
  RowRecording& row = r.row;
  if (row.depth == 0) return;
  if (--row.depth > 0 || !row.on) return;
  if (row.count == 0) {
    row.on = false;
    return;
  }
  if (row.fit) {
    const std::optional<Rect> covered = ink_area(row);
    if (!covered) return play_directly(r);
    if (covered->w <= 0 || covered->h <= 0) {
      row.on = false;  // nothing of it shows
      return;
    }
    row.area = *covered;
  }
  D2D1_MATRIX_3X2_F m{};
  r.context->GetTransform(&m);
  if (m._11 != 1 || m._12 != 0 || m._21 != 0 || m._22 != 1) return play_directly(r);
  const float s = r.dpi / 96.0f;
  const Rect& a = row.area;
  const float left = std::floor((a.x + m.dx) * s), top = std::floor((a.y + m.dy) * s);
  const float right = std::ceil((a.x + a.w + m.dx) * s), bottom = std::ceil((a.y + a.h + m.dy) * s);
  const int w = static_cast<int>(right - left) + 2 * margin_px, h = static_cast<int>(bottom - top) + 2 * margin_px;
  if (!(right > left && bottom > top && w <= max_bitmap_w && h <= max_bitmap_h)) return play_directly(r);
  const Rect allowed{left / s - m.dx, top / s - m.dy, (right - left) / s, (bottom - top) / s};
  if (!fits(row, allowed)) return play_directly(r);
  row.on = false;
  if (outside_frame_clip(r, allowed)) {
    ++r.culled;
    return;
  }

  const float px0 = left - margin_px, py0 = top - margin_px;
  const float ox = px0 / s - m.dx, oy = py0 / s - m.dy;  // the bitmap's origin in the frame's DIPs
  make_key(row, r.dpi, w, h, ox, oy);
  RowBitmap fresh;
  RowBitmap* found = lru_find(r.row_bitmaps, row.key);
  if (found) {
    ++row.blits;
  } else {
    fresh.bitmap = draw_row_bitmap(r, w, h, -ox, -oy);
    if (!fresh.bitmap) return play_directly(r);
    fresh.opaque = opaque_cover(row, s, ox, oy, w, h);
    ++row.made;
  }
  RowBitmap& b = found ? *found : fresh;
  if (!blit_with_pass(r, b, px0, py0)) {
    ++r.draw_calls;
    r.context->DrawBitmap(b.bitmap.Get(), D2D1::RectF(ox, oy, ox + w / s, oy + h / s), 1.0f,
                          D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  }
  // Kept after the blit, with the view the pass may have made for it.
  // The key holds every text of the row in full, which may be far longer than the row shows.
  if (!found)
    lru_put(r.row_bitmaps, row.key, std::move(fresh),
            static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 + row.key.size());
}

}  // namespace vv::gfx
