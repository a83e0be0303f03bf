/*
 * Reads server times and writes them as Unix seconds, local dates or ages, all by way of a day
 * count from 1 January 1970. There are two readers: parse_rfc3339 checks separators and ranges and
 * serves the relative ages, while local_time_text only picks digits from fixed positions and
 * serves the dates. Both remove the text's offset to reach UTC; local_time_text then passes the
 * UTC minute to a zone function that may refuse it. The callers that need a text in any case fall
 * back to copying characters from the input.
 */
#include "present/time_text.h"

#include <chrono>

#include "base/utf.h"

namespace vv::present {
namespace {

// Floor division: times before 1970 must fall on the earlier day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division in C++ cuts towards zero: -1 / 1440 is 0 with a remainder, so one is taken off and
  // the day becomes -1, which leaves minute 1439 of that day.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A fixed-width field: all digits, or a sign and digits.
std::optional<std::int64_t> read_field(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos + width > text.size() || width == 0) return std::nullopt;
  std::string_view f = text.substr(pos, width);
  bool negative = false;
  std::size_t i = 0;
  if (f[0] == '+' || f[0] == '-') {
    negative = f[0] == '-';
    i = 1;
    // A sign alone is no number.
    if (width == 1) return std::nullopt;
  }
  std::int64_t v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return std::nullopt;
    v = v * 10 + (f[i] - '0');
  }
  return negative ? -v : v;
}

