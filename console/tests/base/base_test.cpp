#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/channel.h"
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
}

}  // namespace
}  // namespace vv
