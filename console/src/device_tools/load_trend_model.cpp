// Sections: samples; forecast and percentile; the lines A (system disk),
// B (processor, memory), C (temperature), D (disks now), E (volumes),
// F (wear trends), G (no answer from the device).
#include "device_tools/load_trend_model.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/json_fields.h"
#include "device_tools/number_text.h"
#include "device_tools/time_helpers.h"
#include "present/time_text.h"

namespace vv::device_tools {
namespace {

using Level = checks::FindingLevel;
constexpr double gib = 1073741824.0;

// The date part of a local time text: its first three space-separated pieces.
std::string date_only(std::string_view text) {
  // Pieces are rejoined with single spaces: "5. 3. 2025 14:20" gives "5. 3. 2025". A text with
  // fewer pieces is returned whole, because a missing space makes the end fall back to the text's
  // size.
  std::string out;
  std::size_t pos = 0;
  for (int piece = 0; piece < 3 && pos < text.size(); ++piece) {
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    if (!out.empty()) out += ' ';
    out += text.substr(pos, end - pos);
    pos = end + 1;
  }
  return out;
}

// The date days from now; days beyond any calendar are clamped so the
// arithmetic stays in range.
std::string date_in_days(const TrendClock& clock, double days) {
  constexpr double limit = 1e7;  // some 27,000 years
  // Infinity and NaN are sent to the upper limit first, since converting them to an integer is
  // undefined. At the limit the offset is 8.64e11 seconds, far inside 64 bits.
  const double d = std::isfinite(days) ? std::clamp(days, -limit, limit) : limit;
  const auto at = clock.now + static_cast<std::int64_t>(d * 86400.0);
  return date_only(format_time_at_offset(at, clock.offset_seconds));
}

// Expects the samples in ascending time, as the first and last elements are taken as the oldest
// and newest readings. Nothing here sorts them.
void disk_lines(const std::vector<MetricSample>& disk, const TrendClock& clock, std::vector<StatusLine>& out) {
  if (disk.empty()) {
    out.push_back({"Meritve",
                   "strežnik nima shranjenih meritev za to obdobje (naprava ni bila na zvezi ali je hramba izklopljena)",
                   Level::Info});
    return;
  }
  const MetricSample& first = disk.front();
  const MetricSample& last = disk.back();
  out.push_back({"Zasedenost sistemskega diska (izmerjeno)",
                 "zdaj " + fixed(last.value, 0) + " %, pred " + format_duration(last.time - first.time) + " " +
                     fixed(first.value, 0) + " % (" + std::to_string(disk.size()) + " meritev)",
                 Level::Info});
  const auto f = fit_disk_use(disk);
  if (!f) {
    // This line also appears when the samples have no spread in time or the fit overflows, as
    // fit_disk_use gives no result for those either. The 12 is written out by hand and has to
    // follow min_forecast_samples.
    out.push_back({"Napoved", "premalo meritev za oceno (vsaj 12)", Level::Info});
  } else if (f->slope < 0.05 || f->fit >= 95.0) {
    // Fitted at or above the limit there is no date left to forecast; the
    // measured "almost full" line below carries the warning.
    out.push_back({"Zasedenost diska ne narašča (ocena)",
                   "sprememba " + fixed(f->slope, 2, true) + " odstotne točke na dan", Level::Ok});
  } else {
    // The branches above guarantee a slope of at least 0.05 and a fit below 95, so the division is
    // sound and the result positive. A fit of 80 rising 0.5 a day gives 30 days, a warning; rising
    // 1.5 a day gives 10 days, an error.
    const double days = (95.0 - f->fit) / f->slope;
    const Level level = days < 14 ? Level::Napaka : days < 60 ? Level::Opoz : Level::Info;
    out.push_back({"Disk bo poln čez približno " + fixed(days, 0) + " dni (ocena)",
                   "raste " + fixed(f->slope, 2) + " odstotne točke na dan; 95 % okoli " + date_in_days(clock, days),
                   level});
  }
  // Judged on the last measured value and not on the fitted line, so it appears whatever the
  // forecast said.
  if (last.value >= 90)
    out.push_back({"Disk je skoraj poln (izmerjeno)", fixed(last.value, 0) + " % zasedeno", Level::Napaka});
}

void load_line(const std::vector<MetricSample>& series, const char* name, std::vector<StatusLine>& out) {
  // Leaving early on an empty series protects the division for the mean and the access to
  // values[k] below.
  if (series.empty()) return;
  // A copy of the values is needed because the selection below reorders them, while the series
  // itself is const and stays in time order.
  std::vector<double> values;
  values.reserve(series.size());
  double sum = 0;
  for (const MetricSample& s : series) {
    values.push_back(s.value);
    sum += s.value;
  }
  const double mean = sum / static_cast<double>(values.size());
  // For 21 samples k is 19, so the twentieth smallest value is reported.
  const std::size_t k = p95_index(values.size());
  // Only the k-th smallest is needed: selection instead of a full sort.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  const double p95 = values[k];
  out.push_back({std::string(name) + " (izmerjeno)",
                 "povprečje " + fixed(mean, 0) + " %, 95 % časa pod " + fixed(p95, 0) + " %",
                 p95 >= 90 ? Level::Opoz : Level::Ok});
}

void temperature_line(const std::vector<MetricSample>& temps, std::vector<StatusLine>& out) {
  // Readings of zero or below are treated as no reading. If none is left, no line is written at
  // all.
  std::optional<double> highest;
  for (const MetricSample& s : temps)
    if (s.value > 0 && (!highest || s.value > *highest)) highest = s.value;
  if (!highest) return;
  out.push_back({"Temperatura (izmerjeno)", "najvišja " + fixed(*highest, 0) + " °C",
                 *highest >= 90 ? Level::Opoz : Level::Ok});
}

void disk_now_lines(const nlohmann::json& now, std::vector<StatusLine>& out) {
  const nlohmann::json* disks = json_field_array(now, "disks");
  if (!disks) return;
  for (const nlohmann::json& d : *disks) {
    const std::string* model = json_field_string(d, "model");
    const std::string name = model ? *model : "Disk";
    const std::string* health = json_field_string(d, "healthStatus");
    const auto wear = json_field_number(d, "wearPercent");
    const auto temperature = json_field_number(d, "temperatureC");
    const auto hours = json_field_number(d, "powerOnHours");
    // Read and write errors are added up, and a missing counter counts as 0, so a disk that
    // reports only one of them is still judged.
    const double errors = json_field_number(d, "readErrorsUncorrected").value_or(0) +
                          json_field_number(d, "writeErrorsUncorrected").value_or(0);
    std::string detail = "zdravje " + (health ? *health : std::string("neznano"));
    if (wear) detail += ", obraba " + fixed(*wear, 0) + " %";
    if (temperature) detail += ", " + fixed(*temperature, 0) + " °C";
    if (hours) detail += ", " + fixed(*hours, 0) + " ur delovanja";
    if (errors > 0) detail += ", " + fixed(errors, 0) + " nepopravljenih napak";
    const bool bad = errors > 0 || (health && *health == "Unhealthy");
    // Uncorrected errors or "Unhealthy" outrank everything and give an error. After that "Warning"
    // gives a warning whatever the wear is, and for any other health text, or none, wear from 80 %
    // gives one.
    Level level;
    if (health && *health == "Warning") {
      level = bad ? Level::Napaka : Level::Opoz;
    } else {
      level = bad ? Level::Napaka : (wear && *wear >= 80) ? Level::Opoz : Level::Ok;
    }
    out.push_back({name + " (izmerjeno zdaj)", std::move(detail), level});
    // Wear of at least 1 keeps the division below away from zero and avoids a projection from
    // almost no wear.
    if (wear && hours && *wear >= 1 && *hours > 0) {
      // Assumes wear goes on at the average pace so far: 20 % after 8000 hours leaves 80 * 8000 /
      // 20 = 32000 hours, about 3.7 years of 8760 hours each. Less than one such year is a
      // warning.
      const double remaining = (100 - *wear) * *hours / *wear;
      out.push_back({name + ": preostanek življenjske dobe (ocena)",
                     "ob enakem tempu še približno " + fixed(remaining, 0) + " ur delovanja (~" +
                         fixed(remaining / 8760, 1) + " let)",
                     remaining < 8760 ? Level::Opoz : Level::Info});
    }
  }
}

void volume_lines(const nlohmann::json& now, std::vector<StatusLine>& out) {
  const nlohmann::json* volumes = json_field_array(now, "volumes");
  if (!volumes) return;
  for (const nlohmann::json& v : *volumes) {
    const double size = json_field_number(v, "sizeBytes").value_or(0);
    // A missing size reads as 0 and is skipped here too, which keeps the percentage below from
    // dividing by zero.
    if (!(size > 0)) continue;
    const double free = json_field_number(v, "freeBytes").value_or(0);
    // With 500 bytes in total and 50 free, 90 % is used, which falls in the warning range from 88
    // to below 95.
    const double used = 100 - free * 100 / size;
    const std::string* letter = json_field_string(v, "letter");
    out.push_back({"Nosilec " + (letter ? *letter : std::string("?")) + ": (izmerjeno zdaj)",
                   fixed(free / gib, 0) + " GB prosto od " + fixed(size / gib, 0) + " GB (" + fixed(used, 0) +
                       " % zasedeno)",
                   used >= 95 ? Level::Napaka : used >= 88 ? Level::Opoz : Level::Ok});
  }
}

// Regroups the stored snapshots from one entry per time into one wear series per disk name, then
// compares the ends of each series. An entry without a readable time or a disk list is passed
// over.
void wear_trend_lines(const nlohmann::json& history, const TrendClock& clock, std::vector<StatusLine>& out) {
  if (!history.is_array()) return;
  std::map<std::string, std::vector<MetricSample>> series;  // ascending names
  for (const nlohmann::json& entry : history) {
    const std::string* taken = json_field_string(entry, "takenAt");
    if (!taken) continue;
    const auto time = parse_iso_time(*taken);
    if (!time) continue;
    const nlohmann::json* disks = json_field_array(entry, "disks");
    if (!disks) continue;
    for (const nlohmann::json& d : *disks) {
      const auto wear = json_field_number(d, "wearPercent");
      if (!wear) continue;
      const std::string* model = json_field_string(d, "model");
      series[model ? *model : std::string("Disk")].push_back({*time, *wear});
    }
  }
  for (auto& [name, points] : series) {
    // The ends of the series are used as its oldest and newest points, so sorting makes the result
    // independent of the order of the history. Points with equal times keep the order they arrived
    // in.
    std::stable_sort(points.begin(), points.end(),
                     [](const MetricSample& a, const MetricSample& b) { return a.time < b.time; });
    if (points.size() < 2) continue;
    const double span = static_cast<double>(points.back().time - points.front().time) / 86400.0;
    // Shorter spans are left out, because one step of wear within hours would give a wildly high
    // daily rate. This also excludes a span of zero before the division.
    if (span < 2) continue;
    const double first = points.front().value;
    const double last = points.back().value;
    const double rate = (last - first) / span;
    if (rate > 0) {
      // Wear going from 10 % to 12 % in 20 days is 0.1 a day, so the remaining 88 points take 880
      // days and the line stays informational; under 365 days it becomes a warning.
      const double days = (100 - last) / rate;
      out.push_back({name + ": obraba narašča (ocena iz " + std::to_string(points.size()) + " posnetkov)",
                     fixed(first, 0) + " % → " + fixed(last, 0) + " % v " + fixed(span, 0) + " dneh; 100 % okoli " +
                         date_in_days(clock, days),
                     days < 365 ? Level::Opoz : Level::Info});
    } else {
      out.push_back({name + ": obraba se ne spreminja (izmerjeno v " + std::to_string(points.size()) + " posnetkih)",
                     fixed(last, 0) + " % v zadnjih " + fixed(span, 0) + " dneh", Level::Ok});
    }
  }
}

}  // namespace

// Yields a sample only if both the time and the value can be read, so the calculations never see a
// placeholder value.
std::optional<MetricSample> metric_sample(const nlohmann::json& element, std::string_view key) {
  const std::string* stamp = json_field_string(element, "timestamp");
  if (!stamp) return std::nullopt;
  const auto time = parse_iso_time(*stamp);
  if (!time) return std::nullopt;
  const auto value = json_field_number(element, key);
  // A number beyond the double range reads as infinity; it is no measurement.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return MetricSample{*time, *value};
}

// Keeps the order of the reply; unreadable elements are left out without a gap.
std::vector<MetricSample> collect_metric_samples(const nlohmann::json& metrics, std::string_view key) {
  std::vector<MetricSample> out;
  if (!metrics.is_array()) return out;
  out.reserve(metrics.size());
  for (const nlohmann::json& element : metrics)
    if (auto s = metric_sample(element, key)) out.push_back(*s);
  return out;
}

// Fits a least-squares line through the samples, with x in days since the first one, so the slope
// is in percentage points per day. Values 50, 51 and 52 on days 0, 1 and 2 would by the formula
// give slope 1, intercept 50 and fit 52.
std::optional<DiskFit> fit_disk_use(const std::vector<MetricSample>& samples) {
  if (samples.size() < min_forecast_samples) return std::nullopt;
  const double n = static_cast<double>(samples.size());
  // Counting from the first sample keeps x small. Squares of raw Unix times would use up the
  // precision of a double and spoil the subtraction in den.
  const std::int64_t t0 = samples.front().time;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const MetricSample& s : samples) {
    const double x = static_cast<double>(s.time - t0) / 86400.0;
    sx += x;
    sy += s.value;
    sxx += x * x;
    sxy += x * s.value;
  }
  const double den = n * sxx - sx * sx;
  // The denominator is zero when all samples share one time, and no slope exists then. The negated
  // comparison also rejects NaN, which a plain "less than" would let through.
  if (!(std::fabs(den) >= 1e-9)) return std::nullopt;
  DiskFit f;
  f.slope = (n * sxy - sx * sy) / den;
  f.intercept = (sy - sx * f.slope) / n;
  // The fit is the line's height at the last sample: a smoothed current value that a single
  // outlying last reading moves less than the reading itself would.
  const double x_last = static_cast<double>(samples.back().time - t0) / 86400.0;
  f.fit = f.slope * x_last + f.intercept;
  // Sums of huge values overflow; such a line forecasts nothing.
  if (!std::isfinite(f.slope) || !std::isfinite(f.fit)) return std::nullopt;
  return f;
}