// A fixed-width field of digits only, within [low, high].
std::optional<std::int64_t> read_bounded(std::string_view text, std::size_t pos, std::size_t width, std::int64_t low,
                                         std::int64_t high) {
  if (pos + width > text.size()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : text.substr(pos, width)) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

// 2000 is a leap year, 1900 is not.
bool leap_year(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// `m` must be 1 to 12, since it indexes the table; parse_rfc3339 checks the month before it calls
// this.
std::int64_t days_in_month(std::int64_t y, std::int64_t m) {
  static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

std::string two_digits(std::int64_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

// Counts years from March, so the leap day falls at the end of a year and the month lengths follow
// one formula. For 1 January 1970 the year becomes 1969: era 4, year 369 of the era, day 306 of
// the year, day 135080 of the era; 4 * 146097 + 135080 - 719468 = 0. Ranges are not checked: a day
// past the month's end runs on into the next month.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (m <= 2) y -= 1;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = m >= 3 ? (153 * (m - 3) + 2) / 5 + d - 1 : (153 * (m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, over the same 400-year eras of 146097 days.
CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, so the last day of a cycle stays in its year: day
  // 146096 gives (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 is March here; 10 and 11 are January and February, which belong to the next calendar
  // year, hence the 1 added below.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::optional<std::int64_t> parse_rfc3339(std::string_view text) {
  // A server time is read only when it is one: its separators stand where
  // they belong and every field lies in its range (a space may replace the T).
  if (text.size() < 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return std::nullopt;
  if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return std::nullopt;
  auto y = read_bounded(text, 0, 4, 0, 9999), mo = read_bounded(text, 5, 2, 1, 12);
  // Must come before the day is read, because days_in_month needs a valid month.
  if (!y || !mo) return std::nullopt;
  auto d = read_bounded(text, 8, 2, 1, days_in_month(*y, *mo));
  // Second 60 is a leap second; it counts as the first second of the next minute.
  auto h = read_bounded(text, 11, 2, 0, 23), mi = read_bounded(text, 14, 2, 0, 59), s = read_bounded(text, 17, 2, 0, 60);
  if (!d || !h || !mi || !s) return std::nullopt;
  std::int64_t seconds = days_from_civil(*y, *mo, *d) * 86400 + *h * 3600 + *mi * 60 + *s;
  std::string_view tail = text.substr(19);
  const std::size_t sign = tail.find_first_of("+-");
  // Without a sign the time is taken as UTC; a fraction of a second is dropped.
  if (sign == std::string_view::npos) return seconds;
  // An offset needs five characters after the sign, as in "+02:00".
  if (tail.size() - sign - 1 < 5 || tail[sign + 3] != ':') return std::nullopt;
  auto oh = read_bounded(tail, sign + 1, 2, 0, 23), om = read_bounded(tail, sign + 4, 2, 0, 59);
  if (!oh || !om) return std::nullopt;
  const std::int64_t offset = *oh * 3600 + *om * 60;
  // A zone ahead of UTC shows a later clock, so its offset is subtracted: 10:00 at +02:00 is 08:00
  // UTC.
  return tail[sign] == '+' ? seconds - offset : seconds + offset;
}

std::optional<std::string> local_time_text(std::string_view text, bool with_seconds, const LocalZone& zone) {
  if (text.size() < 19) return std::nullopt;
  auto y = read_field(text, 0, 4), mo = read_field(text, 5, 2), d = read_field(text, 8, 2);
  auto h = read_field(text, 11, 2), mi = read_field(text, 14, 2);
  if (!y || !mo || !d || !h || !mi) return std::nullopt;
  std::string_view tail = text.substr(19);
  while (!tail.empty() && ((tail[0] >= '0' && tail[0] <= '9') || tail[0] == '.')) tail.remove_prefix(1);
  std::int64_t adjust = 0;
  if (tail.size() >= 6 && (tail[0] == '+' || tail[0] == '-')) {
    auto oh = read_field(tail, 1, 2), om = read_field(tail, 4, 2);
    if (!oh || !om) return std::nullopt;
    const std::int64_t offset = *oh * 60 + *om;
    // In minutes, with the sign turned round to lead back to UTC. Half past midnight on 1 January
    // at +01:00 gets -60 and becomes 23:30 on 31 December; floor_div below moves the day.
    adjust = tail[0] == '-' ? offset : -offset;
  }
  const std::int64_t utc_minutes = days_from_civil(*y, *mo, *d) * 1440 + *h * 60 + *mi + adjust;
  const std::int64_t day = floor_div(utc_minutes, 1440);
  const std::int64_t minute_of_day = utc_minutes - day * 1440;
  CivilMinute utc{civil_from_days(day), static_cast<int>(minute_of_day / 60), static_cast<int>(minute_of_day % 60)};
  // Calling an empty std::function would throw, so a missing zone counts as a failed conversion.
  if (!zone) return std::nullopt;
  std::optional<CivilMinute> local = zone(utc);
  if (!local) return std::nullopt;
  if (!with_seconds) {
    return std::to_string(local->date.day) + ". " + std::to_string(local->date.month) + ". " +
           std::to_string(local->date.year) + " " + two_digits(local->hour) + ":" + two_digits(local->minute);
  }
  std::int64_t seconds = 0;
  // The seconds are copied from the text, since the zone works in whole minutes; an unreadable or
  // negative field shows as 00.
  if (auto s = read_field(text, 17, 2); s && text[17] != '-') seconds = *s;
  return std::to_string(local->date.year) + "-" + two_digits(local->date.month) + "-" + two_digits(local->date.day) +
         " " + two_digits(local->hour) + ":" + two_digits(local->minute) + ":" + two_digits(seconds);
}

std::optional<std::string> local_time_text(std::string_view text, bool with_seconds) {
  return local_time_text(text, with_seconds, system_local_zone());
}

std::string audit_time_text(std::string_view text, const LocalZone& zone) {
  if (text.size() <= 18) return std::string(text);
  // Nothing comes back both for an unreadable text and for a time the zone refuses; either way the
  // original text is shown.
  if (std::optional<std::string> local = local_time_text(text, true, zone)) return std::move(*local);
  // Cut after the 19th character, never inside one.
  std::size_t end = 0;
  for (int n = 0; n < 19 && end < text.size(); ++n) end += utf8_char_len(text, end);
  std::string out(text.substr(0, end));
  for (char& c : out)
    if (c == 'T') c = ' ';
  return out;
}

// Only rearranges the text and converts nothing, so the hour stays in whatever zone the server
// wrote. The 16 bytes asked for reach to the end of the minutes, which keeps every position below
// in range.
std::string iso_text_plain(std::string_view text) {
  if (text.size() < 16) return std::string(text);
  // A server text that is not a time may hold any letter: a field keeps only
  // the whole characters inside its bytes, so no letter is cut in two.
  const auto field = [text](std::size_t at, std::size_t n) {
    const std::string_view from = utf8_tail(text.substr(0, at + n), n);
    return utf8_head(text.substr(at + n - from.size()), from.size());
  };
  std::string out;
  out.append(field(8, 2)).append(".").append(field(5, 2)).append(".");
  out.append(field(0, 4)).append(" ").append(field(11, 5));
  return out;
}

std::string relative_time_text(const nlohmann::json& value, std::int64_t now) {
  if (!value.is_string()) return "nikoli";
  std::optional<std::int64_t> t = parse_rfc3339(value.get_ref<const std::string&>());
  if (!t) return "—";
  const std::int64_t age = now - *t;
  // A time in the future has a negative age and also reads "pravkar", so a server clock slightly
  // ahead does no harm.
  if (age < 60) return "pravkar";
  if (age < 3600) return "pred " + std::to_string(age / 60) + " min";
  if (age < 86400) return "pred " + std::to_string(age / 3600) + " h";
  // Each unit is rounded down: 90000 seconds, or 25 hours, is "1 d".
  return "pred " + std::to_string(age / 86400) + " d";
}

std::string relative_time_text(const nlohmann::json& value) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // A system clock set before 1970 counts as 0.
  return relative_time_text(value, now < 0 ? 0 : static_cast<std::int64_t>(now));
}

LocalZone fixed_offset_zone(int minutes_ahead) {
  // The offset is captured by value, so the zone may outlive this call. It never refuses a time,
  // and the day moves with the clock: 23:30 with 60 minutes ahead is 00:30 on the next day.
  return [minutes_ahead](const CivilMinute& utc) -> std::optional<CivilMinute> {
    const std::int64_t m =
        days_from_civil(utc.date.year, utc.date.month, utc.date.day) * 1440 + utc.hour * 60 + utc.minute + minutes_ahead;
    const std::int64_t day = floor_div(m, 1440);
    const std::int64_t mod = m - day * 1440;
    return CivilMinute{civil_from_days(day), static_cast<int>(mod / 60), static_cast<int>(mod % 60)};
  };
}

}  // namespace vv::present
