/*
 * Feeds small JSON inputs to build_trend_lines and checks the titles, texts and levels of the
 * status lines that come back. Metrics go in as one array, wear history and the device's current
 * answer as two fields of a second object, and a fixed clock makes ages and forecast dates
 * repeatable. The series are simple enough that slopes, averages and percentiles can be worked out
 * by hand. Some tests call the sample reader, the disk fit, the percentile index or the time
 * formatter directly. Lines are found by the start of their title, so a reworded title breaks the
 * lookup.
 */
#include <gtest/gtest.h>

#include "device_tools/load_trend_model.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;
using Level = checks::FindingLevel;

constexpr std::int64_t t0 = 1772701620;  // 5. 3. 2026 09:07 UTC
const TrendClock clock{t0, 0};

std::string iso(std::int64_t t) { return iso_utc_text(t); }

// One disk sample a day, values a + slope × day.
json disk_series(int n, double a, double slope, std::int64_t step = 86400) {
  // The last sample falls on t0, so 12 daily samples start 11 days earlier. The slope is added per
  // sample, which makes it a daily rate only at the default step; a step of 0 puts all samples at
  // one instant.
  json out = json::array();
  for (int i = 0; i < n; ++i)
    out.push_back({{"timestamp", iso(t0 - (n - 1 - i) * step)}, {"disk", a + slope * i}});
  return out;
}

// Returns the first match or nullptr. The pointer aims into the caller's vector, so a result taken
// from a temporary lines_of() may be used within that expression but not kept.
const StatusLine* find_line(const std::vector<StatusLine>& lines, std::string_view title_start) {
  for (const StatusLine& l : lines)
    if (l.title.starts_with(title_start)) return &l;
  return nullptr;
}

// An empty object for now means an answer without disks or volumes; null would instead add the
// line that the device did not answer.
std::vector<StatusLine> lines_of(const json& metrics, const json& now = json::object()) {
  return build_trend_lines(metrics, json{{"history", json::array()}, {"now", now}}, clock);
}

TEST(LoadTrend, SamplesAreReadOneByOne) {
  const json metrics = json::array({
      {{"timestamp", "2026-03-05T09:07:00Z"}, {"disk", 40}},
      {{"timestamp", "2026-03-05T09:08:00Z"}, {"disk", "41"}},   // not a number
      {{"timestamp", "gisteri"}, {"disk", 42}},                  // unreadable time
      {{"timestamp", "2026-03-05T09:09:00Z"}, {"disk", 43.5}},
      json::array({1, 2}),
      {{"timestamp", "2026-03-05T09:10:00Z"}, {"disk", 18446744073709551615ull}},
  });
  // The first, fourth and sixth entries survive. The sixth is the largest unsigned 64-bit integer,
  // which must count as a number although it does not fit a signed one.
  const auto samples = collect_metric_samples(metrics, "disk");
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[1].value, 43.5);
  EXPECT_EQ(samples[1].time, t0 + 120);
  EXPECT_TRUE(collect_metric_samples(json::object(), "disk").empty());
}

TEST(LoadTrend, EachSeriesSkipsOnlyItsOwnBadValues) {
  const json metrics = json::array({
      {{"timestamp", iso(t0)}, {"disk", "x"}, {"cpu", 10}},
      {{"timestamp", iso(t0 + 60)}, {"ram", 30}},
      {{"timestamp", "?"}, {"cpu", 99}},
  });
  // The entry without a readable time must not count: its 99 would lift the processor average from
  // 10 to 54.5.
  const auto lines = lines_of(metrics);
  EXPECT_EQ(lines[0].title, "Meritve");
  EXPECT_EQ(find_line(lines, "Procesor")->detail, "povprečje 10 %, 95 % časa pod 10 %");
  EXPECT_EQ(find_line(lines, "Pomnilnik")->detail, "povprečje 30 %, 95 % časa pod 30 %");
}

TEST(LoadTrend, ForecastNeedsTwelveSamples) {
  auto eleven = lines_of(disk_series(11, 50, 1));
  ASSERT_NE(find_line(eleven, "Napoved"), nullptr);
  EXPECT_EQ(find_line(eleven, "Napoved")->detail, "premalo meritev za oceno (vsaj 12)");
  auto twelve = lines_of(disk_series(12, 50, 1));
  EXPECT_EQ(find_line(twelve, "Napoved"), nullptr);
  EXPECT_NE(find_line(twelve, "Disk bo poln"), nullptr);
  // Twelve samples at one instant: no time axis, no division by zero.
  auto same = lines_of(disk_series(12, 50, 1, 0));
  // The count is met here, so this text also covers samples that have no spread in time.
  EXPECT_EQ(find_line(same, "Napoved")->detail, "premalo meritev za oceno (vsaj 12)");
}

