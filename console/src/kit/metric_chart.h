#pragma once
// One live-metrics card: title, current value, a five-line value axis and the
// last 60 samples as a smooth filled curve.
#include <span>
#include <string>
#include <string_view>

#include "kit/ui.h"

namespace vv::kit {

void draw_metric_chart(kit::Ui& ui, const gfx::Rect& rect, std::string_view title, std::string_view subtitle,
                       std::string value, std::span<const float> samples, bool percent, std::string_view unit);

}  // namespace vv::kit
