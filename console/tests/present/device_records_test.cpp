/*
 * Checks how device records are merged and read, and how a device's state, user, addresses and
 * initials become text and colour for display. Records are built as JSON, by a helper or in place,
 * handed to the functions under test, and the results compared as ids or finished strings. The
 * tests share no state and can run in any order. Many inputs carry the wrong type or lack a key,
 * since such a record has to give an empty or fallback value and not an exception.
 */
#include <gtest/gtest.h>

#include "records/device_records.h"
#include "present/device_state.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

// Empty times are left out altogether, so those records test a missing key and not an empty
// string. Both are tested by their first character and must not be null.
json device(const char* id, const char* customer, const char* host, const char* mac, const char* registered = "",
            const char* seen = "") {
  json d = {{"id", id}, {"customerId", customer}, {"hostname", host}, {"primaryMac", mac}};
  if (*registered) d["registeredAt"] = registered;
  if (*seen) d["lastSeenAt"] = seen;
  return d;
}

// Keeps the order of the rows, so a comparison checks places as well as survivors. A row that is
// no object or has no id shows as "?".
std::vector<std::string> ids(const std::vector<records::DeviceRecord>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.is_object() && r.contains("id") ? r["id"].get<std::string>() : "?");
  return out;
}

// Two records are the same device when customer, host and MAC agree, with the host trimmed and its
// case ignored, and the MAC compared without separators or case: " pc-01 " with aabbccddeeff meets
// "PC-01" with AA:BB:CC:DD:EE:FF. The later registration wins, then the later contact, then the
// greater id.
TEST(DeviceRecords, DuplicateRegistrationsMerge) {
  struct Case {
    const char* what;
    std::vector<json> in;
    std::vector<std::string> kept;
  } cases[] = {
      {"later registration wins and keeps the first place",
       {device("a", "c1", "PC-01", "AA:BB:CC:DD:EE:FF", "2026-03-05T09:07:00Z"), device("x", "c1", "other", "112233445566"),
        device("b", "c1", " pc-01 ", "aabbccddeeff", "2026-03-06T09:07:00Z")},
       {"b", "x"}},
      {"earlier registration is dropped",
       {device("a", "c1", "PC-01", "AA-BB-CC-DD-EE-FF", "2026-03-06T09:07:00Z"),
        device("b", "c1", "pc-01", "aabbccddeeff", "2026-03-05T09:07:00Z")},
       {"a"}},
      {"equal registration: later contact",
       {device("a", "c1", "pc", "aabbccddeeff", "2026-03-05T09:07:00Z", "2026-03-07T00:00:00Z"),
        device("b", "c1", "PC", "aabbccddeeff", "2026-03-05T09:07:00+00:00", "2026-03-06T00:00:00Z")},
       {"a"}},
      {"equal times: greater id",
       {device("a", "c1", "pc", "aabbccddeeff", "2026-03-05T09:07:00Z"), device("b", "c1", "pc", "aabbccddeeff", "2026-03-05T09:07:00Z")},
       {"b"}},
      {"a microsecond later counts",
       {device("b", "c1", "pc", "aabbccddeeff", "2026-03-05T09:07:00.000001+00:00"),
        device("a", "c1", "pc", "aabbccddeeff", "2026-03-05T09:07:00Z")},
       {"b"}},
      {"different customers stay",
       {device("a", "c1", "pc", "aabbccddeeff"), device("b", "c2", "pc", "aabbccddeeff")},
       {"a", "b"}},
      {"unusable MACs and empty hosts are never merged",
       {device("a", "c", "pc", "00-00-00-00-00-00"), device("b", "c", "pc", "00:00:00:00:00:00"),
        device("c", "c", "pc", "FF:FF:FF:FF:FF:FF"), device("d", "c", "pc", "ffffffffffff"),
        device("e", "c", "pc", "aabbccddeef"), device("f", "c", "pc", "aabbccddeef"),
        device("g", "c", "pc", "aabbccddeeg0"), device("h", "c", "pc", "aabbccddeeg0"),
        device("i", "c", "  ", "aabbccddeeff"), device("j", "c", "", "aabbccddeeff")},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
      {"records that are not objects stay", {json(5), device("a", "c", "pc", "aabbccddeeff")}, {"?", "a"}},
  };
  // A MAC can identify a device only as twelve hex digits that are not all 0 or all F; the cases
  // with eleven digits or a "g" stay apart even though their texts are equal.
  for (auto& c : cases) EXPECT_EQ(ids(records::drop_duplicate_devices(c.in)), c.kept) << c.what;

  std::vector<json> disabled = {device("a", "c1", "pc", "aabbccddeeff", "2026-03-05T09:07:00Z"),
                                device("b", "c1", "pc", "aabbccddeeff", "2026-03-06T09:07:00Z")};
  // Without the flag the later registration, b, would replace a. A disabled record takes no part
  // in merging, so both stay.
  disabled[1]["isDisabled"] = true;
  EXPECT_EQ(ids(records::drop_duplicate_devices(disabled)), (std::vector<std::string>{"a", "b"}));
  // The customer's own text cannot borrow the host's letters to meet another key.
  EXPECT_EQ(ids(records::drop_duplicate_devices({device("a", "c1", "pc", "aabbccddeeff"), device("b", "c1p", "c", "aabbccddeeff")})),
            (std::vector<std::string>{"a", "b"}));
}

// The zone mark is dropped and the fraction filled with zeros to six digits, so .5 becomes
// .500000, while a seventh digit is kept. A value that is not text gives just the fraction,
// ".000000".
TEST(DeviceRecords, JsonTimestamp) {
  struct Case {
    json value;
    const char* want;
  } cases[] = {
      {"2026-03-05T09:07:00Z", "2026-03-05T09:07:00.000000"},
      {"2026-03-05T09:07:00+00:00", "2026-03-05T09:07:00.000000"},
      {"2026-03-05T09:07:00+00:00+00:00Z", "2026-03-05T09:07:00+00:00+00:00.000000"},  // Z first: the marks stay
      {"2026-03-05T09:07:00.5Z", "2026-03-05T09:07:00.500000"},
      {"2026-03-05T09:07:00.1234567Z", "2026-03-05T09:07:00.1234567"},
      {json(), "."  "000000"},
      {json(5), ".000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(records::json_timestamp(json{{"t", c.value}}, "t"), c.want) << c.value.dump();
  // Without a closing Z every trailing +00:00 goes. With one, as in the table's third case, only
  // the Z is removed.
  EXPECT_EQ(records::json_timestamp(json{{"t", "2026-03-05T09:07:00+00:00+00:00"}}, "t"), "2026-03-05T09:07:00.000000");
  EXPECT_EQ(records::json_timestamp(json("x"), "t"), ".000000");
}

// Numbers of any JSON kind are rounded to whole percent, 99.6 to 100 and 12.6 to 13. Text is not
// converted, so "12" gives an empty string.
TEST(DeviceRecords, FieldReadersAndPercent) {
  json r = {{"cpuPercent", 99.6}, {"ramPercent", 12.6}, {"diskPercent", "12"}, {"x", 7}, {"u", 3u}, {"isFavorite", "true"}};
  EXPECT_EQ(records::lookup_device_field(r, "cpuPercent"), "100 %");
  EXPECT_EQ(records::lookup_device_field(r, "ramPercent"), "13 %");
  EXPECT_EQ(records::lookup_device_field(r, "diskPercent"), "");
  EXPECT_EQ(records::lookup_device_field(r, "x"), "7 %");
  EXPECT_EQ(records::lookup_device_field(r, "u"), "3 %");
  EXPECT_EQ(records::lookup_device_field(r, "missing"), "");
  // A value far beyond any percentage is still written out whole.
  const json huge = {{"a", 1e100}, {"b", -1.7976931348623157e308}};
  // One followed by a hundred digits, then the two characters of " %". The lowest double below
  // needs even more: a minus sign, 309 digits and the same ending.
  EXPECT_EQ(records::lookup_device_field(huge, "a").size(), 101u + 2);
  // Only the leading digits are compared, because the double nearest to 1e100 is not exactly that
  // power of ten and its later digits are not zeros.
  EXPECT_TRUE(records::lookup_device_field(huge, "a").starts_with("1000000000000000"));
  EXPECT_EQ(records::lookup_device_field(huge, "b").size(), 1u + 309 + 2);
  EXPECT_TRUE(records::lookup_device_field(huge, "b").ends_with(" %"));
  // The text "true" is not a JSON boolean and so does not set the flag. The readers do not convert
  // between types, just as the number 7 is no text in the next check.
  EXPECT_FALSE(records::device_flag(r, "isFavorite"));
  EXPECT_EQ(records::device_text(r, "x"), "");
  EXPECT_EQ(records::device_number(json("x"), "x"), std::nullopt);
}

// The rows of a reply are merged as well: registrations "1" and "2" leave only b, whatever `total`
// says. Anything but an object with an array under `items`, even a bare array, gives no rows.
TEST(DeviceRecords, ListReplyRows) {
  json reply = {{"items", json::array({device("a", "c", "pc", "aabbccddeeff", "1"), device("b", "c", "pc", "aabbccddeeff", "2")})},
                {"total", 2}};
  EXPECT_EQ(ids(records::device_list_rows(reply)), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(records::device_list_rows(json::array({1})).empty());
  EXPECT_TRUE(records::device_list_rows(json{{"items", 5}}).empty());
}

// State and reason must match in exact case. The reason matters only for Offline, where
// DeviceShutdown turns "Nedosegljiv" into "Ugasnjen"; a state with no caption is shown as it came.
TEST(DeviceState, Captions) {
  struct Case {
    const char* state;
    const char* reason;
    const char* caption;
  } cases[] = {
      {"Online", "", "Na zvezi"},        {"Offline", "DeviceShutdown", "Ugasnjen"}, {"Offline", "deviceshutdown", "Nedosegljiv"},
      {"Offline", "", "Nedosegljiv"},    {"Busy", "", "V seji"},                    {"Connecting", "", "Povezovanje"},
      {"Reconnecting", "", "Ponovno povezovanje"}, {"Booting", "", "Zaganjanje"},  {"ShuttingDown", "", "Izklapljanje"},
      {"Installing", "", "Nameščanje"}, {"Updating", "", "Posodabljanje"},      {"Sleeping", "", "Spanje"},
      {"online", "", "online"},          {"", "", ""},                              {"Online", "DeviceShutdown", "Na zvezi"},
  };
  for (const auto& c : cases) EXPECT_EQ(device_state_caption(c.state, c.reason), c.caption) << c.state << "/" << c.reason;
}

TEST(DeviceState, Colours) {
  const kit::Palette& p = kit::palette_light;
  for (const char* s : {"Online", "Busy", "Healthy"}) EXPECT_EQ(state_colour(p, s), p.success) << s;
  for (const char* s : {"Warning", "Booting", "Updating", "Connecting", "Installing", "Reconnecting"})
    EXPECT_EQ(state_colour(p, s), p.warning) << s;
  EXPECT_EQ(state_colour(p, "Critical"), p.danger);
  // Anything not listed above falls back to the neutral border colour, including known names in
  // the wrong case, so "critical" does not show as danger.
  for (const char* s : {"Offline", "Sleeping", "ShuttingDown", "online", "", "critical"})
    EXPECT_EQ(state_colour(p, s), p.border_strong) << s;
}

// A lock outranks idle time. Up to 300 seconds, negative values included, the user counts as
// active; from 301 the whole minutes are shown, 301 / 60 giving 5. An idle time that is a fraction
// or too large for a signed 64-bit number is ignored, leaving "prijavljen".
TEST(DeviceState, PresenceLine) {
  struct Case {
    json record;
    const char* want;
  } cases[] = {
      {{{"state", "Online"}, {"presence", {{"userName", "ana"}, {"idleSeconds", 300}}}}, "ana · aktiven"},
      {{{"state", "Online"}, {"presence", {{"userName", "ana"}, {"idleSeconds", -5}}}}, "ana · aktiven"},
      {{{"state", "Online"}, {"presence", {{"userName", "ana"}, {"idleSeconds", 301}}}}, "ana · odsoten 5 min"},
      {{{"state", "Busy"}, {"presence", {{"userName", "ana"}, {"locked", true}, {"idleSeconds", 9}}}}, "ana · zaklenjen"},
      {{{"state", "Online"}, {"presence", {{"userName", "ana"}, {"idleSeconds", 12.5}}}}, "ana · prijavljen"},
      {{{"state", "Online"}, {"presence", {{"userName", "ana"}, {"idleSeconds", 18446744073709551615ull}}}}, "ana · prijavljen"},
      {{{"state", "Online"}, {"presence", {{"userName", ""}, {"locked", false}}}}, " · prijavljen"},
      {{{"state", "Busy"}, {"presence", "ana"}}, "nihče ni prijavljen"},
      {{{"state", "Busy"}, {"presence", {{"userName", 5}}}}, "nihče ni prijavljen"},
      {{{"state", "Busy"}, {"presence", nullptr}}, ""},
      {{{"state", "Busy"}}, ""},
      {{{"state", "Offline"}, {"presence", {{"userName", "ana"}}}}, ""},
      {json("Online"), ""},
  };
  // A missing or null presence gives an empty line, as does an offline device. A presence without
  // a text user name means nobody is signed in, but an empty name still counts as a name.
  for (const auto& c : cases) EXPECT_EQ(presence_line(c.record), c.want) << c.record.dump();
}

// Equal addresses are shown once. A local address that is not text counts as absent, while an
// empty one counts as present and leaves the separator in front.
TEST(DeviceState, NetworkLine) {
  EXPECT_EQ(network_line(json{{"localIp", "10.0.0.5"}, {"publicIp", "10.0.0.5"}}), "10.0.0.5");
  EXPECT_EQ(network_line(json{{"localIp", "10.0.0.5"}, {"publicIp", "193.2.1.1"}}), "10.0.0.5 · 193.2.1.1");
  EXPECT_EQ(network_line(json{{"publicIp", "193.2.1.1"}, {"localIp", 5}}), "193.2.1.1");
  EXPECT_EQ(network_line(json{{"localIp", ""}, {"publicIp", "193.2.1.1"}}), " · 193.2.1.1");
  EXPECT_EQ(network_line(json::object()), "");
}

// Words end at spaces, dots, hyphens and underscores, and those that begin with a digit are passed
// over, so "1a b" gives B. Two words give a letter each; a single one gives its first two, as
// PC-01 does.
TEST(DeviceState, Initials) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"Janez Novak", "JN"}, {"ana-marija.kos", "AM"}, {"PC-01", "PC"}, {"x", "X"}, {"123 456", "?"}, {"", "?"},
      {"šolski računalnik", "ŠR"}, {"ßa", "SSA"}, {"  _ .  ", "?"}, {"1a b", "B"}, {"Žiga 2 Čuk", "ŽČ"}, {"élan", "ÉL"},
  };
  // Letters are whole characters, not bytes, and raising case may lengthen them: "ßa" becomes SSA,
  // so the result can exceed two letters. With no usable word it is "?".
  for (const auto& c : cases) EXPECT_EQ(initials(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace vv::present
