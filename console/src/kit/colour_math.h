#pragma once
// Colour arithmetic shared by every widget: colours are 0xAARRGGBB.
#include <cstdint>

namespace vv::kit {

// Each channel: round(a + (b - a) * t), halves away from zero, clamped to 0..255.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, float t);
// Alpha byte replaced by round(alpha * f), clamped; red, green and blue kept.
std::uint32_t mul_alpha(std::uint32_t colour, float f);
// The same red, green and blue with the given alpha byte.
constexpr std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
}
constexpr std::uint32_t alpha_of(std::uint32_t colour) { return colour >> 24; }

// Smoothstep easing of an animation value in [0, 1].
constexpr float ease(float v) { return v * v * (3.0f - 2.0f * v); }

}  // namespace vv::kit
