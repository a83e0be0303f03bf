// The shell's texts of server values: times (RFC 3339), display and result
// texts of any JSON, and the device list with its duplicate merge. Whatever
// the server sends gives texts (valid UTF-8) and rows, never a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include "base/json_text.h"
#include "base/utf.h"
#include "fuzz_input.h"
#include "records/device_records.h"
#include "present/result_text.h"
#include "present/time_text.h"
#include "present/value_text.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The clock as the console reads it: whole seconds from 1970 on.
  const auto now = in.ConsumeIntegralInRange<std::int64_t>(0, present::latest_clock_seconds);
  const int zone_minutes = in.ConsumeIntegralInRange<int>(-14 * 60, 14 * 60);
  const std::string text = in.ConsumeRemainingBytesAsString();

  // The whole input as a time text.
  if (const auto t = present::parse_rfc3339(text)) {
    const present::CivilDate d = present::civil_from_days(*t >= 0 ? *t / 86400 : (*t - 86399) / 86400);
    fuzz::require(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31, "a parsed time has a calendar date");
  }
  (void)present::local_time_text(text, true, present::fixed_offset_zone(zone_minutes));
  (void)present::iso_text_plain(text);
  if (is_valid_utf8(text))
    fuzz::require(is_valid_utf8(present::audit_time_text(text, present::fixed_offset_zone(zone_minutes))),
                  "an audit time cut stays valid UTF-8");
  (void)present::relative_time_text(nlohmann::json(to_valid_utf8(text)), now);

  // The whole input as a reply.
  auto reply = parse_json(text);
  if (!reply) return 0;
  const nlohmann::json& v = *reply;
  for (const std::string& s : {present::display_text(v), present::plain_value_text(v), present::value_text(v)})
    fuzz::require(is_valid_utf8(s), "a value text is valid UTF-8");
  std::vector<std::string> lines;
  present::result_json_text(v, 0, lines);
  for (const auto& line : lines) fuzz::require(is_valid_utf8(line), "a result line is valid UTF-8");
  (void)present::relative_time_text(v, now);
  (void)present::reply_rows(v);
  const auto rows = records::device_list_rows(v);
  const std::size_t items = v.is_object() && v.contains("items") && v["items"].is_array() ? v["items"].size() : 0;
  fuzz::require(rows.size() <= items, "the merge never adds rows");
  for (const auto& row : rows) {
    (void)records::device_online(row);
    (void)records::json_timestamp(row, "lastSeenAt");
    (void)records::lookup_device_field(row, "cpuPercent");
  }
  return 0;
}
