/*
 * Converts between server time texts, Unix seconds and the texts shown to the technician, using
 * plain integer arithmetic. Parsing checks the separators and fields, counts days with
 * days_from_civil and then removes the text's own offset. Formatting goes the other way: it adds
 * an offset, splits days from the time of day and pads hours and minutes. Nothing is kept between
 * calls.
 */
#include "device_tools/time_helpers.h"

#include <chrono>

#include "present/time_text.h"

namespace vv::device_tools {
namespace {

// C++ division truncates toward zero, which would put times before 1970 on the wrong day: -1 /
// 86400 is 0, while the floor is -1. b must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A UTF-8 continuation byte never starts or ends a character.
bool on_boundary(std::string_view text, std::size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

std::string two(std::int64_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

std::optional<std::int64_t> parse_two_digit_field(std::string_view f) {
  if (f.size() != 2) return std::nullopt;
  if (is_digit(f[0]) && is_digit(f[1])) return (f[0] - '0') * 10 + (f[1] - '0');
  if (f[0] == '+' && is_digit(f[1])) return f[1] - '0';
  if (f[0] == '-' && is_digit(f[1])) return -(f[1] - '0');
  return std::nullopt;
}

// An empty or out-of-bounds range, a lone sign or any other character gives nothing. The range is
// checked before text[i] is read.
std::optional<std::int64_t> parse_signed_int(std::string_view text, std::size_t start, std::size_t end) {
  if (start >= end || end > text.size()) return std::nullopt;
  if (!on_boundary(text, start) || !on_boundary(text, end)) return std::nullopt;
  std::size_t i = start;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == end) return std::nullopt;
  std::int64_t v = 0;
  for (; i < end; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    // Fields are at most four characters wide; the bound only keeps a long
    // range from overflowing.
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

// Years are counted from March, so the leap day falls at the end of a year and January and
// February belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and
// doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (m < 3) y -= 1;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Months come from two-character fields (-9 to 99), so m + 9 is never negative.
  const std::int64_t doy = (((m + 9) % 12) * 153 + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<std::int64_t> parse_iso_time(std::string_view t) {
  // The length test comes first because the fixed positions up to 18 are read without further
  // checks.
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || t[13] != ':') return std::nullopt;
  const auto year = parse_signed_int(t, 0, 4);
  const auto month = parse_signed_int(t, 5, 7);
  const auto day = parse_signed_int(t, 8, 10);
  const auto hour = parse_signed_int(t, 11, 13);
  const auto minute = parse_signed_int(t, 14, 16);
  const auto second = parse_signed_int(t, 17, 19);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  std::int64_t value = days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
  // The search starts after the seconds, so the hyphens of the date are not taken for an offset
  // sign and a fraction is passed over.
  const std::size_t sign = t.find_first_of("+-", 19);
  if (sign == std::string_view::npos) return value;
  if (t.size() - sign < 6) return value;
  const auto oh = parse_two_digit_field(t.substr(sign + 1, 2));
  const auto om = parse_two_digit_field(t.substr(sign + 4, 2));
  if (!oh || !om) return std::nullopt;
  const std::int64_t offset = *oh * 3600 + *om * 60;
  // An offset ahead of UTC is subtracted: 09:07:00+01:00 becomes 08:07:00 UTC.
  return t[sign] == '+' ? value - offset : value + offset;
}

std::string format_time_at_offset(std::int64_t unix_seconds, std::int64_t offset_seconds) {
  const std::int64_t local = unix_seconds + offset_seconds;
  const std::int64_t days = floor_div(local, 86400);
  // Because days is rounded down, this lies between 0 and 86399 even for negative times. A local
  // time of -60 gives day -1 and 86340, shown as 23:59.
  const std::int64_t of_day = local - days * 86400;
  const present::CivilDate date = present::civil_from_days(days);
  return std::to_string(date.day) + ". " + std::to_string(date.month) + ". " + std::to_string(date.year) + " " +
         two(of_day / 3600) + ":" + two((of_day / 60) % 60);
}

std::string format_local_time(std::int64_t unix_seconds) {
  return format_time_at_offset(unix_seconds, local_offset_seconds());
}

// Shows at most two units and cuts off the rest: 3700 gives "1 h 1 min" and 90000 gives "1 d 1 h".
std::string format_duration(std::int64_t seconds) {
  const std::int64_t s = seconds < 0 ? 0 : seconds;
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min";
  if (s < 86400) return std::to_string(s / 3600) + " h " + std::to_string((s / 60) % 60) + " min";
  return std::to_string(s / 86400) + " d " + std::to_string((s / 3600) % 24) + " h";
}

std::string format_json_time(const nlohmann::json& record, std::string_view key) {
  if (!record.is_object()) return unknown_time_text;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return unknown_time_text;
  const auto seconds = parse_iso_time(it->get_ref<const std::string&>());
  if (!seconds) return unknown_time_text;
  return format_local_time(*seconds);
}

std::int64_t unix_now() {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return now < 0 ? 0 : now;
}

}  // namespace vv::device_tools
