// The safe reboot's rules on an injected monotonic clock: the stages and
// replies, the two clicks, the waiting's 8-s probes and its 150-s, 90-s and
// 1,200-s rules, the proof and the note.
#include "device_tools/safe_reboot_model.h"

#include <gtest/gtest.h>

namespace vv::device_tools {
namespace {

using checks::FindingLevel;
using json = nlohmann::json;
using std::chrono::seconds;

// Times in these tests are offsets from this instant, passed in by hand, so the 20-minute rules
// run without sleeping. It lies 1,000 hours past the clock's zero, so a default time point cannot
// equal it.
const RebootTime t0{std::chrono::hours(1000)};

// Builds service rows in the agent's JSON shape. The two flags give just Running or Stopped and
// Automatic or Manual, so other states and start types are not exercised here.
json svc(std::initializer_list<std::tuple<const char*, const char*, bool, bool>> rows) {
  json out = json::array();
  for (const auto& [name, display, running, automatic] : rows)
    out.push_back({{"name", name}, {"displayName", display}, {"status", running ? "Running" : "Stopped"},
                   {"startType", automatic ? "Automatic" : "Manual"}});
  return out;
}

// A model waiting since t0, as after a confirmed command.
RebootModel waiting(std::string boot_before = "20261216070000.000000+060") {
  RebootModel m;
  begin_precheck(m);
  // This reply must be accepted, with one log line, while the stage is still PreCheck; it fills
  // boot_before and services_before, which the later proof compares against.
  EXPECT_TRUE(apply_reboot_reply(m, json{{"pre", json::array()}, {"boot", boot_before},
                                         {"svc", svc({{"Spooler", "Tiskalniška vrsta", true, true}})}},
                                 "d1", t0)
                  .size() == 1);
  // Setting the stage by hand skips the two clicks. The null success that follows is then read as
  // the sent command, so the elapsed time and the probe interval both count from t0.
  m.stage = RebootStage::Sending;
  apply_reboot_reply(m, json(nullptr), "d1", t0);
  return m;
}

TEST(SafeReboot, PreCheckThenTwoClicksThenWaiting) {
  RebootModel m;
  // Leftover text from an earlier run, to show that begin_precheck clears it.
  m.error = "staro";
  begin_precheck(m);
  EXPECT_EQ(m.stage, RebootStage::PreCheck);
  EXPECT_TRUE(m.error.empty());
  const json pre = {{"pre", json::array({{{"l", "OPOZ"}, {"t", "Čaka ponovni zagon"}, {"d", "posodobitve"}}})},
                    {"boot", "20261216070000.000000+060"},
                    {"svc", svc({{"Spooler", "", true, true}, {"wuauserv", "", false, false}, {"x", "", true, false}})}};
  // The log counts running services whatever their start type: Spooler and the manual x run and
  // wuauserv does not, hence 2, although three rows are stored.
  EXPECT_EQ(apply_reboot_reply(m, pre, "d1", t0),
            (std::vector<RebootLog>{{false, "d1: pregled pred zagonom, 2 storitev teče"}}));
  EXPECT_EQ(m.stage, RebootStage::Ready);
  EXPECT_EQ(m.boot_before, "20261216070000.000000+060");
  EXPECT_EQ(m.services_before.size(), 3u);
  // The single OPOZ finding does not block the restart; it only changes the button's wording.
  EXPECT_EQ(reboot_button_label(m, t0), "Znova zaženi kljub opozorilom");

  // Two clicks 7 s apart: each only arms; the label falls back in between.
  EXPECT_EQ(reboot_click(m, t0), RebootWork::None);
  // The click at t0 arms the button for 6 s. At 5 s it still asks for the second click, while at
  // exactly 6 s the arming has already lapsed.
  EXPECT_EQ(reboot_button_label(m, t0 + seconds(5)), "Kliknite še enkrat za ponovni zagon");
  EXPECT_EQ(reboot_button_label(m, t0 + seconds(6)), "Znova zaženi kljub opozorilom");
  // The first arming ended at 6 s, so this click counts as a first one again and arms until 13 s.
  // That is why the click at 12 s goes through.
  EXPECT_EQ(reboot_click(m, t0 + seconds(7)), RebootWork::None);
  EXPECT_EQ(m.stage, RebootStage::Ready);
  // Within 6 s of the last click: the command goes.
  EXPECT_EQ(reboot_click(m, t0 + seconds(12)), RebootWork::Command);
  EXPECT_EQ(m.stage, RebootStage::Sending);
  // The arming is used up by the confirmed click and does not linger into the later stages.
  EXPECT_FALSE(m.armed_until);

  // The command's success carries no data, so the reply is told apart by the stage alone: null in
  // Sending means the command was sent.
  EXPECT_EQ(apply_reboot_reply(m, json(nullptr), "d1", t0 + seconds(13)),
            (std::vector<RebootLog>{{false, "d1: ukaz za ponovni zagon poslan"}}));
  EXPECT_EQ(m.stage, RebootStage::Waiting);
  // Both clocks start at the reply, 13 s, and not at the click, 12 s. With 8 s between probes, the
  // first one falls due at 21 s.
  EXPECT_EQ(m.command_at, t0 + seconds(13));
  EXPECT_EQ(m.last_probe_at, t0 + seconds(13));
}

TEST(SafeReboot, LabelsAndCancel) {
  RebootModel m;
  m.stage = RebootStage::Ready;
  EXPECT_EQ(reboot_button_label(m, t0), "Znova zaženi");
  // The worst level picks the label: the Napaka finding wins although the Opoz one stands before
  // it.
  m.pre_findings = {{"a", "", FindingLevel::Opoz}, {"b", "", FindingLevel::Napaka}};
  EXPECT_EQ(reboot_button_label(m, t0), "Znova zaženi kljub napaki");
  cancel_reboot(m);
  EXPECT_EQ(m.stage, RebootStage::Idle);
  // Cancelling leaves the stage but keeps the findings, so the result of the pre-check is still
  // there to show.
  EXPECT_EQ(m.pre_findings.size(), 2u);
  EXPECT_EQ(reboot_click(m, t0), RebootWork::None);  // not offered outside Ready
  EXPECT_FALSE(m.armed_until);
}

TEST(SafeReboot, FailuresByStage) {
  const api::ApiResult failed = make_error("Agent ni dosegljiv.");
  RebootModel m;
  begin_precheck(m);
  // A failed pre-check falls back to Idle, since no restart has been ordered yet and the user can
  // simply begin again. The true in the log entry marks it as an error line.
  EXPECT_EQ(apply_reboot_reply(m, failed, "d1", t0), (std::vector<RebootLog>{{true, "d1: Agent ni dosegljiv."}}));
  EXPECT_EQ(m.stage, RebootStage::Idle);
  EXPECT_EQ(m.error, "Agent ni dosegljiv.");
  // Once the command is under way a failure ends in Failed instead of Idle, because the computer
  // may already be restarting.
  for (RebootStage stage : {RebootStage::Sending, RebootStage::PostCheck}) {
    m.stage = stage;
    apply_reboot_reply(m, failed, "d1", t0);
    EXPECT_EQ(m.stage, RebootStage::Failed);
  }
  // A success in a stage that started no worker changes nothing.
  m = RebootModel{};
  EXPECT_TRUE(apply_reboot_reply(m, json{{"pre", json::array()}}, "d1", t0).empty());
  EXPECT_EQ(m.stage, RebootStage::Idle);
}

TEST(SafeReboot, ProbesEveryEightSecondsThenReturnAfterGoingDown) {
  RebootModel m = waiting();
  // The optional is the finished probe's outcome: nullopt for no news, false for no answer, true
  // for an answer. The two flags after it say that another worker or a probe is still running.
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(7), std::nullopt, false, false).work, RebootWork::None);
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(8), std::nullopt, false, false).work, RebootWork::Probe);
  // While the probe runs none other starts.
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(20), std::nullopt, false, true).work, RebootWork::None);
  EXPECT_EQ(waiting_text(m, t0 + seconds(20)), "      Čakam, da se računalnik ugasne (20 s od ukaza) …");
  // One call can take in a result and start the next probe: the failure sets went_down, and 13 s
  // have passed since the probe at 8 s, so another is due.
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(21), false, false, false).work, RebootWork::Probe);
  EXPECT_TRUE(m.went_down);
  // From a minute on the text counts whole minutes, rounded down: 75 s shows as 1 min.
  EXPECT_EQ(waiting_text(m, t0 + seconds(75)), "      Računalnik se zaganja (1 min od ukaza) …");
  // The first answer after a failure is the return, however soon.
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(30), true, false, false).work, RebootWork::None);
  // The call above returns None although 9 s have passed since the probe at 21 s: once back_at is
  // set, probing stops.
  EXPECT_EQ(m.back_at, t0 + seconds(30));
  // The countdown is 90 s less the time since the return: 10 s after it, 80 remain. Long past the
  // end it stays at 0 instead of going negative.
  EXPECT_EQ(waiting_text(m, t0 + seconds(40)), "      Računalnik je spet na zvezi. Storitvam dam še 80 s za zagon …");
  EXPECT_EQ(waiting_text(m, t0 + seconds(500)), "      Računalnik je spet na zvezi. Storitvam dam še 0 s za zagon …");
  // No more probes once back; the services get 90 s; a running worker delays the post-check.
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(119), std::nullopt, false, false).work, RebootWork::None);
  // The 90 s are over at 30 + 90 = 120 s, but the busy worker holds the post-check back. Nothing
  // is lost, as the next call a second later starts it.
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(120), std::nullopt, true, false).work, RebootWork::None);
  EXPECT_EQ(m.stage, RebootStage::Waiting);
  EXPECT_EQ(advance_waiting(m, "d1", t0 + seconds(121), std::nullopt, false, false).work, RebootWork::PostCheck);
  // The stage changes in the same call that hands out the work, so a further call cannot start a
  // second post-check.
  EXPECT_EQ(m.stage, RebootStage::PostCheck);
}

