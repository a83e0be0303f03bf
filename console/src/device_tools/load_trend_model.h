#pragma once
// The disk and load trend's logic, free of drawing: metric series from the
// server's samples, the least-squares forecast of the system disk, averages
// and the 95th percentile, temperatures, disk health and wear, volumes and the
// wear trend over stored snapshots, as status lines. Pure: the caller passes
// the current time and the local offset.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "checks/script_findings.h"

namespace vv::device_tools {

// One status line of the tool: a measurement or an estimate with its level.
using StatusLine = checks::ScriptFinding;

struct MetricSample {
  std::int64_t time = 0;
  double value = 0;
};

std::optional<MetricSample> metric_sample(const nlohmann::json& element, std::string_view key);
std::vector<MetricSample> collect_metric_samples(const nlohmann::json& metrics, std::string_view key);

// The least-squares line over x = days since the first sample.
struct DiskFit {
  double slope = 0;      // percentage points a day
  double intercept = 0;
  double fit = 0;        // the line at the last sample
};
inline constexpr std::size_t min_forecast_samples = 12;
// Nothing with fewer than 12 samples or a degenerate time axis.
std::optional<DiskFit> fit_disk_use(const std::vector<MetricSample>& samples);

// Index round((n - 1) × 0.95) of the ascending values, halves away from zero.
std::size_t p95_index(std::size_t n);

struct TrendClock {
  std::int64_t now = 0;             // Unix seconds
  std::int64_t offset_seconds = 0;  // local minus UTC
};

// The lines of one reading: the metrics reply and {"history": [...], "now": snapshot or null}.
std::vector<StatusLine> build_trend_lines(const nlohmann::json& metrics, const nlohmann::json& extra,
                                          const TrendClock& clock);

// "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z" of a Unix time.
std::string iso_utc_text(std::int64_t unix_seconds);
inline constexpr std::int64_t trend_period = 1209600;  // 14 days

}  // namespace vv::device_tools
