/*
 * Checks how the text a check script prints becomes findings, and how the script itself is put
 * together. Lines starting with "KX|" carry a level word, a title and a detail; other lines are
 * gathered into one last finding titled "Drugi izpis". The table runs each output through both
 * readers, parse_script_output, which returns owning findings, and read_script_output, whose views
 * are copied out with owned(), so the two must agree. Later tests pin the limits on lines, bytes
 * and characters, the fixed prelude, and the quoting of the host name in the built script.
 */
#include "checks/script_findings.h"

#include <gtest/gtest.h>

#include "checks/check_catalogue.h"

namespace vv::checks {
namespace {

using L = FindingLevel;

struct OutputCase {
  const char* name;
  std::string output;
  std::vector<ScriptFinding> want;
};

TEST(ScriptOutput, Table) {
  // The level word must match exactly: "opoz", " OK", "OK " and "HUH" all fall back to Info while
  // title and detail are still read. Only the first two bars after the prefix split, so "a|b|c"
  // gives title "a" and detail "b|c". Titles are trimmed on both sides, and a no-break space (C2
  // A0) at the end of a line counts as a blank. In the invalid input each bad byte becomes its own
  // U+FFFD: the cut-off pair E2 82 gives two, the surrogate ED A0 80 gives three.
  const std::vector<OutputCase> cases = {
      {"empty", "", {}},
      {"blank lines only", "\n  \r\n\t\n", {}},
      {"one finding", "KX|OK|Prehod|odgovarja v 3 ms\n", {{"Prehod", "odgovarja v 3 ms", L::Ok}}},
      {"bars in the detail", "KX|INFO|a|b|c", {{"a", "b|c", L::Info}}},
      {"no detail", "KX|NAPAKA|x\n", {{"x", "", L::Napaka}}},
      {"word only", "KX|OPOZ\n", {{"", "", L::Opoz}}},
      {"prefix only", "KX|\n", {{"", "", L::Info}}},
      {"lower case word", "KX|opoz|a|b\n", {{"a", "b", L::Info}}},
      {"blank before word", "KX| OK|a|b\n", {{"a", "b", L::Info}}},
      {"blank after word", "KX|OK |a|b\n", {{"a", "b", L::Info}}},
      {"indented is other output", "  KX|OK|a|b\n", {{"Drugi izpis", "KX|OK|a|b", L::Info}}},
      {"crlf and trailing blanks", "KX|OK|a|b  \r\nKX|NAPAKA| t |d\xC2\xA0\r\n",
       {{"a", "b", L::Ok}, {"t", "d", L::Napaka}}},
      {"other output after findings", "abc\nKX|OPOZ|w|d\n def \n",
       {{"w", "d", L::Opoz}, {"Drugi izpis", "abc \xC2\xB7 def", L::Info}}},
      {"unknown word", "KX|HUH|a|b", {{"a", "b", L::Info}}},
      {"invalid bytes read as replacements", "KX|OK|a\xFF" "b|c\xC3\nKX|OPOZ|\xE2\x82|d\n\x80x\n",
       {{"a\xEF\xBF\xBD" "b", "c\xEF\xBF\xBD", L::Ok},
        {"\xEF\xBF\xBD\xEF\xBF\xBD", "d", L::Opoz},
        {"Drugi izpis", "\xEF\xBF\xBDx", L::Info}}},
      {"overlong and surrogate sequences are invalid", "KX|OK|\xC0\xAF|\xED\xA0\x80\n",
       {{"\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", L::Ok}}},
  };
  for (const OutputCase& c : cases) {
    EXPECT_EQ(parse_script_output(c.output), c.want) << c.name;
    EXPECT_EQ(read_script_output(c.output).owned(), c.want) << c.name;
  }
}

// The findings view into one text their copies share: a copy still reads
// the same once the reading and the output it came from are gone.
TEST(ScriptOutput, CopiesOutliveTheReading) {
  // Declared outside the block so that it outlives both the output string and the reading it is
  // copied from.
  OutputFindings kept;
  {
    std::string output = "KX|OPOZ|Storitev ne teče: Čebela|Stopped, izhodna koda 1067\nostalo\n";
    const OutputFindings read = read_script_output(output);
    kept = read;
    // Overwrites the buffer in place, so a view still pointing into the output would read as a run
    // of x and fail the comparison below.
    output.assign(output.size(), 'x');
  }
  const std::vector<ScriptFinding> want = {{"Storitev ne teče: Čebela", "Stopped, izhodna koda 1067", L::Opoz},
                                           {"Drugi izpis", "ostalo", L::Info}};
  EXPECT_EQ(kept.owned(), want);
  // Equality goes by content: findings built from owning values compare equal to findings read
  // from text, though they rest on different storage.
  EXPECT_EQ(kept, OutputFindings(want));
  EXPECT_EQ(OutputFindings({{"a", "b", L::Ok}}).owned(), (std::vector<ScriptFinding>{{"a", "b", L::Ok}}));
}

TEST(ScriptOutput, OtherOutputIsCutAtSixHundredCharacters) {
  const std::string six_hundred(300, 'a');
  const std::string two_byte = "\xC4\x8D";  // č: characters, not bytes, count
  std::string exact;
  for (int i = 0; i < 300; ++i) exact += two_byte;
  // 300 two-byte characters and 300 one-byte ones make 600 characters in 900 bytes, so a limit
  // counted in bytes would already cut this text.
  exact += six_hundred;
  auto whole = parse_script_output(exact);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].detail, exact);

