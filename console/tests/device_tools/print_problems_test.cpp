// Printing problems read from the printer check's findings, and the repair
// scripts with the printer's name carried base64-encoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_tools/print_problems.h"
#include "checks/script_findings.h"
#include "present/value_text.h"
#include "support/powershell_lexer.h"

namespace vv::device_tools {
namespace {

using checks::FindingLevel;
using checks::ScriptFinding;
using K = PrintFixKind;
constexpr auto OK = FindingLevel::Ok, INFO = FindingLevel::Info, OPOZ = FindingLevel::Opoz,
               NAPAKA = FindingLevel::Napaka;

// The spooler finding steers the rest: while it reports a stopped service, printers lose their
// repairs and the folder finding is left out.
const ScriptFinding spooler_down{"Tiskalniški spooler", "ne teče (zagon Disabled): tiskanje ne deluje", NAPAKA};
const ScriptFinding spooler_up{"Tiskalniški spooler", "teče", OK};
const ScriptFinding stuck_folder{"Mapa spoolerja", "4 datotek brez opravil v vrsti: morda zataknjena opravila", OPOZ};

// The expected texts are written out again here, so a change of wording in the code under test
// must be made here too.
const char* const unreachable_step1 =
    "Tiskalnik se ne odziva na svojem naslovu. Preverite pri stranki, ali je prižgan, ni v varčevalnem načinu in ima "
    "omrežni kabel oziroma Wi-Fi.";
const char* const offline_step = "Windows ima tiskalnik označen kot »brez povezave«, zato opravila čakajo v vrsti.";
const char* const error_jobs_step =
    "V vrsti so opravila z napako; dokler je prvo zataknjeno, se naslednja ne natisnejo.";
const char* const waiting_step = "V vrsti čaka več opravil. Če se ne premaknejo, jih prekličite.";

// Keeps the order of the repairs, so comparing with a list checks the order as well as the choice.
std::vector<K> kinds(const PrintProblem& p) {
  std::vector<K> out;
  for (const PrintFix& f : p.fixes) out.push_back(f.kind);
  return out;
}

TEST(PrintProblems, PrinterFindingsGiveStepsAndRepairsInOrder) {
  const struct {
    const char* detail;
    FindingLevel level;
    std::vector<std::string> steps;  // only the first of the three unreachable steps is named
    std::vector<K> fixes;
  } cases[] = {
      {"3 opravil v vrsti", OK, {}, {}},
      {"6 opravil v vrsti, vrata 10.0.0.5:9100 dosegljiva", OPOZ, {waiting_step},
       {K::CancelPrinterJobs, K::PrintTestPage}},
      {"2 opravil v vrsti, vrata 10.0.0.5:9100 NISO dosegljiva", NAPAKA, {unreachable_step1}, {K::PrintTestPage}},
      {"2 opravil v vrsti, 1 z napako", NAPAKA, {error_jobs_step}, {K::CancelPrinterJobs, K::PrintTestPage}},
      {"privzeti, nastavljen na »Uporabi brez povezave«, vrata 10.0.0.5:9100 NISO dosegljiva", NAPAKA,
       {unreachable_step1, offline_step}, {K::ClearOffline, K::PrintTestPage}},
      {"IPP 10.0.0.9:631 NI dosegljiv", NAPAKA, {unreachable_step1}, {K::PrintTestPage}},
      {"vrata WSD (samodejno odkrivanje)", OPOZ, {"Pregled poroča: vrata WSD (samodejno odkrivanje)."},
       {K::PrintTestPage}},
  };
  // A printer's steps come from phrases in its detail. Six waiting jobs give the waiting step, one
  // job with an error gives the error step instead, and a detail with no known phrase is quoted in
  // a general step. Each repair list here ends with the test page, after the repair that clears
  // the jobs or the offline mark. An Ok printer gives no problem even with three jobs queued.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    const std::vector<PrintProblem> got = problems_from_findings({spooler_up, {"Tiskalnik Pisarna", c.detail, c.level}});
    if (c.level == OK) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    const PrintProblem& p = got[0];
    EXPECT_EQ(p.key, "Tiskalnik Pisarna");
    EXPECT_EQ(p.description, std::string("Tiskalnik Pisarna: ") + c.detail);
    EXPECT_EQ(p.level, c.level);
    EXPECT_EQ(kinds(p), c.fixes);
    // The repair carries the bare name, Pisarna, while the key keeps the whole title with its
    // prefix.
    for (const PrintFix& f : p.fixes) EXPECT_EQ(f.printer, "Pisarna");
    // The unreachable case gives all three of its steps before the others.
    const bool unreachable = std::string(c.detail).find("NIS") != std::string::npos ||
                             std::string(c.detail).find("NI ") != std::string::npos;
    // The details word it in two ways, NISO dosegljiva for ports and NI dosegljiv for IPP. Both
    // searches are case-sensitive, so the plain dosegljiva of the second case does not match.
    std::vector<std::string> want = c.steps;
    if (unreachable) {
      // The other two steps go in right after the first. With the offline mark as well, that makes
      // four: three about reachability, then the offline one. begin() + 1 needs a non-empty list,
      // which each unreachable case has.
      want.insert(want.begin() + 1,
                  {"Na zaslonu ali poročilu o konfiguraciji tiskalnika preverite naslov IP. Če se je spremenil, v "
                   "orodju »Popis tiskalnikov« poiščite stari naslov in popravite vrata; na usmerjevalniku nastavite "
                   "stalen zakup DHCP.",
                   "Ko je dosegljiv, ponovite pregled in natisnite testno stran."});
    }
    EXPECT_EQ(p.steps, want);
  }
}

TEST(PrintProblems, AStoppedSpoolerOffersOnlyItsStartAndHidesTheFolder) {
  // The spooler's finding stands last, so the whole list must be read before the printer's repairs
  // are decided. The problems keep the order of the findings, and the folder is gone: three
  // findings, two problems.
  const std::vector<PrintProblem> got = problems_from_findings(
      {{"Tiskalnik HP", "vrata 10.0.0.5:9100 NISO dosegljiva", NAPAKA}, stuck_folder, spooler_down});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, "Tiskalnik HP");
  EXPECT_TRUE(got[0].fixes.empty()) << "no test page while the spooler is down";
  EXPECT_EQ(got[1].key, "Tiskalniški spooler");
  EXPECT_EQ(got[1].description, "Spooler ne teče: tiskanje na tem računalniku ne deluje");
  EXPECT_EQ(got[1].steps.size(), 2u);
  EXPECT_EQ(kinds(got[1]), std::vector<K>{K::StartSpooler});
  EXPECT_EQ(got[1].level, NAPAKA);

