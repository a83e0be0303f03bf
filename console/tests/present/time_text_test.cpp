/*
 * Checks the date arithmetic and the time texts built on it. Civil dates turn into day counts from
 * 1970 and back, parse_rfc3339 turns a text into Unix seconds, and the remaining functions give
 * local time, a plain rearranged form or a relative age. Zone and current time are passed in as
 * arguments, so the expected texts hold on any machine. The two checks that do use the system's
 * zone or clock compare loosely for that reason.
 */
#include <gtest/gtest.h>

#include "base/utf.h"
#include "present/time_text.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

// Day 0 is 1970-01-01 and earlier dates are negative. Year 0 exists and is a leap year: from
// -1-12-31 (-719529) to 0-03-01 (-719468) there are 61 days, which are 31 of January, 29 of
// February and one more.
TEST(TimeText, CivilDaysRoundTrip) {
  struct Case {
    std::int64_t y, m, d, days;
  } cases[] = {
      {1970, 1, 1, 0},      {1969, 12, 31, -1},     {2000, 3, 1, 11017},   {2024, 2, 29, 19782},
      {2026, 3, 5, 20517},  {1900, 3, 1, -25508},   {1600, 2, 29, -135081}, {0, 3, 1, -719468},
      {-1, 12, 31, -719529},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(civil_from_days(c.days), (CivilDate{c.y, c.m, c.d})) << c.days;
  }
  // Every day over four centuries, across both kinds of century year, reads back.
  for (std::int64_t day = -150000; day <= 150000; ++day) {
    // The range reaches about 410 years to each side of 1970. ASSERT stops at the first day that
    // fails, where EXPECT could report hundreds of thousands.
    CivilDate c = civil_from_days(day);
    ASSERT_EQ(days_from_civil(c.year, c.month, c.day), day);
  }
  // Month 13 carries over into January of the next year, so whoever takes fields from a text has
  // to check them first, as the cases of parse_rfc3339 demand.
  EXPECT_EQ(days_from_civil(2026, 13, 1), days_from_civil(2027, 1, 1));  // ranges are not checked
}

// The offset is subtracted to reach UTC, a missing offset means UTC, and a fraction of a second is
// dropped. For 2026-03-05T09:07:00Z, day 20517 gives 20517 × 86400 = 1772668800, and 9 h 7 min add
// 32820, which makes 1772701620. Second 60 is accepted and equals midnight of the next day, while
// 61 is refused. Days are checked against the real length of the month, so 29 February passes in
// 2024 and not in 2100. Fields must be digits only, with no sign.
TEST(TimeText, ParseRfc3339) {
  struct Case {
    const char* text;
    // Empty where the text must be refused. A separate empty value is needed because -1 and 0 are
    // both real times.
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"2026-03-05T09:07:00Z", 1772701620},
      {"2026-03-05T09:07:00.123Z", 1772701620},
      {"2026-03-05 09:07:00Z", 1772701620},
      {"2026-03-05T10:07:00+01:00", 1772701620},
      {"2026-03-05T09:07:00", 1772701620},
      {"2026-03-05T09:07:00.1234567+01:00", 1772698020},
      {"2026-03-05T09:07:00.5+01:00", 1772698020},
      {"2026-03-05T07:07:00-02:00", 1772701620},
      {"2026-03-05T09:07:00+01", std::nullopt},      // offset without minutes
      {"2026-03-05T09:07:00+0a:00", std::nullopt},
      {"2026-03-05T09:07", std::nullopt},
      {"2026-03-0xT09:07:00Z", std::nullopt},
      {"", std::nullopt},
      {"1969-12-31T23:59:59Z", -1},
      {"1970-01-01T00:00:00Z", 0},
      {"2024-02-29T23:30:00-01:00", 1709253000},     // 2024-03-01 00:30 UTC
      {"2024-03-01T00:30:00+01:00", 1709249400},     // 2024-02-29 23:30 UTC
      {"2026-03-05t09:07:00z", 1772701620},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2026-03-05T23:59:60Z", 1772755200},          // a leap second
      {"0000-01-01T00:00:00Z", -62167219200},
      {"9999-12-31T23:59:59-23:59", 253402387139},
      // Separators where they belong, fields in their ranges.
      {"4444444444444444444", std::nullopt},
      {"2026x03-05T09:07:00Z", std::nullopt},
      {"2026-03x05T09:07:00Z", std::nullopt},
      {"2026-03-05X09:07:00Z", std::nullopt},
      {"2026-03-05T09x07:00Z", std::nullopt},
      {"2026-03-05T09:07x00Z", std::nullopt},
      {"2026--5-05T09:07:00Z", std::nullopt},
      {"+026-03-05T09:07:00Z", std::nullopt},
      {"2026-00-05T09:07:00Z", std::nullopt},
      {"2026-13-05T09:07:00Z", std::nullopt},
      {"2026-03-00T09:07:00Z", std::nullopt},
      {"2026-03-32T09:07:00Z", std::nullopt},
      {"2026-02-29T09:07:00Z", std::nullopt},
      {"2100-02-29T09:07:00Z", std::nullopt},
      {"2026-04-31T09:07:00Z", std::nullopt},
      {"2026-03-05T24:00:00Z", std::nullopt},
      {"2026-03-05T09:60:00Z", std::nullopt},
      {"2026-03-05T09:07:61Z", std::nullopt},
      {"2026-03-05T09:07:00+24:00", std::nullopt},
      {"2026-03-05T09:07:00+01:60", std::nullopt},
      {"2026-03-05T09:07:00+01-00", std::nullopt},
      {"2026-03-05T09:07:00+-1:00", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_rfc3339(c.text), c.seconds) << c.text;
}

