#pragma once
// Server times (RFC 3339 texts) as Unix seconds, local dates and relative ages.
// The arithmetic is pure; the conversion to local time is passed in, so tests
// run in a fixed zone while the console uses the computer's own zone.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::present {

struct CivilDate {
  std::int64_t year = 1970, month = 1, day = 1;
  bool operator==(const CivilDate&) const = default;
};

// A wall-clock minute: UTC in, local out.
struct CivilMinute {
  CivilDate date;
  int hour = 0, minute = 0;
};

// Nothing when the zone cannot convert the time.
using LocalZone = std::function<std::optional<CivilMinute>(const CivilMinute& utc)>;

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);
CivilDate civil_from_days(std::int64_t days);

// Unix seconds (UTC), or nothing when the text is no readable time.
std::optional<std::int64_t> parse_rfc3339(std::string_view text);

// "5. 3. 2026 10:07", or "2026-03-05 10:07:42" with seconds.
std::optional<std::string> local_time_text(std::string_view text, bool with_seconds, const LocalZone& zone);
std::optional<std::string> local_time_text(std::string_view text, bool with_seconds);  // the computer's zone

// An audit entry's time: a text longer than 18 bytes as local time with
// seconds, or, unreadable, its first 19 characters with every "T" a space;
// a shorter text unchanged.
std::string audit_time_text(std::string_view text, const LocalZone& zone);

// "05.03.2026 09:07" copied from the text's positions; a shorter text unchanged.
std::string iso_text_plain(std::string_view text);

// "pravkar", "pred {} min", "pred {} h", "pred {} d"; "—" unreadable, "nikoli" not a text.
std::string relative_time_text(const nlohmann::json& value, std::int64_t now_unix_seconds);
std::string relative_time_text(const nlohmann::json& value);  // the system clock

// The latest reading of the system clock in whole seconds: the clock the
// relative times read lies between 0 and this.
inline constexpr std::int64_t latest_clock_seconds =
    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count();

// The computer's active time zone (SystemTimeToTzSpecificLocalTime).
const LocalZone& system_local_zone();
// A zone a fixed number of minutes ahead of UTC.
LocalZone fixed_offset_zone(int minutes_ahead);

}  // namespace vv::present