TEST(SafeReboot, AnAgentThatNeverWentAwayCountsBackOnlyAfter150Seconds) {
  RebootModel m = waiting();
  // No probe has failed yet, so this answer may come from an agent that has not shut down. Taking
  // it as the return would start the post-check before the restart.
  advance_waiting(m, "d1", t0 + seconds(100), true, false, false);
  EXPECT_FALSE(m.back_at);
  // The limit is strict: an answer at exactly 150 s still does not count, one at 151 s does.
  advance_waiting(m, "d1", t0 + seconds(150), true, false, false);
  EXPECT_FALSE(m.back_at);
  advance_waiting(m, "d1", t0 + seconds(151), true, false, false);
  EXPECT_EQ(m.back_at, t0 + seconds(151));
  // The boot time did not change: the proof says the computer did not restart.
  advance_waiting(m, "d1", t0 + seconds(241), std::nullopt, false, false);
  ASSERT_EQ(m.stage, RebootStage::PostCheck);
  // The service wait ended at 151 + 90 = 241 s. The worker itself succeeds, so the stage becomes
  // Done; the missing restart is reported as the first finding and not as a failed run.
  apply_reboot_reply(m, json{{"boot", m.boot_before}, {"svc", svc({{"Spooler", "", true, true}})}}, "d1",
                     t0 + seconds(250));
  ASSERT_EQ(m.stage, RebootStage::Done);
  EXPECT_EQ(m.result_findings[0].title, "Računalnik se ni znova zagnal");
  EXPECT_EQ(m.result_findings[0].level, FindingLevel::Napaka);
}

