#pragma once
// One frame drawn through the renderer's caches or call by call without them,
// read back as pixels, for tests that hold a cached frame against a direct one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/files.h"
#include "gfx/image.h"
#include "gfx/renderer.h"
#include "gfx/row_cache.h"
#include "kit/ui.h"

namespace vv::kit::testing {

struct FrameShot {
  gfx::Image image;
  std::uint32_t calls = 0, made = 0;  // drawing calls, cached bitmaps made
};

// `draw` runs inside one frame, ended without presenting so the shot is of
// this frame; `direct` turns the caches off for it. `dir` takes the picture.
template <class Draw>
FrameShot shoot_frame(Ui& ui, const std::wstring& dir, bool direct, Draw&& draw) {
  gfx::Renderer& r = ui.renderer;
  FrameShot out;
  const std::uint32_t calls = r.draw_calls, made = r.row.made;
  r.row.enabled = !direct;
  begin_frame(ui);
  gfx::begin_draw(r);
  draw();
  end_frame(ui);
  (void)gfx::end_draw(r);
  r.row.enabled = true;
  out.calls = r.draw_calls - calls;
  out.made = r.row.made - made;
  const std::wstring path = files::join(dir, L"frame.png");
  EXPECT_TRUE(gfx::save_png(r, path));
  const auto bytes = files::read_all(path);
  EXPECT_TRUE(bytes);
  auto image = gfx::decode_image(bytes ? bytes.value() : std::string(), 0xFFFFFFFF);
  EXPECT_TRUE(image);
  if (image) out.image = std::move(image).value();
  return out;
}

// How far two shots of one size are apart: the largest channel difference,
// and the pixels with a channel more than 2 apart, the first of them.
struct PixelGap {
  int worst = 0;
  std::size_t off = 0, first = 0;
};
inline PixelGap pixel_gap(const gfx::Image& a, const gfx::Image& b) {
  PixelGap g;
  for (std::size_t p = 0; p + 3 < a.pixels.size() && p + 3 < b.pixels.size(); p += 4) {
    int d = 0;
    for (std::size_t c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a.pixels[p + c]) - int(b.pixels[p + c])));
    g.worst = std::max(g.worst, d);
    if (d > 2 && g.off++ == 0) g.first = p / 4;
  }
  return g;
}

// A shot's pixel as 0xRRGGBB.
inline std::uint32_t rgb_at(const gfx::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
  return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// How many pixels of the box [x0, x1) x [y0, y1) are not `rgb`: what was drawn there.
inline int ink_in(const gfx::Image& image, std::uint32_t rgb, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                  std::uint32_t y1) {
  int n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) n += rgb_at(image, x, y) != rgb;
  return n;
}

}  // namespace vv::kit::testing
