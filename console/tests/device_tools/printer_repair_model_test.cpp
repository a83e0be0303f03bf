// The guided printing repair's course: checks and repairs applied, the
// two-click confirmation, and the note that tells the course.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_tools/printer_repair_model.h"

namespace vv::device_tools {
namespace {

using checks::FindingLevel;
using checks::ScriptFinding;
using Findings = std::vector<ScriptFinding>;

const ScriptFinding offline_printer{"Tiskalnik Pisarna", "nastavljen na »Uporabi brez povezave«", FindingLevel::Opoz};
const ScriptFinding stuck_folder{"Mapa spoolerja", "3 datotek brez opravil v vrsti: morda zataknjena opravila",
                                 FindingLevel::Opoz};

PrintFindingsResult found(Findings f) { return f; }
PrintFindingsResult failed(const char* text) { return make_error(text); }

TEST(PrinterRepairCourse, ChecksFillTheProblemsAndKeepTheFirstOnes) {
  PrinterRepairCourse c;
  EXPECT_EQ(check_button_label(false, c), "Poišči težave");
  EXPECT_EQ(check_button_label(true, c), "Preverjam …");

  apply_check_reply(c, failed("Agent ni dosegljiv."));
  EXPECT_EQ(c.error, "Agent ni dosegljiv.");
  // A failed check before any good one leaves both lists unset, which is not the same as a check
  // that found nothing.
  EXPECT_FALSE(c.problems);
  EXPECT_FALSE(c.first_problems);

  apply_check_reply(c, found({offline_printer, stuck_folder}));
  EXPECT_TRUE(c.error.empty());
  ASSERT_TRUE(c.problems && c.first_problems);
  EXPECT_EQ(c.problems->size(), 2u);
  // The first good reply fills both lists; from then on first_problems stays as the baseline for
  // fixed_since_first.
  EXPECT_EQ(*c.first_problems, *c.problems);
  EXPECT_EQ(check_button_label(false, c), "Preveri znova");
  EXPECT_TRUE(fixed_since_first(c).empty());

  // The printer is put right: the first problems stay, the fixed key shows.
  apply_check_reply(c, found({stuck_folder}));
  EXPECT_EQ(c.first_problems->size(), 2u);
  EXPECT_EQ(fixed_since_first(c), std::vector<std::string>{"Tiskalnik Pisarna"});
  apply_check_reply(c, found({}));
  // These are the first check's keys that the latest check no longer has, in the first check's
  // order.
  EXPECT_EQ(fixed_since_first(c), (std::vector<std::string>{"Tiskalnik Pisarna", "Mapa spoolerja"}));
  // A problem that returns leaves the list again; a failure keeps what is shown.
  apply_check_reply(c, found({offline_printer}));
  EXPECT_EQ(fixed_since_first(c), std::vector<std::string>{"Mapa spoolerja"});
  apply_check_reply(c, failed("Časovna omejitev."));
  EXPECT_EQ(c.error, "Časovna omejitev.");
  EXPECT_EQ(c.problems->size(), 1u);
  // A script that threw gives no problem.
  apply_check_reply(c, found({{"Ukaz ni uspel", "Get-Printer ni na voljo", FindingLevel::Napaka}}));
  // The reply was a good one: the script ran and reported its own failure as a finding, so the
  // problems are replaced and no error is set.
  EXPECT_TRUE(c.problems->empty());
  EXPECT_TRUE(c.error.empty());
}

TEST(PrinterRepairCourse, ARepairRunsOnlyOnTheSecondClickOfTheSameButton) {
  PrinterRepairCourse c;
  apply_check_reply(c, found({offline_printer, stuck_folder}));
  // Problem 0 offers [ClearOffline, PrintTestPage]; problem 1 [ClearStuckQueue].
  const struct {
    std::size_t problem, fix;
    bool runs;
    const char* armed_label;  // label of the clicked button afterwards
  } clicks[] = {
      {0, 0, false, "Potrdi: Izklopi »Uporabi brez povezave«"},
      {1, 0, false, "Potrdi: Počisti zataknjeno vrsto"},  // moves the confirmation
      {0, 1, false, "Potrdi: Natisni testno stran"},
      {0, 1, true, "Natisni testno stran"},
      {5, 0, false, ""},  // no such button: nothing
  };
  // The rows run on one course, so each depends on the click before it. The first arms, the second
  // and third move the confirmation to another problem and then to another repair, and the fourth
  // repeats the third and runs it. Running also disarms, so the label loses Potrdi again. Indexes
  // out of range run nothing and give an empty label.
  for (const auto& k : clicks) {
    SCOPED_TRACE(std::to_string(k.problem) + "." + std::to_string(k.fix));
    const FixClickEffect e = click_fix(c, k.problem, k.fix, "dev-1");
    EXPECT_EQ(e.run.has_value(), k.runs);
    EXPECT_EQ(fix_button_label(c, k.problem, k.fix), k.armed_label);
  }
  EXPECT_FALSE(c.armed);
  EXPECT_EQ(fix_button_label(c, 0, 0), "Izklopi »Uporabi brez povezave«");

  click_fix(c, 1, 0, "dev-1");
  EXPECT_TRUE(fix_is_armed(c, 1, 0));
  EXPECT_FALSE(fix_is_armed(c, 0, 0));
  const FixClickEffect run = click_fix(c, 1, 0, "dev-1");
  ASSERT_TRUE(run.run);
  // The printer is empty because this repair needs none; the log line uses the plain label,
  // without Potrdi.
  EXPECT_EQ(*run.run, (PrintFix{PrintFixKind::ClearStuckQueue, ""}));
  EXPECT_EQ(run.log_line, "dev-1: Počisti zataknjeno vrsto");
}

TEST(PrinterRepairCourse, ARepairsReplyAddsItsLinesAndAsksForTheRecheck) {
  const struct {
    Findings findings;
    bool failed;
    const char* toast;
  } cases[] = {
      {{{"Tiskalnik Pisarna", "ni več označen kot brez povezave", FindingLevel::Ok}}, false,
       "Izvedeno. Preverjam znova …"},
      {{{"Spooler", "zagon nastavljen na samodejno", FindingLevel::Info},
        {"Spooler se ni zagnal", "Access denied", FindingLevel::Napaka}},
       true, "Popravilo ni uspelo; podrobnosti so v orodju."},
  };
  for (const auto& k : cases) {
    PrinterRepairCourse c;
    // An older line shows that replies append: the new lines start at index 1.
    c.done_lines = {"prej – nekaj"};
    const FixReplyEffect e = apply_fix_reply(c, found(k.findings), "dev-1");
    // Asked for even when the repair failed. One Napaka among the findings makes the whole repair
    // count as failed, though the Info line before it reports a success.
    EXPECT_TRUE(e.recheck);
    EXPECT_EQ(e.failed, k.failed);
    EXPECT_EQ(e.toast, k.toast);
    ASSERT_EQ(c.done_lines.size(), 1 + k.findings.size());
    EXPECT_EQ(c.done_lines[1], k.findings[0].title + " – " + k.findings[0].detail);
  }
  PrinterRepairCourse c;
  const FixReplyEffect two = apply_fix_reply(
      c, found({{"Spooler", "zagon nastavljen na samodejno", FindingLevel::Info}, {"Spooler", "teče", FindingLevel::Ok}}),
      "dev-1");
  // The log joins title and detail with a space and the findings with a semicolon, where
  // done_lines use a dash.
  EXPECT_EQ(two.log_line, "dev-1: Spooler zagon nastavljen na samodejno; Spooler teče");

  // A command that could not run: only the error.
  c.error.clear();
  const FixReplyEffect refused = apply_fix_reply(c, failed("Ukaz ni uspel."), "dev-1");
  EXPECT_FALSE(refused.recheck);
  EXPECT_TRUE(refused.toast.empty());
  EXPECT_EQ(c.error, "Ukaz ni uspel.");
  // Still the two lines of the reply before: a command that could not run adds none.
  EXPECT_EQ(c.done_lines.size(), 2u);
}

TEST(PrinterRepairCourse, TheNoteTellsTheWholeCourse) {
  PrinterRepairCourse none;
  apply_check_reply(none, found({}));
  EXPECT_EQ(printer_repair_report(none, "Šolski PC", "5. 3. 2026 09:07"),
            "Vodeno popravilo tiskanja – Šolski PC, 5. 3. 2026 09:07\n\nNajdeno:\n- brez težav\n\nOstaja:\n- nič\n");
  // A course without any check reads the same as one that found nothing. Najdeno and Ostaja are
  // written even when empty, with a placeholder, while Izvedeno and Odpravljeno are left out.
  EXPECT_EQ(printer_repair_report(PrinterRepairCourse{}, "PC", "t"),
            "Vodeno popravilo tiskanja – PC, t\n\nNajdeno:\n- brez težav\n\nOstaja:\n- nič\n");

  PrinterRepairCourse c;
  apply_check_reply(c, found({offline_printer, stuck_folder}));
  apply_fix_reply(c, found({{"Tiskalnik Pisarna", "ni več označen kot brez povezave", FindingLevel::Ok}}), "d");
  // The repair's reply alone leaves the problem lists as they were; the printer moves to
  // Odpravljeno through this second check.
  apply_check_reply(c, found({stuck_folder}));
  // Najdeno comes from the first check and Ostaja from the latest, so the folder stands in both.
  // Odpravljeno lists keys and the other two list descriptions, which is why the folder appears as
  // Zataknjena vrsta and not under its key, Mapa spoolerja.
  EXPECT_EQ(printer_repair_report(c, "PC", "16. 12. 2026 06:05"),
            "Vodeno popravilo tiskanja – PC, 16. 12. 2026 06:05\n"
            "\n"
            "Najdeno:\n"
            "- Tiskalnik Pisarna: nastavljen na »Uporabi brez povezave«\n"
            "- Zataknjena vrsta: 3 datotek brez opravil v vrsti: morda zataknjena opravila\n"
            "\n"
            "Izvedeno:\n"
            "- Tiskalnik Pisarna – ni več označen kot brez povezave\n"
            "\n"
            "Odpravljeno:\n"
            "- Tiskalnik Pisarna\n"
            "\n"
            "Ostaja:\n"
            "- Zataknjena vrsta: 3 datotek brez opravil v vrsti: morda zataknjena opravila\n");
}

}  // namespace
}  // namespace vv::device_tools