TEST(SafeReboot, NoReturnIn1200SecondsFails) {
  RebootModel m = waiting();
  // 150 failed probes, the last at exactly 1,200 s, leave the model waiting. Only the second after
  // that goes over the limit, and it ends the wait without starting another probe.
  for (int s = 8; s <= 1200; s += 8) advance_waiting(m, "d1", t0 + seconds(s), false, false, false);
  EXPECT_EQ(m.stage, RebootStage::Waiting);
  const WaitStep step = advance_waiting(m, "d1", t0 + seconds(1201), std::nullopt, false, false);
  EXPECT_EQ(m.stage, RebootStage::Failed);
  EXPECT_EQ(m.error, std::string(no_return_text));
  EXPECT_EQ(step.log, (std::vector<RebootLog>{{true, "d1: ni se vrnil v 20 min"}}));
  EXPECT_EQ(step.work, RebootWork::None);
  // Back within the limit: no failure, however long the services' 90 s go on.
  RebootModel back = waiting();
  advance_waiting(back, "d1", t0 + seconds(10), false, false, false);
  // This answer sets back_at, since the probe at 10 s had failed. From then on the 1,200-s limit
  // no longer applies, so the call at 1,250 s, 60 s into the services' 90, just keeps waiting.
  advance_waiting(back, "d1", t0 + seconds(1190), true, false, false);
  advance_waiting(back, "d1", t0 + seconds(1250), std::nullopt, true, false);
  EXPECT_EQ(back.stage, RebootStage::Waiting);
}