  const std::vector<PrintProblem> folder = problems_from_findings({spooler_up, {"Mapa spoolerja", "4 datotek", INFO}});
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_EQ(folder[0].description, "Zataknjena vrsta: 4 datotek");
  EXPECT_EQ(kinds(folder[0]), std::vector<K>{K::ClearStuckQueue});
  EXPECT_EQ(folder[0].level, OPOZ) << "whatever the finding's level";
}

TEST(PrintProblems, RepeatedErrorsAreKeyedWithoutTheirCount) {
  const struct {
    const char* title;
    FindingLevel level;
    const char* key;  // nullptr: no problem
    const char* first_step;
  } cases[] = {
      {"Ponavljajoča napaka tiskanja: dogodek 999 (7× v 30 dneh)", OPOZ, "Ponavljajoča napaka tiskanja: dogodek 999",
       "Preverite podrobnosti dogodka: zadnja 3. 12. 10:15: Napaka."},
      {"Ponavljajoča napaka tiskanja: dogodek 999 (3× v 30 dneh)", INFO, nullptr, nullptr},
      {"Ponavljajoča napaka tiskanja: napaka pri prevajanju gonilnika (5× v 30 dneh)", OPOZ,
       "Ponavljajoča napaka tiskanja: napaka pri prevajanju gonilnika",
       "Gonilnik se ni namestil ali prevedel. Prenesite gonilnik za to različico sistema s strani proizvajalca in ga "
       "namestite znova."},
      {"Ponavljajoča napaka tiskanja: spooler ni naložil vtičnika gonilnika (9× v 30 dneh)", OPOZ,
       "Ponavljajoča napaka tiskanja: spooler ni naložil vtičnika gonilnika",
       "Spooler ne more naložiti dela gonilnika. V Upravljanju tiskanja (printmanagement.msc) nastavite izolacijo "
       "gonilnika na »Izolirano« ali gonilnik zamenjajte."},
      {"Ponavljajoča napaka tiskanja: dokument se ni natisnil (gonilnik) (6× v 30 dneh)", OPOZ,
       "Ponavljajoča napaka tiskanja: dokument se ni natisnil",
       "Isti dokument ali program se ponavljajoče ne natisne. Preverite v podrobnostih, kateri program in tiskalnik."},
      {"Ponavljajoča napaka tiskanja: brez števca", OPOZ, "Ponavljajoča napaka tiskanja: brez števca",
       "Preverite podrobnosti dogodka: zadnja 3. 12. 10:15: Napaka."},
  };
  // The key is the title up to its first bracket. The count changes from check to check, so a key
  // that held it would make one lasting error look both fixed and new when names_not_in compares
  // two checks. A title without a bracket is its own key, and an Info error gives no problem.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::vector<PrintProblem> got = problems_from_findings({{c.title, "zadnja 3. 12. 10:15: Napaka", c.level}});
    if (!c.key) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, c.key);
    EXPECT_EQ(got[0].description, "zadnja 3. 12. 10:15: Napaka");
    ASSERT_FALSE(got[0].steps.empty());
    // A title without advice of its own gets the general step, which quotes the detail and adds a
    // full stop.
    EXPECT_EQ(got[0].steps[0], c.first_step);
    EXPECT_TRUE(got[0].fixes.empty());
    EXPECT_EQ(got[0].level, OPOZ);
  }
  // Events 372 and 6161 share a key.
  const std::vector<PrintProblem> both =
      problems_from_findings({{"Ponavljajoča napaka tiskanja: dokument se ni natisnil (8× v 30 dneh)", "a", OPOZ},
                              {"Ponavljajoča napaka tiskanja: dokument se ni natisnil (gonilnik) (5× v 30 dneh)", "b",
                               OPOZ}});
  // A shared key does not merge them: each finding still gives its own problem.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].key, both[1].key);
}

