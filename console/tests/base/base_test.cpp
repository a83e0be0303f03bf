#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/channel.h"
#include "base/json_text.h"
#include "base/result.h"
#include "base/threads.h"
#include "base/utf.h"

namespace vv {
namespace {

TEST(Utf, RoundTripsSlovenianAndAstral) {
  const std::string text = "Šola čćžđ – naprava \xF0\x9F\x98\x80";
  const std::wstring wide = widen(text);
  EXPECT_EQ(wide.substr(0, 4), L"\u0160ola");
  EXPECT_EQ(wide.back(), static_cast<wchar_t>(0xDE00));
  EXPECT_EQ(narrow(wide), text);
}

TEST(Utf, InvalidInputBecomesReplacementCharacter) {
  struct Case { std::string in; std::string out; bool valid; };
  const Case cases[] = {
      {"abc", "abc", true},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b", false},
      {"\xC3", "\xEF\xBF\xBD", false},                 // truncated sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
      {"\xC4\x8D", "\xC4\x8D", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
  }
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  EXPECT_EQ(narrow(lone), "a\xEF\xBF\xBD" "b");
}

TEST(Utf, HeadsAndTailsNeverSplitACharacter) {
  const std::string text = "a\xC4\x8D" "b\xF0\x9F\x98\x80" "c";  // a č b 😀 c
  EXPECT_EQ(utf8_head(text, 2), "a");
  EXPECT_EQ(utf8_head(text, 3), "a\xC4\x8D");
  EXPECT_EQ(utf8_head(text, 6), "a\xC4\x8D" "b");
  EXPECT_EQ(utf8_head(text, 100), text);
  EXPECT_EQ(utf8_head_chars(text, 2), "a\xC4\x8D");
  EXPECT_EQ(utf8_head_chars(text, 4), "a\xC4\x8D" "b\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_head_chars(text, 100), text);
  EXPECT_EQ(utf8_head_chars("a\xFF\xFF" "b", 3), "a\xFF\xFF");
  EXPECT_EQ(utf8_tail(text, 2), "c");
  EXPECT_EQ(utf8_tail(text, 5), "\xF0\x9F\x98\x80" "c");
  EXPECT_EQ(utf8_tail(text, 7), "b\xF0\x9F\x98\x80" "c");  // starts inside "č": from the next character
  EXPECT_EQ(utf8_tail(text, 8), "\xC4\x8D" "b\xF0\x9F\x98\x80" "c");
  const std::wstring wide = widen(text);  // a č b, a surrogate pair, c
  EXPECT_EQ(utf16_head(wide, 3), L"a\u010Db");
  EXPECT_EQ(utf16_head(wide, 4), L"a\u010Db");  // not the pair's first half alone
  EXPECT_EQ(utf16_head(wide, 5), wide.substr(0, 5));
  EXPECT_EQ(utf16_head(wide, 100), wide);
  const wchar_t stray_low[] = {L'a', static_cast<wchar_t>(0xDE00), 0};
  EXPECT_EQ(utf16_head(stray_low, 1), L"a");
  // A run of stray continuation bytes is cut within three of them.
  EXPECT_EQ(utf8_head(std::string(10, '\x80'), 8).size(), 5u);
  // The repair's result has exactly its own size: one allocation, no slack.
  const std::string repaired = to_valid_utf8(std::string(1000, '\xFF'));
  EXPECT_EQ(repaired.size(), 3000u);
  EXPECT_EQ(repaired.capacity(), 3000u);
}

TEST(Utf, AsciiCaseIsIgnoredAndNothingElse) {
  struct Case { std::string a, b; bool equal; };
  const Case cases[] = {
      {"ABCdef09", "abcDEF09", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by 32 too: only letters fold
      {"@", "`", false},
      {"\xC4\x8C", "\xC4\x8D", false},  // Č and č: not ASCII, compared as bytes
      {"Pisarna 1", "pisarna 1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(equal_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonText, NestingIsLimitedAndEverythingElseParses) {
  struct Case { std::string text; bool ok; const char* error; };
  const Case cases[] = {
      {nested(64), true, nullptr},
      {nested(65), false, "JSON je gnezden pregloboko (več kot 64 ravni)."},
      // A realtime event nested 13,000 levels (26 KB) overflowed the stack of
      // whoever dumped or copied it.
      {nested(13000), false, "JSON je gnezden pregloboko (več kot 64 ravni)."},
      {std::string(32, '{') + "\"a\":" + nested(40), false, "JSON je gnezden pregloboko (več kot 64 ravni)."},
      // Brackets inside strings do not count, escaped quotes do not end them.
      {"[\"" + std::string(100, '[') + "\\\"{{{\"]", true, nullptr},
      {"{\"a\":\"}}}}\",\"b\":" + nested(63) + "}", true, nullptr},
      {"", false, "Besedilo ni veljaven JSON."},
      {"{\"a\":", false, "Besedilo ni veljaven JSON."},
      {"\"\xFF\"", false, "Besedilo ni veljaven JSON."},
      {"]]]]", false, "Besedilo ni veljaven JSON."},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_json(c.text);
    ASSERT_EQ(parsed.ok(), c.ok) << c.text.substr(0, 80);
    if (c.ok) {
      // Dumping walks the value recursively: within the limit it must work.
      EXPECT_FALSE(parsed->dump().empty());
      EXPECT_TRUE(parse_json_or_none(c.text).has_value());
    } else {
      EXPECT_EQ(parsed.error().message, c.error) << c.text.substr(0, 80);
      EXPECT_FALSE(parse_json_or_none(c.text).has_value());
    }
  }
}

TEST(Result, CarriesValueOrError) {
  Result<int> good = 5;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 5);
  Result<int> bad = Error{"Ni najdeno.", std::string("gone"), 404, 0};
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().status, 404);
  EXPECT_EQ(bad.error().code.value(), "gone");
  Status st = make_error("x");
  EXPECT_FALSE(st);
  EXPECT_EQ(st.error().message, "x");
}

TEST(Threads, NamesMainNamedAndUnnamed) {
  EXPECT_EQ(threads::current_name(), "main");
  auto ch = make_channel<std::string>();
  auto t = threads::spawn("log-sys", [ch] { ch->send(threads::current_name()); });
  t.join();
  std::thread plain([ch] { ch->send(threads::current_name()); });
  plain.join();
  EXPECT_EQ(ch->try_recv().value(), "log-sys");
  EXPECT_EQ(ch->try_recv().value(), "-");
  EXPECT_FALSE(ch->try_recv().has_value());
  // A name is kept up to 63 bytes.
  const std::string long_name(70, 'n');
  threads::spawn(long_name, [ch] { ch->send(threads::current_name()); }).join();
  EXPECT_EQ(ch->try_recv().value(), long_name.substr(0, 63));
}

}  // namespace
}  // namespace vv
