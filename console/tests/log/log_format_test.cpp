/*
 * Pins down the text rules of the log, mostly as tables of input and expected output. Secrets in a
 * message are replaced by "…", an entry is laid out in fixed columns, repeated messages are held
 * back by class and time, and a plain event line is split into module, message and level. The
 * functions are called directly with fixed times, so no log file or clock is involved. Only the
 * rate check carries state from one call to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "log/log_format.h"

namespace vv::log {
namespace {

TEST(Masking, Table) {
  struct Case { const char* in; const char* out; };
  // A key word needs a separator and a value with content before anything is replaced; "bearer" is
  // the exception and takes a blank as well. The separator and the blanks around it are kept, and
  // an unquoted value ends at a blank, comma, "&" or line feed. The spelling "api_key" is not a
  // key word, while "api-key" is.
  const Case cases[] = {
      {"password=abc", "password=…"},  // short values are masked too
      {"password=abcdef rest", "password=… rest"},
      {"Authorization: Bearer abc.def", "Authorization: …"},
      {"Authorization: Basic dXNlcjpw", "Authorization: …"},
      {"bearer x", "bearer …"},
      {"bearer: ,x", "bearer: …,x"},    // after "bearer" even an empty value
      {R"({"refreshToken":"12345678","user":"ana"})", R"({"refreshToken":"…","user":"ana"})"},
      {"token", "token"},                 // key word at the very end
      {"token.", "token."},               // followed by a full stop: no separator
      {"tokens: abcdefgh", "tokens: …"},
      {"geslo = šifra123, naprej", "geslo = …, naprej"},
      {"TICKET=xyzxyzxyz&a=1", "TICKET=…&a=1"},
      {"api-key: k1 api_key: k2", "api-key: … api_key: k2"},
      {"token=", "token="},               // nothing after the separator
      {"token= &x", "token= &x"},          // empty value
      {"brez skrivnosti: čšž", "brez skrivnosti: čšž"},
      {"passw:ab\ncookie=c", "passw:…\ncookie=…"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_secrets(c.in), c.out) << c.in;
}

// Shapes of real messages that once let a secret through, and values that are
// no secret and keep their form.
TEST(Masking, LeakingShapes) {
  struct Case { const char* in; const char* out; };
  // The closing quote must be escaped to the same depth as the opening one. In the row with
  // "a\\\"b c", one backslash before the quote opens and closes the value, so the quote with three
  // backslashes belongs to the secret. In plain JSON an even run of backslashes, as in "ab\\",
  // leaves the quote free to close. For Authorization one "…" covers both scheme and credential,
  // and the word after them survives.
  const Case cases[] = {
      // a value after a tab or a line break
      {"password:\tsecret1", "password:\t…"},
      {"token:\nabc123 rest", "token:\n… rest"},
      {"geslo=\r\nabc", "geslo=\r\n…"},
      {"cookie=a\tb", "cookie=…\tb"},
      // JSON carried inside a JSON string
      {R"({\"refreshToken\":\"rt_abc123\"})", R"({\"refreshToken\":\"…\"})"},
      {R"(x={\"token\":\"a\\\"b c\", \"n\":1})", R"(x={\"token\":\"…\", \"n\":1})"},
      {R"({\"token\":abc\"})", R"({\"token\":…\"})"},
      // any Authorization scheme with its credential
      {"Authorization: Token abc123", "Authorization: …"},
      {"authorization=Negotiate YIIabc== next", "authorization=… next"},
      {"Authorization:\tDigest\tqwe rest", "Authorization:\t… rest"},
      {"Authorization: abc123", "Authorization: …"},
      // quoted values run to their closing quote
      {R"({"password":"ab cd","u":1})", R"({"password":"…","u":1})"},
      {R"({"secret":"a,b&c}d"})", R"({"secret":"…"})"},
      {R"({"password":"ab\"cd ef"})", R"({"password":"…"})"},
      {R"({"password":"ab\\","u":"ana"})", R"({"password":"…","u":"ana"})"},
      {"password='a b' x", "password='…' x"},
      {"token: \"abc def", "token: \"…"},
      // values of punctuation alone stay
      {"POST /api/auth/refresh -> 200 · 12 ms", "POST /api/auth/refresh -> 200 · 12 ms"},
      {"refresh -> 401", "refresh -> 401"},
      {"token: --- x", "token: --- x"},
      {R"({"password":"","user":"ana"})", R"({"password":"","user":"ana"})"},
      // every value with content, whatever its length
      {"password=a", "password=…"},
      {"pin geslo: 7", "pin geslo: …"},
      {"token=š", "token=…"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_secrets(c.in), c.out) << c.in;
}

TEST(Layout, HeadColumnsAndContinuation) {
  const WallTime t{2026, 3, 5, 9, 7, 12, 345};
  const std::string line = format_entry(t, 41'208, Level::Info, "prijava", "main", "sporočilo", 0);
  EXPECT_EQ(line, "2026-03-05 09:07:12.345 | +   41.208 | INFO  | prijava  | main     | sporočilo\n");
  // The head is 23 characters of time, 10 of elapsed seconds, 5 of level and twice 8 for module
  // and thread, plus five separators of 3, which gives 69.
  EXPECT_EQ(line.find("sporočilo"), 69u);

  // A long module is written whole and pushes the columns right, but a long thread name is cut to
  // 8 characters. The carriage return and the final line feed of the message are dropped, so no
  // empty continuation follows.
  const std::string multi = format_entry(t, 5, Level::Warn, "namestitev", "remote-keyboard-hook", "a\r\nb\n", 0);
  const std::string prefix = "\n" + std::string(74, ' ') + "↳ ";
  // Counted in bytes: the line feed, 74 blanks, 3 for the arrow in UTF-8 and 1 blank.
  EXPECT_EQ(prefix.size(), 79u);
  EXPECT_EQ(multi, "2026-03-05 09:07:12.345 | +    0.005 | WARN  | namestitev | remote-k | a" + prefix + "b\n");

  // An empty line inside the message still gets its own arrow. Elapsed time past 99,999 seconds
  // widens its column by one instead of being cut.
  const std::string empty_lines = format_entry(t, 123'456'789, Level::Error, "x", "-", "a\n\nc", 0);
  EXPECT_NE(empty_lines.find("+123456.789 | ERROR | x        | -        | a" + prefix + prefix + "c\n"),
            std::string::npos);
  EXPECT_EQ(format_entry(t, 0, Level::Debug, "m", "t", "", 0).substr(39), "DEBUG | m        | t        | \n");
}

TEST(Layout, HeldBackSuffix) {
  const WallTime t{2026, 1, 2, 3, 4, 5, 6};
  // The last argument is the number of entries held back before this one; with 0, as in the layout
  // tests, no suffix is added.
  const std::string line = format_entry(t, 0, Level::Info, "rate", "main", "recv 5", 2);
  EXPECT_TRUE(line.ends_with("recv 5   (+2 enakih izpuščenih)\n")) << line;
}

TEST(RateClasses, Table) {
  // The class is the key under which repeats are counted, and no value means the entry is never
  // held back. Module names match by exact case, and "DeviceMetrics" must be the whole word.
  EXPECT_EQ(rate_class("rate", "recv 12 kB"), "rate:recv");
  EXPECT_EQ(rate_class("clipboard", "sync done"), "clipboard:sync");
  EXPECT_EQ(rate_class("audio", "frames 10"), "audio:frames");
  EXPECT_EQ(rate_class("event", "DeviceMetrics"), "event:DeviceMetrics");
  EXPECT_FALSE(rate_class("event", "DeviceMetrics2").has_value());
  EXPECT_EQ(rate_class("seja", "12 frames came direct"), "frames came direct");
  EXPECT_FALSE(rate_class("Rate", "recv").has_value());
}

TEST(RateClasses, HoldsBackInfoForTenSecondsAndCounts) {
  // An empty entry means the class has not been seen yet. A returned number says write, and tells
  // how many were held back since the last one written; no value says hold back. The calls share
  // this entry, so their order and times matter.
  std::optional<RateEntry> e;
  EXPECT_EQ(rate_admit(e, 0, Level::Info), 0u);
  EXPECT_FALSE(rate_admit(e, 1000, Level::Info).has_value());
  EXPECT_FALSE(rate_admit(e, 9999, Level::Debug).has_value());
  EXPECT_EQ(rate_admit(e, 10'000, Level::Info), 2u);  // window restarts here
  EXPECT_FALSE(rate_admit(e, 12'000, Level::Info).has_value());
  // Only the entry at 12,000 was held since the restart at 10,000, hence 1. Passing a warning also
  // clears the count.
  EXPECT_EQ(rate_admit(e, 12'001, Level::Warn), 1u);  // WARN always goes through
  EXPECT_FALSE(rate_admit(e, 12'002, Level::Info).has_value());
}

TEST(EventLines, Table) {
  struct Case { const char* line; const char* module; const char* message; Level level; };
  // A tag before the colon may have at most 12 characters and no blank, so the 13-letter one falls
  // back to "dogodek" with the whole line as message. A known first word such as "toast" also
  // serves as module, but only if text follows it.
  const Case cases[] = {
      {"p2p: answer refused", "p2p", "answer refused", Level::Warn},
      {"realtime: povezava prekinjena", "realtime", "povezava prekinjena", Level::Info},
      {"ws: zaprto", "ws", "zaprto", Level::Warn},
      {"update check: napaka", "update", "check: napaka", Level::Warn},
      {"update 1.4.73 staged", "update", "1.4.73 staged", Level::Warn},
      {"event DeviceMetrics", "event", "DeviceMetrics", Level::Info},
      {"Zaključek vseh sej ni bil potrjen v 15 sekundah.", "dogodek",
       "Zaključek vseh sej ni bil potrjen v 15 sekundah.", Level::Info},
      {"keyboard hook failed", "dogodek", "keyboard hook failed", Level::Warn},
      {"abcdefghijklm: x", "dogodek", "abcdefghijklm: x", Level::Info},
      {"abcdefghijkl: x", "abcdefghijkl", "x", Level::Info},
      {": prazno", "", "prazno", Level::Info},
      {"toast Shranjeno", "toast", "Shranjeno", Level::Info},
      {"toast", "dogodek", "toast", Level::Info},
      // The session's input lines: a blank inside "input test" makes it no tag, so the word decides.
      {"input test: image 0 84 960 540, foreground true", "input", "test: image 0 84 960 540, foreground true",
       Level::Info},
      {"input frame [130, 1, 0]", "input", "frame [130, 1, 0]", Level::Info},
  };
  for (const auto& c : cases) {
    const EventRoute r = route_event(c.line);
    EXPECT_EQ(r.module, c.module) << c.line;
    EXPECT_EQ(r.message, c.message) << c.line;
    EXPECT_EQ(r.level, c.level) << c.line;
  }
}

}  // namespace
}  // namespace vv::log