TEST(PrintProblems, UnknownAndShortFindingsGiveNothing) {
  // Titles must match: Tiskalnik without a space and name after it, and Mapa spoolerjaX with one
  // letter more, are not recognised. The level does not help, as unknown Napaka entries are passed
  // over too, even the one for a failed command.
  EXPECT_TRUE(problems_from_findings({spooler_up,
                                      {"Dnevnik tiskanja", "Vklopljen", INFO},
                                      {"Drugi izpis", "x", INFO},
                                      {"Ukaz ni uspel", "Get-Printer ni na voljo", NAPAKA},
                                      {"Tiskalnik", "kratko", NAPAKA},
                                      {"", "", NAPAKA},
                                      {"Mapa spoolerjaX", "", OPOZ}})
                  .empty());
}

TEST(PrintProblems, NamesNotInKeepsTheFirstListsOrder) {
  const auto problem = [](const char* key) { return PrintProblem{key, "", {}, {}, OPOZ}; };
  EXPECT_EQ(names_not_in({problem("a"), problem("b"), problem("c")}, {problem("b")}),
            (std::vector<std::string>{"a", "c"}));
  // The second list only takes away: its own extra entries, such as z, do not show up.
  EXPECT_TRUE(names_not_in({problem("a")}, {problem("a"), problem("z")}).empty());
  EXPECT_EQ(names_not_in({problem("Č")}, {problem("č")}), std::vector<std::string>{"Č"}) << "bytes, no case folding";
  EXPECT_TRUE(names_not_in({}, {problem("a")}).empty());
}

// The text between FromBase64String(' and the closing quote, decoded.
std::string carried_name(const std::string& script) {
  const std::string open = "FromBase64String('";
  const std::size_t at = script.find(open);
  if (at == std::string::npos) return "<none>";
  const std::size_t end = script.find('\'', at + open.size());
  const std::vector<std::uint8_t> bytes = present::decode_base64(script.substr(at + open.size(), end - at - open.size()));
  return std::string(bytes.begin(), bytes.end());
}

