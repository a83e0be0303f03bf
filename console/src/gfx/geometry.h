#pragma once
// Plain drawing geometry shared by the renderer, the toolkit and its tests;
// free of system headers.
#include <algorithm>
#include <cstdint>

namespace vv::gfx {

// A rectangle in DIPs: left, top, width, height.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour 0xAARRGGBB as four floats, each byte / 255.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba rgba(std::uint32_t argb) {
  return Rgba{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
              ((argb >> 24) & 0xFF) / 255.0f};
}

// Edges included.
constexpr bool contains(const Rect& r, float px, float py) {
  return px >= r.x && px <= r.x + r.w && py >= r.y && py <= r.y + r.h;
}

// The common part of two rectangles; zero wide or high when they do not meet.
constexpr Rect intersect(const Rect& a, const Rect& b) {
  const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const float right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  return Rect{x, y, std::max(right - x, 0.0f), std::max(bottom - y, 0.0f)};
}

// The path of a 1-DIP outline on half-DIP positions, so a one-pixel line at
// 96 DPI stays sharp: returns the rectangle the stroke runs along and its radius.
struct Outline {
  Rect rect;
  float radius = 0;
};
constexpr Outline outline_of(const Rect& r, float radius) {
  return Outline{Rect{r.x + 0.5f, r.y + 0.5f, std::max(r.w - 1.0f, 0.0f), std::max(r.h - 1.0f, 0.0f)},
                 std::max(radius - 0.5f, 0.0f)};
}

}  // namespace vv::gfx
