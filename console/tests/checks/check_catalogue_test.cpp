// The catalogue's bodies are reviewed text; these checks read them as
// PowerShell tokens so a broken quote, brace or here-string, output that
// bypasses Kx, or a command that changes the computer fails the build's tests.
#include "checks/check_catalogue.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "checks/script_findings.h"
#include "support/powershell_lexer.h"

namespace vv::checks {
namespace {

using testing_support::lex_powershell;
using testing_support::Lexed;

// Meant for the lexer's code text, not the raw body, so a command name inside a string is no
// match. A verb must not follow a word character or hyphen, and needs its own hyphen, which lets
// $errs.Add( pass. A redirection matches unless $null follows directly: "2>$null" passes, ">
// C:\t.txt" does not. The expression is compiled once and shared by the tests.
const std::regex& deny_list() {
  // Verbs and programs that change a computer; a read-only check has none.
  static const std::regex deny(
      R"((^|[^\w-])(Set|Remove|Stop|Restart|Clear|Disable|Enable|Suspend|Resume|Install|Uninstall|Register|Unregister)"
      R"(|Rename|Move|Copy|Reset|Update|Add|Start|Export|Import|Initialize|Format|Repair|Mount|Dismount|Lock|Unlock)-\w+)"
      R"(|(^|[^\w-])(Invoke-WebRequest|Invoke-RestMethod|Out-File|New-Item|New-ItemProperty|New-Service|New-LocalUser)"
      R"(|New-NetFirewallRule|New-ScheduledTask\w*)\b)"
      R"(|(^|[\s&(])(del|rm|rmdir|erase|sc|reg|bcdedit|shutdown|schtasks|wevtutil|diskpart|format|takeown|icacls)"
      R"(|cipher|manage-bde|fsutil|net)(\.exe)?\s)"
      R"(|\.(Delete|Kill|SetValue|DeleteSubKey\w*|Put|SetInfo|Create|InvokeMethod)\()"
      R"(|>>?\s*(?!\$null)[\w$\\])",
      std::regex::icase);
  return deny;
}

// The console alternative stands outside the word boundaries because a bracket is no word
// character: a boundary before it would demand a letter or digit in front.
const std::regex& printing_list() {
  static const std::regex printing(
      R"(\b(Write-(Output|Host|Information|Verbose|Warning|Error)|echo|Out-Host|Out-Default)\b|\[Console\]::Write)",
      std::regex::icase);
  return printing;
}

// The body checks below rely on an empty fault meaning balanced text, so the lexer is tried on
// both kinds first. Quotes and braces inside a here-string or a comment do not count, and a closer
// of the wrong kind, as in "(]", is a fault.
TEST(PowerShellLexer, FindsFaults) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c : {Case{"Kx 'OK' 'a''b' \"x$($y)\"", true}, Case{"if ($a) { 'x' }", true},
                        Case{"$h = @'\nit's }\n'@\n", true}, Case{"# only { a comment", true},
                        Case{"Kx 'OK' 'a", false}, Case{"if ($a) { 'x'", false}, Case{"\"x$(\"", false},
                        Case{"$h = @'\nnever closed\n", false}, Case{"(]", false}}) {
    EXPECT_EQ(lex_powershell(c.text).fault.empty(), c.ok) << c.text;
  }
}

TEST(CheckCatalogue, TwentyUniqueChecksWithTheirLimits) {
  ASSERT_EQ(check_catalogue.size(), 20u);
  std::set<std::string_view> ids;
  for (const CheckDefinition& c : check_catalogue) {
    // insert reports false for an id that is already in the set, which is how a duplicate shows.
    EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    EXPECT_TRUE(std::regex_match(std::string(c.id), std::regex("[a-z-]+"))) << c.id;
    EXPECT_GE(c.time_limit_seconds, 60u) << c.id;
    EXPECT_LE(c.time_limit_seconds, 150u) << c.id;
    EXPECT_FALSE(c.title.empty());
    EXPECT_FALSE(c.description.empty());
  }
  // These two lines, like the lookup test, pin positions, so reordering the catalogue fails here
  // even when its contents are the same.
  EXPECT_EQ(check_catalogue[3].time_limit_seconds, 150u);
  EXPECT_EQ(check_catalogue[14].title, "Vloge strežnika");
}

