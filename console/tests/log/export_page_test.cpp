/*
 * Checks the way from log text back to rows and on into the page: text is cut into lines, lines
 * become six-field rows, and rows plus an info string land inside the page's script.
 */
#include <gtest/gtest.h>

#include "log/export_page.h"

namespace vv::log {
namespace {

const std::string k_time = "2026-03-05 09:07:01.123";

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  append_lines(text, lines);
  return lines;
}

TEST(ExportRows, EntriesAndContinuations) {
  const std::string text =
      "   ↳ orphan continuation\r\n" + k_time + " | +    1.250 | INFO  | zagon    | main     | prva\r\n" +
      "                                                                          ↳ druga\n"
      "                                                                          ↳↳  tretja\n" +
      k_time + " | +    2.000 | WARN  | namestitev | -        | a | b | c\n";
  // The arrow line ahead of the first entry has no row to join and is dropped. Later ones go into
  // the message after a line feed, without indent, arrows or blanks, so "↳↳  tretja" adds
  // "tretja".
  const auto rows = rows_from_lines(lines_of(text));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (ExportRow{k_time, "+    1.250", "INFO", "zagon", "main", "prva\ndruga\ntretja"}));
  EXPECT_EQ(rows[1][3], "namestitev");  // a long module word still gives a row
  EXPECT_EQ(rows[1][5], "a | b | c");   // the message keeps further separators
}

TEST(ExportRows, LineSplitting) {
  EXPECT_EQ(lines_of("a\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(lines_of("a\r\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(lines_of("").empty());
}

TEST(ExportPage, EscapesTheScriptEnd) {
  const std::vector<ExportRow> rows{{k_time, "+0.000", "ERROR", "panic", "main", "</script><b>x</b>"}};
  const std::string page = build_page("reriziv 1.4.72 · 1 vrstic · C:\\<d>", rows);
  // Escaping "<" alone is enough to keep a message from closing the script element, so "/" and ">"
  // stay as they are. In INFO the backslash is doubled as well.
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
  EXPECT_NE(page.find(R"(["2026-03-05 09:07:01.123","+0.000","ERROR","panic","main","\u003c/script>\u003cb>x\u003c/b>"])"),
            std::string::npos);
  EXPECT_NE(page.find(R"(const INFO="reriziv 1.4.72 · 1 vrstic · C:\\\u003cd>";)"), std::string::npos);
  EXPECT_EQ(page.find("__INFO__"), std::string::npos);
  EXPECT_EQ(page.find("/*DATA*/"), std::string::npos);
  EXPECT_NE(page.find("<title>Dnevnik konzole Velostran Vuvi</title>"), std::string::npos);
}

}  // namespace
}  // namespace vv::log
