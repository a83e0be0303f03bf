/*
 * Tests the plain-text reports made from check results: the report on one device, its shortened
 * form for a note, and the comparison of findings before and after a repair. Results are reduced
 * to findings per check index, compared by check and title, and then written out in three groups.
 * The last test clicks the copy button in a real widget window while a second thread holds the
 * system clipboard, so it reads and overwrites the clipboard of the machine it runs on.
 */
#include "checks/checks_report.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "api/api.h"
#include "checks/checks_tab.h"
#include "checks/report_copy.h"
#include "kit/clipboard.h"
#include "kit/widget_window.h"

namespace vv::checks {
namespace {

using L = FindingLevel;

// Twenty results with three finished checks (0, 7 and 10) and one failed (1); the others stay as
// constructed, not run.
std::vector<CheckResult> sample_results() {
  std::vector<CheckResult> r(20);
  r[0] = finished_check({{"Prehod 10.0.0.1", "odgovarja v 3 ms", L::Ok}, {"TCP kx:443", "Ni povezave.", L::Napaka}});
  r[1] = failed_check("Agent ni odgovoril.");
  r[7] = finished_check({{"Nosilec C:", "šifriran", L::Ok}, {"Kje je ključ", "v AD", L::Info}});
  r[10] = finished_check({{"Poteče čez 12 dni: www", "1. 1. 2027", L::Opoz}});
  return r;
}

// Only finished checks are counted and given a section, so the total is 3 and the failed check 1
// does not appear. Info and Ok findings are listed but not counted in the heading. The double
// colon after "Nosilec C" is the title's own followed by the separator.
TEST(ChecksReport, GoldenText) {
  EXPECT_EQ(format_checks_report(sample_results(), "PC-ANA", "3. 7. 2026 09:05"),
            "Pregledi naprave PC-ANA (3. 7. 2026 09:05): 1 napak, 1 opozoril, 3 pregledov.\n"
            "\n== Pot do strežnika ==\n"
            "[V redu] Prehod 10.0.0.1: odgovarja v 3 ms\n"
            "[Napaka] TCP kx:443: Ni povezave.\n"
            "\n== BitLocker ==\n"
            "[V redu] Nosilec C:: šifriran\n"
            "[Podatek] Kje je ključ: v AD\n"
            "\n== Certifikati ==\n"
            "[Opozorilo] Poteče čez 12 dni: www: 1. 1. 2027\n");
}

// Each of the 25 results has one error, yet both counts must say 20; entries past the catalogue's
// end are ignored.
TEST(ChecksReport, ReadsOnlyTwentyResults) {
  std::vector<CheckResult> r(25, finished_check({{"t", "d", L::Napaka}}));
  const std::string text = format_checks_report(r, "x", "t");
  EXPECT_EQ(text.rfind("Pregledi naprave x (t): 20 napak, 0 opozoril, 20 pregledov.\n", 0), 0u);
}

TEST(ChecksReport, NoteCutAtSevenThousandFiveHundredCharacters) {
  std::string exact;
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \x8D escape.
  for (int i = 0; i < 3750; ++i) exact += "\xC4\x8D" "a";  // 7,500 characters, 11,250 bytes
  EXPECT_EQ(checks_report_note(exact), exact);
  const std::string longer = exact + "b";
  // The closing remark comes on top of the 7,500 characters kept, so a shortened note is longer
  // than the limit.
  EXPECT_EQ(checks_report_note(longer), exact + "\n\xE2\x80\xA6 (skrajšano; celotno poročilo kopirajte)");
}

// Keeps the checks in the order listed, not by index; the order of the wanted groups depends on
// it.
CheckFindings findings(std::initializer_list<std::pair<std::size_t, std::vector<ScriptFinding>>> list) {
  return CheckFindings(list.begin(), list.end());
}

TEST(BeforeAfter, Groups) {
  const CheckFindings before = findings({
      {3, {{"Prostor za posodobitve", "4 GB", L::Opoz}, {"Storitev bits", "", L::Ok}}},
      {10, {{"Poteče čez 12 dni: www", "", L::Opoz}}},
      {11, {{"Disk 0", "obraba 85 %", L::Opoz}}},
      {12, {{"Tiskalnik HP", "ni dosegljiv", L::Napaka}}},
  });
  const CheckFindings after = findings({
      {3, {{"Storitev bits", "", L::Ok}}},
      {10, {{"Poteče čez 11 dni: www", "", L::Opoz}}},
      {11, {{"Disk 0", "obraba 86 %", L::Opoz}}},
      {5, {{"Varnostna plast", "", L::Opoz}}},
      // 12 failed when repeated: it is not in the after list
  });
  const BeforeAfter c = compare_before_after(before, after);
  // Check 12 had an error before but has no entry after, so it is neither fixed nor remaining:
  // without a second result nothing can be said about it.
  EXPECT_EQ(c.fixed, (std::vector<BeforeAfterItem>{{3, "Prostor za posodobitve", "4 GB", L::Opoz},
                                                   {10, "Poteče čez 12 dni: www", "", L::Opoz}}));
  // An item that remains shows the later detail, 86 % and not 85 %.
  EXPECT_EQ(c.remaining, (std::vector<BeforeAfterItem>{{11, "Disk 0", "obraba 86 %", L::Opoz}}));
  // The title is part of the key, so the certificate whose title counts down from 12 to 11 days is
  // listed both as fixed and as new.
  EXPECT_EQ(c.added, (std::vector<BeforeAfterItem>{{10, "Poteče čez 11 dni: www", "", L::Opoz},
                                                   {5, "Varnostna plast", "", L::Opoz}}));

  const std::string report =
      format_before_after_report("PC-ANA", {"1. 7. 2026 08:00", before}, {"1. 7. 2026 10:30", after}, c);
  // The closing line names checks that were repeated and have no warning or error left. Here that
  // is only check 3; the others in the after list still have a warning.
  EXPECT_EQ(report,
            "Poročilo o posegu: PC-ANA\n"
            "Pred posegom: 1. 7. 2026 08:00 · po posegu: 1. 7. 2026 10:30\n"
            "Popravljeno 2, ostaja 1, novo 2.\n"
            "\n== Popravljeno ==\n"
            "[Opozorilo] Ovire za posodobitve – Prostor za posodobitve: 4 GB\n"
            "[Opozorilo] Certifikati – Poteče čez 12 dni: www: \n"
            "\n== Ostaja ==\n"
            "[Opozorilo] Zdravje diskov – Disk 0: obraba 86 %\n"
            "\n== Novo po posegu ==\n"
            "[Opozorilo] Certifikati – Poteče čez 11 dni: www: \n"
            "[Opozorilo] Oddaljeno namizje (RDP) – Varnostna plast: \n"
            "\nBrez težav po posegu: Ovire za posodobitve.\n");
}

TEST(BeforeAfter, KeysAreCheckAndTitleAndListsKeepTheirOrder) {
  // The same title under another check is another key; a repeated title
  // counts once per listed item; an INFO of the same title is no key.
  const CheckFindings before = findings({
      {2, {{"Storitev ne teče: Spooler", "1", L::Napaka}, {"b", "", L::Opoz}, {"a", "", L::Opoz}}},
      {6, {{"b", "x", L::Opoz}, {"c", "", L::Info}}},
  });
  const CheckFindings after = findings({
      {2, {{"a", "1", L::Opoz}, {"z", "", L::Napaka}, {"a", "2", L::Opoz}, {"Storitev ne teče: Spooler", "2", L::Opoz}}},
      {6, {{"c", "", L::Opoz}, {"b", "y", L::Napaka}}},
  });
  const BeforeAfter c = compare_before_after(before, after);
  // Title "b" is still reported under check 6, but that does not keep the "b" of check 2 from
  // being fixed.
  EXPECT_EQ(c.fixed, (std::vector<BeforeAfterItem>{{2, "b", "", L::Opoz}}));
  // Order, detail and level come from the after list: Spooler was an error and now stands as a
  // warning, behind both "a" items.
  EXPECT_EQ(c.remaining, (std::vector<BeforeAfterItem>{{2, "a", "1", L::Opoz},
                                                       {2, "a", "2", L::Opoz},
                                                       {2, "Storitev ne teče: Spooler", "2", L::Opoz},
                                                       {6, "b", "y", L::Napaka}}));
  // Title "c" was only Info before, which does not count as a problem, so its warning is new.
  EXPECT_EQ(c.added, (std::vector<BeforeAfterItem>{{2, "z", "", L::Napaka}, {6, "c", "", L::Opoz}}));
}

TEST(BeforeAfter, NothingToReport) {
  const CheckFindings clean = findings({{0, {{"a", "b", L::Info}}}, {19, {{"c", "d", L::Ok}}}});
  const BeforeAfter c = compare_before_after(clean, clean);
  // An empty group is written as a dash, so its heading still stands. Ok and Info findings leave a
  // check without problems, which puts both checks on the closing line.
  EXPECT_EQ(format_before_after_report("X", {"t1", clean}, {"t2", clean}, c),
            "Poročilo o posegu: X\nPred posegom: t1 · po posegu: t2\nPopravljeno 0, ostaja 0, novo 0.\n"
            "\n== Popravljeno ==\n–\n\n== Ostaja ==\n–\n\n== Novo po posegu ==\n–\n"
            "\nBrez težav po posegu: Pot do strežnika, Wi-Fi.\n");
  // With no checks in the after list the closing line is left out altogether.
  EXPECT_EQ(format_before_after_report("X", {"t1", {}}, {"t2", {}}, {}).find("Brez težav"), std::string::npos);
}

TEST(BeforeAfter, CollectsFinishedChecksInIndexOrder) {
  const CheckFindings got = collect_findings(sample_results());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, 0u);
  EXPECT_EQ(got[1].first, 7u);
  EXPECT_EQ(got[2].first, 10u);
  EXPECT_EQ(got[2].second, sample_results()[10].findings);
}

TEST(CutText, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string want;
  };
  const std::string cz = "\xC4\x8D";
  // The marker is not counted in the limit: "abcd" cut at 3 gives three characters plus "|", and a
  // limit of 0 leaves the marker alone. Text of exactly the limit gets no marker.
  for (const Case& c : {Case{"abc", 3, "abc"}, Case{"abcd", 3, "abc|"}, Case{cz + cz + cz, 3, cz + cz + cz},
                        Case{cz + cz + cz + "x", 3, cz + cz + cz + "|"}, Case{"", 0, ""}, Case{"a", 0, "|"}})
    EXPECT_EQ(cut_text(c.text, c.limit, "|"), c.want) << c.text;
}