TEST(CheckCatalogue, DenyListCatchesChanges) {
  for (const char* bad : {"Stop-Service Spooler", "Set-ItemProperty -Path x", "$k.SetValue('a', 1)",
                          "reg add HKLM\\x", "(Get-Process x).Kill()", "$a > C:\\t.txt", "& sc config x",
                          "Remove-Item $p", "New-Item -Path x"})
    EXPECT_TRUE(std::regex_search(lex_powershell(bad).code, deny_list())) << bad;
  // The last case quotes a forbidden command as plain data, which must not count as running it.
  for (const char* fine : {"Get-Service Spooler", "$x = 2>$null", "$errs.Add($e)", "Kx 'OK' 'Stop-Service' 'x'"})
    EXPECT_FALSE(std::regex_search(lex_powershell(fine).code, deny_list())) << fine;
  for (const char* bad : {"Write-Host x", "echo 1", "[Console]::WriteLine(1)", "Write-Output 'x'"})
    EXPECT_TRUE(std::regex_search(lex_powershell(bad).code, printing_list())) << bad;
}

// No trimming and no case folding. Position 0 is a real hit, so it must not be taken for a miss.
TEST(CheckCatalogue, LookupIsExact) {
  EXPECT_EQ(check_index("pot"), 0u);
  EXPECT_EQ(check_index("wifi"), 19u);
  EXPECT_EQ(check_index("nadzor-aplikacij"), 16u);
  for (const char* miss : {"Pot", " pot", "pot ", "", "diski\n"}) EXPECT_FALSE(check_index(miss)) << miss;
}

TEST(CheckCatalogue, BodiesAreBalancedAndReadOnly) {
  const std::regex& deny = deny_list();
  const std::regex& printing = printing_list();
  for (const CheckDefinition& c : check_catalogue) {
    SCOPED_TRACE(std::string(c.id));
    // The marker must be the very first line and match the id exactly, so renaming a check means
    // changing its body too.
    EXPECT_EQ(c.body.substr(0, c.body.find('\n')), "# pregled: " + std::string(c.id)) << "the line the test agent knows";
    const Lexed lexed = lex_powershell(c.body);
    // Stops here on a fault, since the searches below depend on the text having been split into
    // code and strings correctly.
    ASSERT_EQ(lexed.fault, "");
    // The match keeps iterators into lexed.code, so that string must outlive it.
    std::smatch m;
    EXPECT_FALSE(std::regex_search(lexed.code, m, deny)) << "changes the computer: " << m.str();
    EXPECT_FALSE(std::regex_search(lexed.code, m, printing)) << "prints past Kx: " << m.str();
    EXPECT_NE(lexed.code.find("Kx "), std::string::npos) << "reports through Kx";
    // Every Kx call names its level as one of the four words or a variable.
    const std::regex kx_call(R"(\bKx\s+(\S+))");
    // String contents are missing from the code text, so a literal level such as 'OK' appears here
    // as ''. This loop only proves that the level is a literal or a variable; the words themselves
    // are checked in the next test.
    for (auto it = std::sregex_iterator(lexed.code.begin(), lexed.code.end(), kx_call); it != std::sregex_iterator();
         ++it)
      EXPECT_TRUE((*it)[1].str() == "''" || (*it)[1].str().starts_with("$")) << (*it)[0].str();
    // The whole script, prelude and wrapping included, stays balanced too.
    EXPECT_EQ(lex_powershell(build_check_script(c, "kx.example.com", 443)).fault, "");
  }
}

// Reads the raw body, because the lexer's code text no longer holds the words. Levels passed in a
// variable do not match the pattern and are not checked here.
TEST(CheckCatalogue, LevelWordsAreTheFour) {
  const std::regex kx_level(R"(\bKx\s+'([^']*)')");
  for (const CheckDefinition& c : check_catalogue) {
    // The iterator works on std::string and keeps positions in it, so the copy has to live as long
    // as the loop.
    const std::string body(c.body);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kx_level); it != std::sregex_iterator(); ++it) {
      const std::string w = (*it)[1].str();
      EXPECT_TRUE(w == "OK" || w == "INFO" || w == "OPOZ" || w == "NAPAKA") << c.id << ": " << w;
    }
  }
}

// The prelude is also part of each built script above; checking it alone tells a fault in it from
// one in a single body.
TEST(Prelude, IsBalanced) { EXPECT_EQ(lex_powershell(script_prelude).fault, ""); }

}  // namespace
}  // namespace vv::checks
