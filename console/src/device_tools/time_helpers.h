#pragma once
// The device tools' times: server date-time texts read into Unix seconds,
// local date and time texts and durations for the technician. No time-zone
// database: the local offset is the difference of the computer's two clocks
// at the moment of the call. Pure apart from that clock reading.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::device_tools {

// "07" gives 7, "+7" 7, "-7" -7; anything else nothing.
std::optional<std::int64_t> parse_two_digit_field(std::string_view two);

// The bytes [start, end) as an optional sign and digits only.
std::optional<std::int64_t> parse_signed_int(std::string_view text, std::size_t start, std::size_t end);

// Days from 1970-01-01 in the proleptic Gregorian calendar; fields unchecked.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

// "2026-03-05T09:07:00Z" and its relatives; nothing when the fixed fields do
// not read. No offset or a short one reads as UTC.
std::optional<std::int64_t> parse_iso_time(std::string_view text);

// "5. 3. 2026 09:07" in the offset in force now.
std::string format_local_time(std::int64_t unix_seconds);
// The same with a given offset (seconds ahead of UTC).
std::string format_time_at_offset(std::int64_t unix_seconds, std::int64_t offset_seconds);
// Local clock minus UTC clock, whole minutes, read now.
std::int64_t local_offset_seconds();

// "{} s", "{} min", "{} h {} min", "{} d {} h"; negative counts as 0.
std::string format_duration(std::int64_t seconds);

// The value under key as local time, else "Čas ni znan".
std::string format_json_time(const nlohmann::json& record, std::string_view key);
inline constexpr const char* unknown_time_text = "Čas ni znan";

// The current system clock in Unix seconds (0 before 1970).
std::int64_t unix_now();

}  // namespace vv::device_tools