TEST(PrintRepairs, PrinterNamesTravelOnlyBase64Encoded) {
  // Apart from the plain and the empty one, these names would end a quoted PowerShell string or be
  // expanded inside one. PowerShell also accepts the curly quotes U+2018 and U+2019 as string
  // quotes, so doubling the straight ones would not be enough.
  const char* names[] = {"Pisarna", "Ana's HP", "Tiskalnik \xE2\x80\x98kuhinja\xE2\x80\x99 \xC4\x8D",
                         "x'); Remove-Item C:\\ -Recurse; ('", "$(Stop-Computer)", ""};
  for (K kind : {K::CancelPrinterJobs, K::ClearOffline, K::PrintTestPage}) {
    for (const char* name : names) {
      SCOPED_TRACE(name);
      const std::string script = fix_script({kind, name});
      EXPECT_EQ(carried_name(script), name);
      // An empty text is found at position 0 of any string, so the search makes sense only for a
      // real name.
      if (*name) {
        EXPECT_EQ(script.find(name), std::string::npos) << "the name itself is never in the script";
      }
      EXPECT_TRUE(script.starts_with("$n = [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('"));
      // The printer may be gone since the check; then the script reports it and returns before the
      // repair itself.
      EXPECT_NE(script.find("if (-not $p) { Kx 'NAPAKA' ('Tiskalnik ' + $n) 'ni ga več na računalniku'; return }\n"),
                std::string::npos);
    }
  }
  const struct {
    K kind;
    const char* line;
  } bodies[] = {
      {K::StartSpooler, "Kx 'INFO' 'Spooler' 'zagon nastavljen na samodejno'"},
      {K::StartSpooler, "Kx 'NAPAKA' 'Spooler se ni zagnal' $_.Exception.Message"},
      {K::CancelPrinterJobs, "('preklicanih opravil: ' + $gone)"},
      {K::ClearOffline, "Kx 'OK' ('Tiskalnik ' + $n) 'ni več označen kot brez povezave'"},
      {K::ClearStuckQueue, "Kx 'NAPAKA' 'Spooler se ni ustavil' $_.Exception.Message"},
      {K::ClearStuckQueue, "'; spooler teče')"},
      {K::PrintTestPage, "'testna stran je poslana; preverite pri stranki, ali je natisnjena'"},
  };
  for (const auto& b : bodies) EXPECT_NE(fix_script({b.kind, "P"}).find(b.line), std::string::npos) << b.line;
  // Every repair, wrapped as it is sent, is balanced PowerShell.
  for (std::size_t k = 0; k < print_fix_kind_count; ++k) {
    // The cast reaches every kind only while the enumerators run from 0 without gaps and
    // print_fix_kind_count keeps up with them. The name has straight and curly quotes, which must
    // not unbalance the script.
    const std::string wrapped = std::string(checks::script_prelude) + "try {\n" +
                                fix_script({static_cast<K>(k), "Ana's \xE2\x80\x98HP\xE2\x80\x99"}) +
                                "\n} catch { Kx 'NAPAKA' 'Ukaz ni uspel' $_.Exception.Message }\n";
    EXPECT_EQ(testing_support::lex_powershell(wrapped).fault, "") << k;
  }
  for (K kind : {K::StartSpooler, K::ClearStuckQueue}) {
    // These two act on the spooler as a whole, so a name passed along leaves no trace in the
    // script.
    EXPECT_EQ(fix_script({kind, "ignored"}).find("FromBase64String"), std::string::npos);
    EXPECT_FALSE(fix_needs_printer(kind));
  }
}

TEST(PrintRepairs, LabelsAndConfirmationsByKind) {
  EXPECT_EQ(fix_label(K::ClearOffline), "Izklopi »Uporabi brez povezave«");
  EXPECT_EQ(fix_label(K::PrintTestPage), "Natisni testno stran");
  EXPECT_EQ(fix_confirmation(K::StartSpooler),
            "Zažene storitev Spooler in jo nastavi na samodejni zagon, če je bila onemogočena.");
  // Only the folder is checked here, so the rest of this wording may change without breaking the
  // test.
  EXPECT_NE(fix_confirmation(K::ClearStuckQueue).find("spool\\PRINTERS"), std::string_view::npos);
}

}  // namespace
}  // namespace vv::device_tools