std::size_t p95_index(std::size_t n) {
  // Without this, n - 1 would wrap to a huge number. For any other n the result is at most n - 1,
  // so it is a valid index.
  if (n == 0) return 0;
  // std::round rounds halves away from zero.
  return static_cast<std::size_t>(std::round(static_cast<double>(n - 1) * 0.95));
}

// Calls the line builders in the order the lines are shown. Stored metrics feed the first four
// calls, while the device's own answer in extra feeds the disk, volume and wear lines.
std::vector<StatusLine> build_trend_lines(const nlohmann::json& metrics, const nlohmann::json& extra,
                                          const TrendClock& clock) {
  // The four series in one pass, each time read once: the same samples as
  // collect_metric_samples per key, at a quarter of the reading.
  enum { disk, cpu, ram, temp, series_count };
  // The order must match the enum above, because the same number picks both the key and the
  // series.
  static constexpr std::string_view keys[series_count] = {"disk", "cpu", "ram", "tempC"};
  std::vector<MetricSample> series[series_count];
  if (metrics.is_array()) {
    for (auto& s : series) s.reserve(metrics.size());
    for (const nlohmann::json& element : metrics) {
      const std::string* stamp = json_field_string(element, "timestamp");
      if (!stamp) continue;
      const auto time = parse_iso_time(*stamp);
      if (!time) continue;
      // Each value is judged alone, so an element without a temperature still adds its disk,
      // processor and memory samples.
      for (int k = 0; k < series_count; ++k) {
        const auto value = json_field_number(element, keys[k]);
        if (value && std::isfinite(*value)) series[k].push_back({*time, *value});
      }
    }
  }
  std::vector<StatusLine> out;
  disk_lines(series[disk], clock, out);
  load_line(series[cpu], "Procesor", out);
  load_line(series[ram], "Pomnilnik", out);
  temperature_line(series[temp], out);
  // Stands in for a missing "now" or "history"; a default-constructed json is null, so the
  // builders need no separate case for absence.
  static const nlohmann::json none;
  const nlohmann::json* now = json_field(extra, "now");
  const nlohmann::json& snapshot = now ? *now : none;
  disk_now_lines(snapshot, out);
  volume_lines(snapshot, out);
  const nlohmann::json* history = json_field(extra, "history");
  wear_trend_lines(history ? *history : none, clock, out);
  // True both when "now" is missing and when it is null, so the user learns why the lines on
  // current disks are absent.
  if (snapshot.is_null())
    out.push_back({"Diski zdaj", "naprava ni odgovorila; prikazane so samo shranjene meritve", Level::Info});
  return out;
}

std::string iso_utc_text(std::int64_t unix_seconds) {
  // Rounds down to the day's start also before 1970, where plain division would round towards
  // zero. For -1 this gives day -1 and 86399 seconds into it, so 1969-12-31T23:59:59Z.
  const std::int64_t days = unix_seconds >= 0 ? unix_seconds / 86400 : -((-unix_seconds + 86399) / 86400);
  const std::int64_t of_day = unix_seconds - days * 86400;
  const present::CivilDate d = present::civil_from_days(days);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(d.year),
                static_cast<long long>(d.month), static_cast<long long>(d.day), static_cast<long long>(of_day / 3600),
                static_cast<long long>((of_day / 60) % 60), static_cast<long long>(of_day % 60));
  return buffer;
}

}  // namespace vv::device_tools
