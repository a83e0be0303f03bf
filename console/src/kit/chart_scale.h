#pragma once
// Scaling and colour choice of the live-metrics chart, free of drawing.
#include <cstddef>
#include <span>

namespace vv::kit {

inline constexpr std::size_t chart_window = 60;

// The samples the chart shows: the last 60.
std::span<const float> chart_samples(std::span<const float> samples);
// 100 for percentages; else the 1-2-5 step above 1.15 x the peak, at least 10.
float chart_scale_max(std::span<const float> shown, bool percent);
enum class ChartTone { Accent, Warning, Danger };
// A percentage chart turns warning from 60 and danger from 85 by its latest sample.
ChartTone chart_tone(std::span<const float> shown, bool percent);

}  // namespace vv::kit