  // The 601st character is dropped and a blank with an ellipsis is appended, so the cut detail is
  // longer than 600 characters by those two.
  auto cut = parse_script_output(exact + "b");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].detail, exact + " \xE2\x80\xA6");
}

TEST(ScriptOutput, FloodIsBounded) {
  std::string flood;
  for (std::size_t i = 0; i < max_output_lines + 50; ++i) flood += "KX|OK|t|d\n";
  const auto findings = parse_script_output(flood);
  // One finding for each line up to the limit, plus the closing notice that the output was
  // shortened; the 50 lines beyond it add nothing more.
  ASSERT_EQ(findings.size(), max_output_lines + 1);
  EXPECT_EQ(findings.back().title, "Izpis je skrajšan");

  const std::string long_line = "KX|OK|t|" + std::string(max_line_bytes * 3, 'x');
  const auto one = parse_script_output(long_line);
  ASSERT_EQ(one.size(), 1u);
  // The cut applies to the whole line, prefix included: "KX|OK|t|" takes 8 bytes and the detail
  // gets the rest.
  EXPECT_EQ(one[0].detail.size(), max_line_bytes - 8);
}

// A long line is cut after its invalid bytes became replacements (three bytes
// each), and lines past the limit are read as they would be when repaired.
TEST(ScriptOutput, InvalidBytesCountBeforeTheCut) {
  const std::string line = "KX|OK|t|\xFF" + std::string(max_line_bytes, 'x') + "\n";
  const auto findings = parse_script_output(line);
  ASSERT_EQ(findings.size(), 1u);
  // The 8 bytes before the detail and the 3 bytes of the replacement leave max_line_bytes - 11 for
  // the x's. Cutting before the repair would leave two more.
  EXPECT_EQ(findings[0].detail, "\xEF\xBF\xBD" + std::string(max_line_bytes - 11, 'x'));

  std::string flood;
  for (std::size_t i = 0; i < max_output_lines; ++i) flood += "KX|OK|t|d\n";
  const auto past = parse_script_output(flood + "KX|OK|\xFF|\xFF\n");
  ASSERT_EQ(past.size(), max_output_lines + 1);
  EXPECT_EQ(past.back().title, "Izpis je skrajšan");
  // The last line within the limit keeps its own finding; the notice follows it and does not take
  // its place.
  EXPECT_EQ(past[max_output_lines - 1], (ScriptFinding{"t", "d", L::Ok}));
}

