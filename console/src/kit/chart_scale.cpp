#include "kit/chart_scale.h"

#include <algorithm>
#include <cmath>

namespace vv::kit {

std::span<const float> chart_samples(std::span<const float> samples) {
  return samples.size() > chart_window ? samples.last(chart_window) : samples;
}

float chart_scale_max(std::span<const float> shown, bool percent) {
  if (percent) return 100.0f;
  float peak = 0;
  for (const float v : shown)
    if (!std::isnan(v)) peak = std::max(peak, v);  // negatives count as 0
  const double m = std::max(static_cast<double>(peak) * 1.15, 10.0);
  const double p = std::pow(10.0, std::floor(std::log10(m)));
  if (m <= p) return static_cast<float>(p);
  if (m <= 2 * p) return static_cast<float>(2 * p);
  if (m <= 5 * p) return static_cast<float>(5 * p);
  return static_cast<float>(10 * p);
}

ChartTone chart_tone(std::span<const float> shown, bool percent) {
  if (!percent || shown.empty()) return ChartTone::Accent;
  const float last = shown.back();
  if (last >= 85) return ChartTone::Danger;
  if (last >= 60) return ChartTone::Warning;
  return ChartTone::Accent;
}

}  // namespace vv::kit
