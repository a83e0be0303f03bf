/*
 * Mixes packed colours and scales their alpha in double precision; both paths round and clamp
 * through the same helper.
 */
#include "kit/colour_math.h"

#include <algorithm>
#include <cmath>

namespace vv::kit {
namespace {

std::uint32_t to_byte(double v) {
  const double r = std::round(v);  // halves away from zero
  if (!(r >= 0.0)) return 0;       // also NaN
  return static_cast<std::uint32_t>(std::min(r, 255.0));
}

}  // namespace

std::uint32_t blend(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = (a >> shift) & 0xFF;
    const double cb = (b >> shift) & 0xFF;
    // A channel going from 10 to 20 at t = 0.25 gives 12.5, stored as 13; t outside 0..1
    // extrapolates until the clamp.
    out |= to_byte(ca + (cb - ca) * static_cast<double>(t)) << shift;
  }
  return out;
}

std::uint32_t mul_alpha(std::uint32_t colour, float f) {
  const double alpha = colour >> 24;
  return (colour & 0x00FFFFFFu) | (to_byte(alpha * static_cast<double>(f)) << 24);
}

}  // namespace vv::kit