// Another program's hold on the clipboard, from a thread of its own, for as
// long as this lives.
class ClipboardHeld {
 public:
  ClipboardHeld() {
    holder_ = std::thread([this] {
      std::unique_lock lock(m_);
      opened_ = OpenClipboard(nullptr) != FALSE;
      ready_ = true;
      cv_.notify_all();
      // Waiting releases the mutex, which lets the constructor see ready_, and keeps this thread
      // alive with the clipboard open. The thread that opened the clipboard also has to close it.
      cv_.wait(lock, [this] { return done_; });
      if (opened_) CloseClipboard();
    });
    std::unique_lock lock(m_);
    // Returns only after the attempt to open has been made, so a test can rely on the clipboard
    // being held from here on, provided opened() is true.
    cv_.wait(lock, [this] { return ready_; });
  }
  ~ClipboardHeld() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    // The join makes sure the clipboard is closed again, and the thread done with the members,
    // before the object goes away.
    holder_.join();
  }
  // Needs no lock: opened_ is written before ready_ is set, and not changed afterwards.
  bool opened() const { return opened_; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool ready_ = false, done_ = false, opened_ = false;
  std::thread holder_;
};

TEST(ChecksReport, CopyingSaysWhetherTheReportReachedTheClipboard) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(1200, 800);
  ASSERT_TRUE(w.ok()) << w.error;
  w.ui().renderer.record_on = true;
  auto connected = api::connect("https://vuvi.example.si");
  ASSERT_TRUE(connected.ok());
  const api::Client client = connected.value();
  ChecksTabState state;
  state.runs.results = sample_results();
  // The results are filled in by hand, so the run times have to be given a matching entry for each
  // check too.
  state.runs.run_times.assign(check_count, std::string());
  const auto frame = [&] {
    w.frame([&](kit::Ui& ui) { draw_checks_tab(ui, state, client, "d1", "PC-ANA", {0, 0, 1200, 800}); });
  };
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held by another program" : "free");
    // A known text beforehand shows whether a failed copy left the old contents alone.
    ASSERT_TRUE(kit::clipboard_set_text("prej"));
    w.ui().toasts.clear();
    frame();
    {
      // Ends with the inner block, so the clipboard is free again before its text is read back
      // below.
      std::optional<ClipboardHeld> other;
      if (held) {
        other.emplace();
        ASSERT_TRUE(other->opened());
      }
      ASSERT_TRUE(w.click_text("Kopiraj poročilo"));
      frame();
    }
    ASSERT_FALSE(w.ui().toasts.empty());
    const std::string copied = kit::clipboard_get_text();
    if (held) {
      EXPECT_EQ(w.ui().toasts.back().text, copy_failed_text);
      EXPECT_EQ(w.ui().toasts.back().kind, kit::ToastKind::Error);
      EXPECT_EQ(copied, "prej");
    } else {
      EXPECT_EQ(w.ui().toasts.back().text, "Poročilo je v odložišču.");
      EXPECT_EQ(w.ui().toasts.back().kind, kit::ToastKind::Info);
      // Only the start is compared, because the time of the report follows the bracket.
      EXPECT_TRUE(copied.starts_with("Pregledi naprave PC-ANA (")) << copied;
    }
  }
}

}  // namespace
}  // namespace vv::checks
