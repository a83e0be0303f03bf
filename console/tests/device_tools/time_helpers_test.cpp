/*
 * Checks the time helpers in both directions: ISO text to Unix seconds, through the small field
 * readers and the civil-date day count, and seconds back to display text and durations. Most tests
 * are tables of input and expected result, with refused input shown as an empty optional. The
 * moment 1772701620, 5 March 2026 09:07 UTC, recurs in the parsing and formatting tests, so both
 * sides are held to the same instant. Where text depends on the computer's time zone, the expected
 * value is built from the local offset and not written out.
 */
#include <gtest/gtest.h>

#include "device_tools/time_helpers.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

TEST(TimeHelpers, ParseIsoTime) {
  struct Case {
    const char* text;
    // An empty optional is the only sign of refused text, because every number can be a real time:
    // -1 is the last second of 1969.
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"2026-03-05T09:07:00Z", 1772701620},
      {"2026-03-05T09:07:00", 1772701620},
      {"2026-03-05 09:07:00.9999999", 1772701620},  // the fraction is dropped, not rounded
      {"2026-03-05T09:07:00+01:00", 1772701620 - 3600},
      {"2026-03-05T09:07:00-05:00", 1772701620 + 5 * 3600},
      {"2026-03-05T09:07:00+0100", 1772701620},   // no colon: too short, read as UTC
      {"2026-03-05T09:07:00+01", 1772701620},
      {"2026-03-05T09:07:00.5+01:30", 1772701620 - 5400},
      {"2026-03-05T09:07:00+1x:00", std::nullopt},
      {"2026-03-05", std::nullopt},
      {"2026/03/05T09:07:00Z", std::nullopt},
      {"2026-03-05T09:07", std::nullopt},
      {"2026-01-32T00:00:00Z", 1769904000},  // the 32nd of January is 1 February
      {"1969-12-31T23:59:59Z", -1},
      {"1970-01-01T00:00:00Z", 0},
      {"+970-01-01T00:00:00Z", -31556908800},  // a year may be a sign and three digits
      {"2026-+3-05T09:07:00Z", 1772701620},  // a month may be a sign and one digit
      {"2026-0a-05T09:07:00Z", std::nullopt},
      {"2026-03-05X09:07Y00Z", 1772701620},  // positions 10 and 16 are not examined
      {"2026-03-05T09:07:00Z-01:00", 1772701620 + 3600},
      {"2026-03-05T09:07:00 ---:--", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_iso_time(c.text), c.seconds) << c.text;
}

TEST(TimeHelpers, FieldReaders) {
  struct Two {
    const char* text;
    std::optional<std::int64_t> value;
  } twos[] = {{"07", 7}, {"+7", 7}, {"-7", -7}, {"99", 99}, {"7a", std::nullopt},
              {"+-", std::nullopt}, {"--", std::nullopt}, {"7", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : twos) EXPECT_EQ(parse_two_digit_field(c.text), c.value) << c.text;

  // The two numbers are a half-open byte range: 1 to 4 of "x-12y" covers "-12" and leaves out both
  // letters.
  EXPECT_EQ(parse_signed_int("x-12y", 1, 4), -12);
  EXPECT_EQ(parse_signed_int("x+12y", 1, 4), 12);
  EXPECT_EQ(parse_signed_int("12", 1, 1), std::nullopt);  // empty
  EXPECT_EQ(parse_signed_int("12", 2, 1), std::nullopt);  // reversed
  EXPECT_EQ(parse_signed_int("12", 0, 3), std::nullopt);  // past the end
  EXPECT_EQ(parse_signed_int("-", 0, 1), std::nullopt);   // a sign alone
  EXPECT_EQ(parse_signed_int("1 2", 0, 3), std::nullopt);
  // "č" is two bytes: a range that cuts it is refused.
  EXPECT_EQ(parse_signed_int("1\xc4\x8d", 0, 2), std::nullopt);
  // The range starts on the second byte of the two-byte letter, so it is refused although the
  // digits after it are good.
  EXPECT_EQ(parse_signed_int("\xc4\x8d" "12", 1, 4), std::nullopt);
  // Far more digits than a 64-bit integer can hold: the reader refuses and does not wrap or clamp.
  EXPECT_EQ(parse_signed_int("99999999999999999999999", 0, 23), std::nullopt);
}

TEST(TimeHelpers, DaysFromCivil) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  // The 30 years from 1970 give 10,950 days, 7 leap days make 10,957, and January and February
  // 2000 add 31 + 29, which gives 11,017.
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(2024, 2, 29), 19782);
  // Year 0 exists in this count, so this is the day just before 1 January of year 0.
  EXPECT_EQ(days_from_civil(-1, 12, 31), -719529);
  // A month past 12 carries into the next year and is not refused.
  EXPECT_EQ(days_from_civil(2026, 13, 1), days_from_civil(2027, 1, 1));
}

TEST(TimeHelpers, LocalTimeText) {
  // Negative seconds must round down to the earlier day; division that truncates towards zero
  // would show 1 January 1970.
  EXPECT_EQ(format_time_at_offset(-1, 0), "31. 12. 1969 23:59");
  EXPECT_EQ(format_time_at_offset(1772701620, 0), "5. 3. 2026 09:07");
  EXPECT_EQ(format_time_at_offset(1772701620, 3600), "5. 3. 2026 10:07");
  EXPECT_EQ(format_time_at_offset(1772701620, -10 * 3600), "4. 3. 2026 23:07");
  EXPECT_EQ(format_time_at_offset(-86400 * 365 - 1, 0), "31. 12. 1968 23:59");
  // The running computer's offset is whole minutes and within a day.
  const std::int64_t offset = local_offset_seconds();
  EXPECT_EQ(offset % 60, 0);
  EXPECT_LT(offset < 0 ? -offset : offset, 86400);
  // The expected text uses the offset in force now for a time in March, so in a zone with summer
  // time the formatter must do the same for this to hold all year.
  EXPECT_EQ(format_local_time(1772701620), format_time_at_offset(1772701620, offset));
}

// At most the two largest units are shown and the rest is dropped, so 3599 s is "59 min". A zero
// second unit stays ("1 h 0 min"), and negative lengths read as "0 s".
TEST(TimeHelpers, Durations) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{-5, "0 s"},          {0, "0 s"},          {59, "59 s"},          {60, "1 min"},
               {3599, "59 min"},     {3600, "1 h 0 min"}, {86399, "23 h 59 min"}, {86400, "1 d 0 h"},
               {90000, "1 d 1 h"},   {2592000, "30 d 0 h"}};
  for (const auto& c : cases) EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
}

TEST(TimeHelpers, JsonTime) {
  const std::string at = format_local_time(1772701620);
  EXPECT_EQ(format_json_time(json{{"t", "2026-03-05T09:07:00Z"}}, "t"), at);
  // In turn: the key is missing, the value is a number, the record is an array, the text is no
  // time, the record is null, the value is null. Each must give the fallback text and not throw.
  for (const json& record : {json{{"u", "2026-03-05T09:07:00Z"}}, json{{"t", 1772701620}}, json::array({"t"}),
                             json{{"t", "gisteri"}}, json(nullptr), json{{"t", nullptr}}})
    EXPECT_EQ(format_json_time(record, "t"), "Čas ni znan") << record.dump();
}

}  // namespace
}  // namespace vv::device_tools
