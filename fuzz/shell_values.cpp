// The shell's texts of server values: times (RFC 3339), display and result
// texts of any JSON, and the device list with its duplicate merge. Whatever
// the server sends gives texts (valid UTF-8) and rows, never a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include "base/json_text.h"
#include "base/utf.h"
#include "fuzz_input.h"
#include "shell/device_records.h"
#include "shell/result_text.h"
#include "shell/time_text.h"
#include "shell/value_text.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The clock as the console reads it: whole seconds from 1970 on.
  const auto now = in.ConsumeIntegralInRange<std::int64_t>(0, shell::latest_clock_seconds);
  const int zone_minutes = in.ConsumeIntegralInRange<int>(-14 * 60, 14 * 60);
  const std::string text = in.ConsumeRemainingBytesAsString();

  // The whole input as a time text.
  if (const auto t = shell::parse_rfc3339(text)) {
    const shell::CivilDate d = shell::civil_from_days(*t >= 0 ? *t / 86400 : (*t - 86399) / 86400);
    fuzz::require(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31, "a parsed time has a calendar date");
  }
  (void)shell::local_time_text(text, true, shell::fixed_offset_zone(zone_minutes));
  (void)shell::iso_text_plain(text);
  if (is_valid_utf8(text))
    fuzz::require(is_valid_utf8(shell::audit_time_text(text, shell::fixed_offset_zone(zone_minutes))),
                  "an audit time cut stays valid UTF-8");
  (void)shell::relative_time_text(nlohmann::json(to_valid_utf8(text)), now);

  // The whole input as a reply.
  auto reply = parse_json(text);
  if (!reply) return 0;
  const nlohmann::json& v = *reply;
  for (const std::string& s : {shell::display_text(v), shell::plain_value_text(v), shell::value_text(v)})
    fuzz::require(is_valid_utf8(s), "a value text is valid UTF-8");
  std::vector<std::string> lines;
  shell::result_json_text(v, 0, lines);
  for (const auto& line : lines) fuzz::require(is_valid_utf8(line), "a result line is valid UTF-8");
  (void)shell::relative_time_text(v, now);
  (void)shell::reply_rows(v);
  const auto rows = shell::device_list_rows(v);
  const std::size_t items = v.is_object() && v.contains("items") && v["items"].is_array() ? v["items"].size() : 0;
  fuzz::require(rows.size() <= items, "the merge never adds rows");
  for (const auto& row : rows) {
    (void)shell::device_online(row);
    (void)shell::json_timestamp(row, "lastSeenAt");
    (void)shell::lookup_device_field(row, "cpuPercent");
  }
  return 0;
}
