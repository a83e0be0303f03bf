/*
 * Reduces a float size to whole sixteenths and joins it with the other fields, so that nearly
 * equal requests share one key.
 */
#include "gfx/text_style.h"

#include <cmath>
#include <limits>

namespace vv::gfx {

std::uint32_t size_sixteenths(float size) {
  const double v = static_cast<double>(size) * 16.0;
  if (!(v > 0)) return 0;  // negative and NaN
  // Casting a double beyond the range is undefined, so the cap comes first; 13.3 gives 212.8, then
  // 212.
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

TextFormatKey text_format_key(const TextStyle& style, std::uint8_t alignment, bool wrap) {
  return TextFormatKey{size_sixteenths(style.size), style.weight, style.family, alignment, wrap};
}

}  // namespace vv::gfx