TEST(LoadTrend, LinearSeriesReachesTheLimitOnTheComputedDay) {
  // 50 % rising 0.5 points a day for 11 days: 55.5 % now, (95 − 55.5) / 0.5 = 79 days to 95 %.
  const auto lines = lines_of(disk_series(12, 50, 0.5));
  const StatusLine* used = find_line(lines, "Zasedenost sistemskega diska");
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->detail, "zdaj 56 %, pred 11 d 0 h 50 % (12 meritev)");
  const StatusLine* f = find_line(lines, "Disk bo poln");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->title, "Disk bo poln čez približno 79 dni (ocena)");
  EXPECT_EQ(f->detail, "raste 0.50 odstotne točke na dan; 95 % okoli 23. 5. 2026");
  EXPECT_EQ(f->level, Level::Info);
  const auto fit = fit_disk_use(collect_metric_samples(disk_series(12, 50, 0.5), "disk"));
  ASSERT_TRUE(fit);
  // The slope is per day although sample times are in seconds, and fit is the line's value at the
  // last sample.
  EXPECT_NEAR(fit->slope, 0.5, 1e-12);
  EXPECT_NEAR(fit->fit, 55.5, 1e-9);
}

TEST(LoadTrend, ForecastLevels) {
  // Slope 1 a day over days 0..11: the fit at day 11 is a + 11, so 95 % is (84 − a) days away.
  struct Case {
    double days;
    Level level;
  } cases[] = {{13.9, Level::Napaka}, {14, Level::Opoz}, {59.9, Level::Opoz}, {60, Level::Info}, {1, Level::Napaka}};
  for (const auto& c : cases) {
    // For 14 days the series starts at 70 and ends at 81, which leaves 95 − 81 = 14 points at 1 a
    // day. The pairs 13.9/14 and 59.9/60 pin both limits: a value exactly on a limit gets the
    // milder level.
    const auto lines = lines_of(disk_series(12, 84 - c.days, 1));
    const StatusLine* f = find_line(lines, "Disk bo poln");
    ASSERT_NE(f, nullptr) << c.days;
    EXPECT_EQ(f->level, c.level) << c.days;
  }
}

TEST(LoadTrend, FlatFallingAndFullDisks) {
  // A rise of 0.04 points a day counts as no growth, while 0.5 in the linear test gets a forecast,
  // so the cut-off lies between them.
  const auto flat = lines_of(disk_series(12, 50, 0.04));
  const StatusLine* f = find_line(flat, "Zasedenost diska ne narašča");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->detail, "sprememba +0.04 odstotne točke na dan");
  EXPECT_EQ(f->level, Level::Ok);
  const auto falling = lines_of(disk_series(12, 50, -2));
  EXPECT_EQ(find_line(falling, "Zasedenost diska ne narašča")->detail, "sprememba -2.00 odstotne točke na dan");
  // Rising and already fitted at or above 95 %: no forecast; the measured line warns.
  const auto full = lines_of(disk_series(12, 86, 1));
  const StatusLine* reached = find_line(full, "Zasedenost diska ne narašča");
  ASSERT_NE(reached, nullptr);
  EXPECT_EQ(reached->detail, "sprememba +1.00 odstotne točke na dan");
  EXPECT_EQ(reached->level, Level::Ok);
  EXPECT_EQ(find_line(full, "Disk bo poln"), nullptr);
  const StatusLine* almost = find_line(full, "Disk je skoraj poln");
  ASSERT_NE(almost, nullptr);
  EXPECT_EQ(almost->detail, "97 % zasedeno");
}

TEST(LoadTrend, NoDiskSamplesAndNoAnswer) {
  const auto lines = build_trend_lines(json::array(), json{{"history", json::array()}, {"now", nullptr}}, clock);
  // With no disk samples at all there is not even the line about too few measurements.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].title, "Meritve");
  EXPECT_EQ(lines[1], (StatusLine{"Diski zdaj", "naprava ni odgovorila; prikazane so samo shranjene meritve",
                                  Level::Info}));
}

