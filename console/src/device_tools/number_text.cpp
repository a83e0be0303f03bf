#include "device_tools/number_text.h"

#include <cmath>
#include <cstdio>

namespace vv::device_tools {

std::string fixed(double value, int decimals, bool with_sign) {
  // NaN and infinities come only from broken server numbers; they show as a dash.
  if (!std::isfinite(value)) return "–";
  char buffer[64];
  // Wider values than 1e40 have no meaning here; the buffer stays bounded.
  if (std::fabs(value) > 1e40) value = value < 0 ? -1e40 : 1e40;
  // Halves go away from zero on every C library alike; printf alone would round them to even.
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(value * scale) / scale;
  std::snprintf(buffer, sizeof buffer, with_sign ? "%+.*f" : "%.*f", decimals, rounded);
  std::string text = buffer;
  // "-0" of a small negative value reads as 0.
  if (!with_sign && (text == "-0" || text.find_first_not_of("-0.") == std::string::npos)) {
    if (text[0] == '-') text.erase(0, 1);
  }
  return text;
}

}  // namespace vv::device_tools