TEST(TimeText, LocalTextInFixedZones) {
  // Offsets are minutes east of UTC: 60 is +01:00 and -300 is -05:00.
  const LocalZone utc = fixed_offset_zone(0), plus_one = fixed_offset_zone(60), minus_five = fixed_offset_zone(-300);
  // The reading here is more lenient than in parse_rfc3339. Unreadable or negative seconds become
  // 00, and the short offset "+01" is ignored, so the time counts as UTC. A broken offset behind a
  // fraction, or a text without seconds, still gives nothing.
  struct Case {
    const char* text;
    // Chooses the form as well as the precision: true gives "2026-03-05 10:07:42", false gives "5.
    // 3. 2026 10:07" with no leading zeros in day and month.
    bool seconds;
    const LocalZone* zone;
    std::optional<std::string> want;
  } cases[] = {
      {"2026-03-05T09:07:00Z", false, &plus_one, "5. 3. 2026 10:07"},
      {"2026-03-05T09:07:00Z", false, &utc, "5. 3. 2026 09:07"},
      {"2026-03-05T09:07:42Z", true, &plus_one, "2026-03-05 10:07:42"},
      {"2026-03-05T09:07:xxZ", true, &plus_one, "2026-03-05 10:07:00"},
      {"2026-03-05T09:07:-1Z", true, &utc, "2026-03-05 09:07:00"},
      {"2026-03-05T09:07:+4Z", true, &utc, "2026-03-05 09:07:04"},
      {"2026-03-05T09:07:00+01", false, &utc, "5. 3. 2026 09:07"},     // short offset: UTC
      {"2026-03-05T09:07:00.5+01:00", false, &utc, "5. 3. 2026 08:07"},
      {"2026-03-05T09:07:00.5+0x:00", false, &utc, std::nullopt},
      {"2024-02-29T23:30:00-01:00", false, &utc, "1. 3. 2024 00:30"},
      {"2024-03-01T00:30:00+01:00", false, &utc, "29. 2. 2024 23:30"},
      {"2026-01-01T02:00:00Z", false, &minus_five, "31. 12. 2025 21:00"},
      {"1969-12-31T23:59:59Z", false, &utc, "31. 12. 1969 23:59"},
      {"2026-03-05T09:07", false, &utc, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(local_time_text(c.text, c.seconds, *c.zone), c.want) << c.text;

  // A zone may fail to convert a time. The result is then empty and does not fall back to UTC.
  const LocalZone failing = [](const CivilMinute&) { return std::optional<CivilMinute>(); };
  EXPECT_EQ(local_time_text("2026-03-05T09:07:00Z", false, failing), std::nullopt);
}

TEST(TimeText, SystemZoneIsSomeRealOffset) {
  // Whatever zone the test machine has, its text equals that of one fixed offset
  // within a day's zones, in quarter hours.
  for (const char* text : {"2026-07-01T12:00:00Z", "2026-01-15T23:50:00Z"}) {
    // Without a zone argument the system's zone is used. One instant lies in July and one in
    // January, so both halves of a daylight saving year are met, and 23:50 moves the date in zones
    // east of UTC.
    auto local = local_time_text(text, false);
    ASSERT_TRUE(local.has_value()) << text;
    bool found = false;
    // Tries the 113 quarter hours from -14:00 to +14:00 and stops at the first that gives the same
    // text.
    for (int q = -14 * 4; q <= 14 * 4 && !found; ++q) found = local_time_text(text, false, fixed_offset_zone(q * 15)) == local;
    EXPECT_TRUE(found) << text << " -> " << *local;
  }
}

// Characters are rearranged by position, with no parsing and no zone shift. A text too short to
// hold a time comes back unchanged.
TEST(TimeText, IsoTextPlain) {
  EXPECT_EQ(iso_text_plain("2026-03-05T09:07:00Z"), "05.03.2026 09:07");
  EXPECT_EQ(iso_text_plain("2026-03-05T09:07"), "05.03.2026 09:07");
  EXPECT_EQ(iso_text_plain("2026-03-05"), "2026-03-05");
  EXPECT_EQ(iso_text_plain(""), "");
}

// Cutting by byte position can split a letter, and the split part is then left out. In the third
// case the three-byte letter fills bytes 9 to 11: the day, bytes 8 and 9, keeps only "0", and the
// time, bytes 11 to 15, loses its first byte and becomes "09:0".
TEST(TimeText, IsoTextPlainKeepsOnlyWholeLetters) {
  struct Case {
    // The literals below are split after some hex escapes because an escape takes in every hex
    // digit that follows: "\x8D" joined to "09" would be read as one number.
    std::string_view text, want;
  } cases[] = {
      // a letter across the end of the day's two bytes
      {"2026-03-0\xC4\x8D" "09:07:00Z", "0.03.2026 09:07"},
      // a letter across the start of the day's two bytes
      {"2026-03\xC4\x8D" "5T09:07:00Z", "5.03.2026 09:07"},
      // a three-byte letter across the start of the time
      {"2026-03-0\xE2\x82\xAC" "09:07:00Z", "0.03.2026 09:0"},
      // a letter across the end of the year
      {"202\xC5\xBE" "03-05T09:07:00Z", "05.03.202 09:07"},
      {"\xC5\xA0tevilka: \xC4\x8D" "ez pol ure", "a:.il.\xC5\xA0te \xC4\x8D" "ez "},
  };
  for (const auto& c : cases) {
    const std::string got = iso_text_plain(c.text);
    EXPECT_EQ(got, c.want) << c.text;
    EXPECT_TRUE(is_valid_utf8(got)) << c.text;
  }
}

TEST(TimeText, RelativeAge) {
  // The same instant as the text in the next line; the two must change together, since each age is
  // added to this number.
  const std::int64_t t = 1772701620;  // 2026-03-05T09:07:00Z
  const json time = "2026-03-05T09:07:00Z";
  struct Case {
    std::int64_t age;
    const char* want;
  } cases[] = {
      {0, "pravkar"},         {59, "pravkar"},       {60, "pred 1 min"},  {3599, "pred 59 min"},
      {3600, "pred 1 h"},     {86399, "pred 23 h"},  {86400, "pred 1 d"}, {365 * 86400, "pred 365 d"},
      {-3600, "pravkar"},
  };
  // Units are cut down, not rounded: 3599 s is 59 min. Days are the largest unit, and a time in
  // the future counts as just now.
  for (const auto& c : cases) EXPECT_EQ(relative_time_text(time, t + c.age), c.want) << c.age;
  // A value that is no string means the event never happened, while a string that cannot be read
  // gives a dash. The short offset "+01" falls in the second group because the strict parser
  // decides here.
  EXPECT_EQ(relative_time_text(json(), t), "nikoli");
  EXPECT_EQ(relative_time_text(json(5), t), "nikoli");
  EXPECT_EQ(relative_time_text(json(true), t), "nikoli");
  EXPECT_EQ(relative_time_text(json::object(), t), "nikoli");
  EXPECT_EQ(relative_time_text(json("včeraj"), t), "—");
  EXPECT_EQ(relative_time_text(json("2026-03-05T09:07:00+01"), t), "—");
  EXPECT_EQ(relative_time_text(json("2000-01-01T00:00:00Z")).substr(0, 5), "pred ");  // the system clock
}

}  // namespace
}  // namespace vv::present