TEST(LoadTrend, NegativeSpanShowsZero) {
  json metrics = disk_series(3, 40, 1);
  // The values now read 42, 41, 40 with the newest time first. Input order is kept, so the last
  // entry counts as now and the first as before; the span between them is −2 days and is shown as
  // 0 s.
  std::swap(metrics[0], metrics[2]);
  EXPECT_EQ(find_line(lines_of(metrics), "Zasedenost sistemskega")->detail, "zdaj 40 %, pred 0 s 42 % (3 meritev)");
}

TEST(LoadTrend, Percentile) {
  struct Case {
    // The index is ceil(0.95 × n) − 1 into the sorted values: 21 gives ceil(19.95) − 1 = 19. For
    // 20, 100 and 20160 the product is a whole number, where a rounding error just above it would
    // move the index up by one.
    std::size_t n, index;
  } cases[] = {{1, 0}, {2, 1}, {11, 10}, {21, 19}, {20, 18}, {100, 94}, {20160, 19151}};
  for (const auto& c : cases) EXPECT_EQ(p95_index(c.n), c.index) << c.n;

  json metrics = json::array();
  // Memory falls as time advances, so the values must be sorted first: unsorted, index 19 would
  // hold 22 − 20 = 2 rather than 20.
  for (int i = 1; i <= 21; ++i) metrics.push_back({{"timestamp", iso(t0 + i)}, {"ram", 22 - i}, {"cpu", i * 4.5}});
  const auto lines = lines_of(metrics);
  // Memory 21..1: the 20th smallest is 20; processor 4.5..94.5: p95 90 is a warning.
  EXPECT_EQ(find_line(lines, "Pomnilnik")->detail, "povprečje 11 %, 95 % časa pod 20 %");
  EXPECT_EQ(find_line(lines, "Pomnilnik")->level, Level::Ok);
  EXPECT_EQ(find_line(lines, "Procesor")->detail, "povprečje 50 %, 95 % časa pod 90 %");
  EXPECT_EQ(find_line(lines, "Procesor")->level, Level::Opoz);
}

TEST(LoadTrend, Temperature) {
  json zeros = json::array();
  for (int i = 0; i < 3; ++i) zeros.push_back({{"timestamp", iso(t0 + i)}, {"tempC", i == 1 ? -4 : 0}});
  // Readings of 0 and below are not taken as temperatures, so a series with nothing higher gives
  // no line.
  EXPECT_EQ(find_line(lines_of(zeros), "Temperatura"), nullptr);
  json hot = json::array({{{"timestamp", iso(t0)}, {"tempC", 0}}, {{"timestamp", iso(t0 + 1)}, {"tempC", 90.2}}});
  EXPECT_EQ(*find_line(lines_of(hot), "Temperatura"), (StatusLine{"Temperatura (izmerjeno)", "najvišja 90 °C", Level::Opoz}));
}

TEST(LoadTrend, DisksNow) {
  struct Case {
    json disk;
    Level level;
    const char* detail;
    bool life;
  } cases[] = {
      {{{"model", "SSD"}, {"healthStatus", "Warning"}, {"wearPercent", 5}}, Level::Opoz, "zdravje Warning, obraba 5 %",
       false},
      {{{"model", "SSD"}, {"healthStatus", "Unhealthy"}}, Level::Napaka, "zdravje Unhealthy", false},
      {{{"model", "SSD"}, {"healthStatus", "Healthy"}, {"readErrorsUncorrected", 2}, {"writeErrorsUncorrected", 1}},
       Level::Napaka, "zdravje Healthy, 3 nepopravljenih napak", false},
      {{{"model", "SSD"}, {"healthStatus", "Healthy"}, {"wearPercent", 80}, {"powerOnHours", 8000}}, Level::Opoz,
       "zdravje Healthy, obraba 80 %, 8000 ur delovanja", true},
      {{{"model", "SSD"}, {"wearPercent", 0.5}, {"powerOnHours", 100}, {"temperatureC", 41}}, Level::Ok,
       "zdravje neznano, obraba 1 %, 41 °C, 100 ur delovanja", false},
  };
  // Healthy does not settle the level: 2 + 1 uncorrected errors make the third case Napaka, and 80
  // % wear makes the fourth Opoz. The fifth has both wear and hours, yet figures that small give
  // no life estimate.
  for (const auto& c : cases) {
    const auto lines = lines_of(json::array(), json{{"disks", json::array({c.disk})}});
    const StatusLine* d = find_line(lines, "SSD (izmerjeno zdaj)");
    ASSERT_NE(d, nullptr) << c.disk.dump();
    EXPECT_EQ(d->level, c.level) << c.disk.dump();
    EXPECT_EQ(d->detail, c.detail);
    EXPECT_EQ(find_line(lines, "SSD: preostanek") != nullptr, c.life) << c.disk.dump();
  }
  // 20 % worn in 2,000 hours: 8,000 hours left, not quite a year.
  const auto lines =
      lines_of(json::array(), json{{"disks", json::array({{{"wearPercent", 20}, {"powerOnHours", 2000}}})}});
  // 2,000 × 80 / 20 = 8,000 hours, and 8,000 / 8,760 is about 0.9 years. Without a model the title
  // falls back to Disk.
  EXPECT_EQ(*find_line(lines, "Disk: preostanek"),
            (StatusLine{"Disk: preostanek življenjske dobe (ocena)",
                        "ob enakem tempu še približno 8000 ur delovanja (~0.9 let)", Level::Opoz}));
}

