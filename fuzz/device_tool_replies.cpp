// Server replies read by the timeline, disk and load trend and device
// comparison tools: the first byte picks the reader, the rest is the reply's
// JSON text, read as every REST reply is.
#include <string>

#include "base/json_text.h"
#include "device_tools/compare_model.h"
#include "device_tools/load_trend_model.h"
#include "device_tools/record_rows.h"
#include "device_tools/time_helpers.h"
#include "device_tools/timeline_model.h"
#include "fuzz_input.h"

using namespace vv;
using namespace vv::device_tools;

namespace {

// A constant clock in place of the real one: a saved input then gives the same availability and
// trend on each replay.
constexpr std::int64_t now = 1772701620;

// Upper bound for the timeline's entries: the lengths of the top-level arrays plus those of
// "items" arrays one level down. {"a":[1,2],"b":{"items":[3]}} gives 3, while a reply that is no
// object gives 0 and so must build no entries.
std::size_t records_in(const nlohmann::json& reply) {
  std::size_t n = 0;
  if (!reply.is_object()) return 0;
  for (const auto& [key, value] : reply.items()) {
    if (value.is_array()) n += value.size();
    if (value.is_object() && value.contains("items") && value["items"].is_array()) n += value["items"].size();
  }
  return n;
}

// Every value of the reply, nested ones included.
std::size_t values_in(const nlohmann::json& v) {
  // The value counts itself, so a scalar gives 1 and the result is never 0. {"a":[1,2]} gives 4:
  // the object, the array and its two numbers.
  std::size_t n = 1;
  if (v.is_structured())
    for (const auto& child : v) n += values_in(child);
  return n;
}

void timeline(const nlohmann::json& reply) {
  const TimelineBuild built = build_timeline(reply, "dev-1");
  fuzz::require(built.entries.size() <= records_in(reply), "one entry per record at most");
  // Starting at 1 keeps i - 1 valid and skips lists of none or one. Equal times pass, as only a
  // later time after an earlier one breaks the order.
  for (std::size_t i = 1; i < built.entries.size(); ++i)
    fuzz::require(built.entries[i - 1].time >= built.entries[i].time, "entries newest first");
  const Availability a = compute_availability(built.events, now);
  // For kind 2 neither the counts nor the verdict text are checked.
  if (a.kind != 2) {
    fuzz::require(a.outages >= 0 && a.longest_outage >= 0, "counts are not negative");
    const ReachabilityTexts texts = reachability_texts(a, 3600);
    fuzz::require(texts.verdict.starts_with("Zanesljivost dostopa: "), "a verdict");
  }
  for (const TimelineEntry& e : built.entries) (void)entry_text(e);
}

void trend(const nlohmann::json& reply) {
  // The metrics are the member "m" where there is one, otherwise the whole reply, so inputs
  // without that key still reach the trend code.
  const nlohmann::json metrics = reply.is_object() && reply.contains("m") ? reply["m"] : reply;
  // Other members travel in the second argument, which is null unless the reply is an object.
  const nlohmann::json extra = reply.is_object() ? reply : nlohmann::json(nullptr);
  const auto lines = build_trend_lines(metrics, extra, TrendClock{now, 3600});
  // Disk, forecast, full disk, two loads, temperature, no answer, and at most two per value of the reply.
  fuzz::require(lines.size() <= 8 + 2 * values_in(reply), "lines bounded by the input");
  const auto samples = collect_metric_samples(metrics, "disk");
  // p95_index is asked only about two samples or more.
  if (samples.size() >= 2) (void)p95_index(samples.size());
}

void compare(const nlohmann::json& reply) {
  const auto candidates = candidates_from_reply(reply, "dev-1");
  for (const auto& c : candidates) fuzz::require(c.id != "dev-1", "the open device is never a candidate");
  fuzz::require(filter_candidates(candidates, "a").size() <= max_matches, "at most eight matches");
  const nlohmann::json here = reply.is_object() && reply.contains("a") ? reply["a"] : reply;
  // Without a "b" the other side is an empty list, so a bare array is compared against nothing.
  const nlohmann::json there = reply.is_object() && reply.contains("b") ? reply["b"] : nlohmann::json::array();
  const ProgramLists lists = compare_programs(here, there);
  (void)program_list_text(lists.only_here);
  // If this side is no array, the only acceptable result is an empty list.
  fuzz::require(lists.only_here.size() <= (here.is_array() ? here.size() : 0), "one name per element at most");
  for (const CompareField& f : compare_fields) (void)compare_row(here, f.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte, and size - 1 would wrap round to a huge length.
  if (size == 0) return 0;
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  // Times are read from any text, not only JSON.
  if (const auto t = parse_iso_time(text)) (void)format_time_at_offset(*t, 3600);
  (void)format_json_time(nlohmann::json{{"t", std::string(text.substr(0, 64))}}, "t");
  const auto reply = parse_json_or_none(text);
  if (!reply) return 0;
  // The remainder maps every byte to a reader: 48 gives 0 and the timeline, 49 gives 1 and the
  // trend, 50 gives 2 and the comparison.
  switch (data[0] % 3) {
    case 0: timeline(*reply); break;
    case 1: trend(*reply); break;
    default: compare(*reply); break;
  }
  return 0;
}