TEST(SafeReboot, ProofWithAChangedBootId) {
  RebootModel m = waiting();
  // Each row tries one matching rule: Spooler returns in other letter case, abc_1234 returns with
  // a new suffix after the underscore, Dnscache returns stopped, and wuauserv was already stopped,
  // so its absence later is no loss.
  m.services_before = parse_service_rows(svc({{"Spooler", "Tiskalniška vrsta", true, true},
                                              {"abc_1234", "Uporabniška", true, true},
                                              {"Dnscache", "DNS", true, true},
                                              {"wuauserv", "", false, true}}));
  // Down at 16 s, back at 24 s, post-check at 24 + 90 = 114 s. The proof's 24 s runs from the
  // command to the return, not to the reply at 200 s.
  advance_waiting(m, "d1", t0 + seconds(16), false, false, false);
  advance_waiting(m, "d1", t0 + seconds(24), true, false, false);
  advance_waiting(m, "d1", t0 + seconds(114), std::nullopt, false, false);
  ASSERT_EQ(m.stage, RebootStage::PostCheck);
  const json post = {
      {"boot", "20261216071500.000000+060"},
      {"svc", svc({{"SPOOLER", "", true, true}, {"abc_5678", "", true, true}, {"Dnscache", "DNS", false, true}})},
      {"post", json::array({{{"l", "OK"}, {"t", "Zagon"}, {"d", "42 s"}}, {{"l", "OPOZ"}, {"t", "Počasen"}, {"d", "x"}}})},
      {"path", json::array({{{"l", "OK"}, {"t", "TLS do strežnika"}, {"d", "v redu"}},
                            {{"l", "OPOZ"}, {"t", "Prehod"}, {"d", "ping"}},
                            {{"l", "NAPAKA"}, {"t", "DNS"}, {"d", "ni imena"}}})}};
  // The two errors are the stopped Dnscache and the failed DNS row of the path; the one warning is
  // Počasen. The path's own warning, Prehod, is not counted.
  EXPECT_EQ(apply_reboot_reply(m, post, "d1", t0 + seconds(200)),
            (std::vector<RebootLog>{{false, "d1: po zagonu 2 napak, 1 opozoril"}}));
  // The order is fixed: proof of restart, services, post rows, path rows. The post's OK row and
  // the path's OPOZ row are left out, while the path's TLS row stays although it is OK.
  EXPECT_EQ(m.result_findings,
            (Findings{{"Ponovni zagon", "računalnik se je znova zagnal in agent se je vrnil po 24 s", FindingLevel::Ok},
                      {"Ne teče več: DNS",
                       "storitev Dnscache s samodejnim zagonom je tekla pred ponovnim zagonom, zdaj ne",
                       FindingLevel::Napaka},
                      {"Počasen", "x", FindingLevel::Opoz},
                      {"TLS do strežnika", "v redu", FindingLevel::Ok},
                      {"DNS", "ni imena", FindingLevel::Napaka}}));
  // An empty boot time after the restart counts as a restart.
  RebootModel empty = waiting();
  // Called directly on a model that never saw a return: back_at is unset, so the proof reports 0
  // s.
  const Findings proof = build_reboot_proof(empty, json{{"boot", ""}, {"svc", json::array()}});
  EXPECT_EQ(proof[0].title, "Ponovni zagon");
  EXPECT_EQ(proof[0].detail, "računalnik se je znova zagnal in agent se je vrnil po 0 s");
}