TEST(LoadTrend, Volumes) {
  const double gib = 1073741824.0;
  const json now = {{"volumes", json::array({
                                    {{"letter", "C"}, {"sizeBytes", 100 * gib}, {"freeBytes", 4 * gib}},
                                    {{"letter", "D"}, {"sizeBytes", 0}, {"freeBytes", 4 * gib}},
                                    {{"freeBytes", 4}},
                                    {{"sizeBytes", 100 * gib}, {"freeBytes", 12 * gib}},
                                })}};
  // A size of zero or none gives no line, as there is nothing to divide by. The third entry has no
  // letter either, so a line for it would come first under the ? title checked below.
  const auto lines = lines_of(json::array(), now);
  EXPECT_EQ(*find_line(lines, "Nosilec C"),
            (StatusLine{"Nosilec C: (izmerjeno zdaj)", "4 GB prosto od 100 GB (96 % zasedeno)", Level::Napaka}));
  EXPECT_EQ(find_line(lines, "Nosilec D"), nullptr);
  EXPECT_EQ(find_line(lines, "Nosilec ?")->level, Level::Opoz);
}

TEST(LoadTrend, WearTrends) {
  auto entry = [](std::int64_t t, json disks) { return json{{"takenAt", iso_utc_text(t)}, {"disks", disks}}; };
  const json history = json::array({
      entry(t0 - 10 * 86400, json::array({{{"model", "B"}, {"wearPercent", 10}}, {{"model", "A"}, {"wearPercent", 5}}})),
      entry(t0, json::array({{{"model", "B"}, {"wearPercent", 20}}, {{"model", "A"}, {"wearPercent", 5}}})),
      entry(t0 - 5 * 86400, json::array({{{"model", "B"}, {"wearPercent", 15}}})),
      entry(t0, json::array({{{"model", "C"}, {"wearPercent", 1}}})),
      entry(t0 - 86400, json::array({{{"model", "C"}, {"wearPercent", 2}}})),  // less than 2 days apart
      json{{"takenAt", "?"}, {"disks", json::array({{{"model", "A"}, {"wearPercent", 99}}})}},
  });
  // The middle B snapshot is listed after the newest, so the builder must go by time: 10 first, 20
  // last, 10 points in 10 days. The entry with an unreadable time must drop out, or A would show
  // three snapshots and a jump to 99.
  const auto lines = build_trend_lines(json::array(), json{{"history", history}, {"now", json::object()}}, clock);
  ASSERT_GE(lines.size(), 3u);
  // Names in ascending order: A flat, B rising 1 point a day → 80 days to 100 %.
  EXPECT_EQ(lines[1], (StatusLine{"A: obraba se ne spreminja (izmerjeno v 2 posnetkih)", "5 % v zadnjih 10 dneh",
                                  Level::Ok}));
  EXPECT_EQ(lines[2], (StatusLine{"B: obraba narašča (ocena iz 3 posnetkov)",
                                  "10 % → 20 % v 10 dneh; 100 % okoli 24. 5. 2026", Level::Opoz}));
  EXPECT_EQ(find_line(lines, "C:"), nullptr);
}

TEST(LoadTrend, PeriodStartText) {
  EXPECT_EQ(iso_utc_text(t0), "2026-03-05T09:07:00Z");
  // One second before the epoch: C++ division truncates toward zero, so the split into day and
  // time of day must round down, or −1 would land on day 0 with a negative time.
  EXPECT_EQ(iso_utc_text(-1), "1969-12-31T23:59:59Z");
}

}  // namespace
}  // namespace vv::device_tools