// Findings amid much other output keep only their own bytes, and still read
// the same once the output is gone.
TEST(ScriptOutput, FindingsAmidLongOtherOutput) {
  OutputFindings kept;
  {
    std::string output = std::string(3000, 'o') + "\nKX|NAPAKA|Disk|poln\n" + std::string(9000, 'p') + "\n";
    kept = read_script_output(output);
    output.assign(output.size(), 'x');
  }
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], (FindingView{"Disk", "poln", L::Napaka}));
  EXPECT_EQ(kept[1].title, "Drugi izpis");
  // The joined other output starts with the 3000 o's, so the first 600 characters are used up
  // before the separator or any p is reached.
  EXPECT_EQ(kept[1].detail, std::string(600, 'o') + " \xE2\x80\xA6");
}

// The limit is inclusive: the notice appears only from one line more.
TEST(ScriptOutput, ExactlyTheLineLimitIsNotCut) {
  std::string out;
  for (std::size_t i = 0; i < max_output_lines; ++i) out += "KX|OK|t|d\n";
  EXPECT_EQ(parse_script_output(out).size(), max_output_lines);
}

TEST(Prelude, FixedSizeAndFunctions) {
  // Pins the prelude to the byte, so any edit to its text, even a blank, has to change this number
  // too.
  EXPECT_EQ(script_prelude.size(), 1694u);
  EXPECT_EQ(script_prelude.back(), '\n');
  EXPECT_TRUE(script_prelude.starts_with("$ErrorActionPreference = 'Continue'\n"));
  std::size_t at = 0;
  for (const char* fn : {"function Kx(", "function TcpOk(", "function Sid(", "function RegVal(", "function Members(",
                         "function Ids(", "function First("}) {
    const std::size_t found = script_prelude.find(fn);
    ASSERT_NE(found, std::string_view::npos) << fn;
    // Each search starts from the beginning, so the offsets must rise strictly for the functions
    // to stand in this order. Starting at 0 works because the prelude opens with the
    // $ErrorActionPreference line.
    EXPECT_GT(found, at) << fn << " in its order";
    at = found;
  }
}

// The host goes in as a quoted string and the port as a bare number, both ahead of the body, which
// can therefore use them. An error caught around the body is printed as a NAPAKA finding, so a
// failed check still yields a line the parser understands.
TEST(CheckScript, WrapsTheBody) {
  const CheckDefinition check{"x", "X", "", "Kx 'OK' 'a' 'b'", 60};
  const std::string s = build_check_script(check, "kx.example.com", 8443);
  EXPECT_EQ(s, std::string(script_prelude) +
                   "$Server = 'kx.example.com'\n$Port = 8443\ntry {\nKx 'OK' 'a' 'b'\n"
                   "} catch { Kx 'NAPAKA' 'Pregled ni uspel' $_.Exception.Message }\n");
}

// PowerShell also accepts the curly single quotes U+2018 to U+201B as string delimiters, so each
// one is doubled with itself, just like the plain quote. The double quote U+201C does not end a
// single-quoted string and stays single.
TEST(CheckScript, EveryQuoteOfTheHostIsDoubled) {
  const CheckDefinition check{"x", "X", "", "", 60};
  struct Case {
    const char* host;
    const char* quoted;
  };
  for (const Case& c : {Case{"o'hara", "$Server = 'o''hara'\n"},
                        Case{"a\xE2\x80\x98" "b", "$Server = 'a\xE2\x80\x98\xE2\x80\x98" "b'\n"},
                        Case{"\xE2\x80\x9B';x", "$Server = '\xE2\x80\x9B\xE2\x80\x9B'';x'\n"},
                        Case{"\xE2\x80\x9C", "$Server = '\xE2\x80\x9C'\n"}}) {
    const std::string s = build_check_script(check, c.host, 1);
    EXPECT_NE(s.find(c.quoted), std::string::npos) << c.host;
  }
}

TEST(Levels, Captions) {
  EXPECT_EQ(level_caption(L::Ok), "V redu");
  EXPECT_EQ(level_caption(L::Info), "Podatek");
  EXPECT_EQ(level_caption(L::Opoz), "Opozorilo");
  EXPECT_EQ(level_caption(L::Napaka), "Napaka");
}

}  // namespace
}  // namespace vv::checks