TEST(SafeReboot, ServicesComparison) {
  std::vector<ServiceRow> before;
  // Thirteen manual services, one more than the list of names shows. They are missing from the
  // later list, which counts as not running.
  for (int i = 1; i <= 13; ++i) before.push_back({"m" + std::to_string(i), "", true, false});
  before.push_back({"Spooler", "Tiskalniška vrsta", true, true});
  before.push_back({"Idle", "", false, true});
  // The title holds the full count, 13, while the detail stops after 12 names and adds an
  // ellipsis. Stopped manual services are merely Info, so the automatic ones still get their OK
  // line.
  EXPECT_EQ(compare_services(before, svc({{"spooler", "", true, true}})),
            (Findings{{"Storitve s samodejnim zagonom", "vse, ki so tekle pred zagonom, tečejo tudi zdaj",
                       FindingLevel::Ok},
                      {"Ročne storitve, ki ne tečejo več (13)",
                       "m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, …; običajno se zaženejo šele, ko jih kdo "
                       "potrebuje",
                       FindingLevel::Info}}));
  // Stopped automatic services come first and take the OK line's place; a
  // stem matches only names that hold an underscore.
  const Findings f = compare_services({{"Spooler", "", true, true}, {"abc", "", true, true}},
                                      svc({{"abc_1", "", true, true}, {"Spooler", "", false, true}}));
  // The earlier name abc has no underscore, so abc_1 is not taken for it and abc is reported as
  // gone. With an empty display name the title falls back to the service name.
  EXPECT_EQ(f, (Findings{{"Ne teče več: Spooler",
                          "storitev Spooler s samodejnim zagonom je tekla pred ponovnim zagonom, zdaj ne",
                          FindingLevel::Napaka},
                         {"Ne teče več: abc", "storitev abc s samodejnim zagonom je tekla pred ponovnim zagonom, zdaj ne",
                          FindingLevel::Napaka}}));
}

TEST(SafeReboot, BootTimeAndNote) {
  // The title must match exactly, so Boot is passed over, and of the two boot findings the first
  // wins. Without a match the result is an empty string.
  EXPECT_EQ(boot_time_of({{"Boot", "x", FindingLevel::Info}, {"boot", "A", FindingLevel::Info},
                          {"boot", "B", FindingLevel::Info}}),
            "A");
  EXPECT_EQ(boot_time_of({}), "");
  // One finding per line, with its level written out as a word and a line break after the last one
  // too.
  EXPECT_EQ(reboot_note_text("PC-ANA", "16. 12. 2026 07:05",
                             {{"Ponovni zagon", "po 24 s", FindingLevel::Ok}, {"a", "b", FindingLevel::Info},
                              {"c", "d", FindingLevel::Opoz}, {"e", "f", FindingLevel::Napaka}}),
            "Varen ponovni zagon PC-ANA (16. 12. 2026 07:05):\n[V redu] Ponovni zagon: po 24 s\n[Podatek] a: b\n"
            "[Opozorilo] c: d\n[Napaka] e: f\n");
}

}  // namespace
}  // namespace vv::device_tools
