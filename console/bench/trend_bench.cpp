// The disk and load trend's computation on 14 days of one-minute metrics
// (20,160 samples in each of the disk, processor, memory and temperature
// series): CPU per reading, beside the anchor of reading the same reply's
// JSON text in the same run.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "device_tools/load_trend_model.h"

namespace {

namespace dt = vv::device_tools;

constexpr int samples = 14 * 24 * 60;
// The thread clock ticks in 15.6 ms steps: many rounds each.
constexpr int parse_rounds = 10;
constexpr int rounds = 300;

std::string metrics_text(std::int64_t now) {
  nlohmann::json metrics = nlohmann::json::array();
  for (int i = 0; i < samples; ++i) {
    const std::int64_t t = now - static_cast<std::int64_t>(samples - i) * 60;
    metrics.push_back({{"timestamp", dt::iso_utc_text(t)},
                       {"disk", 61.0 + i * 0.0004 + (i % 7) * 0.01},
                       {"cpu", (i * 37) % 100},
                       {"ram", 40 + (i * 13) % 45},
                       {"tempC", 35 + (i % 30)}});
  }
  return metrics.dump();
}

}  // namespace

int main() {
  const std::int64_t now = 1772701620;
  const std::string text = metrics_text(now);
  const nlohmann::json extra = {{"history", nlohmann::json::array()}, {"now", nullptr}};

  // Anchor: reading the reply's text into JSON, as every request does.
  nlohmann::json metrics;
  double start = vv::bench::thread_cpu_ms();
  for (int r = 0; r < parse_rounds; ++r) metrics = nlohmann::json::parse(text);
  const double parse_ms = (vv::bench::thread_cpu_ms() - start) / parse_rounds;

  std::size_t lines = 0;
  start = vv::bench::thread_cpu_ms();
  for (int r = 0; r < rounds; ++r) lines += dt::build_trend_lines(metrics, extra, dt::TrendClock{now, 3600}).size();
  const double trend_ms = (vv::bench::thread_cpu_ms() - start) / rounds;

  std::printf("trend: %d samples per series, 4 series, %zu lines per reading\n", samples, lines / rounds);
  std::printf("trend: computation %.2f ms CPU per reading (limit 10 ms)\n", trend_ms);
  std::printf("anchor: JSON reading of the same reply (%zu bytes) %.2f ms CPU\n", text.size(), parse_ms);
  return trend_ms < 10.0 ? 0 : 1;
}
