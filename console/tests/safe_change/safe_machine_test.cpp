// The safe change's machine on a clock of the test's own and workers that only
// record what was asked; the test sends the replies itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "safe_change/guard_scripts.h"
#include "safe_change/safe_machine.h"

namespace vv::safe_change {
namespace {

using json = nlohmann::json;
using std::chrono::seconds;

// One request the machine made through the fake workers. The reply channel is shared with the slot
// in the machine's state, so what the test sends into it is what the next run_frame finds there.
// While the slot still holds the channel its use count is above one, which the tests below read as
// "this request still waits".
struct Sent {
  std::string kind;  // "safe", "script", "probe", "path"
  std::string what;  // the script, or host:port
  SharedChannel<api::ApiResult> reply;
};

// Starts no thread and answers nothing. Each start only fills the slot and adds a record, so the
// order of sent is the exact order in which the machine asked, and a request stays open until the
// test calls Rig::answer.
struct FakeWorkers final : Workers {
  std::vector<Sent> sent;
  void into(Pending<api::ApiResult>& slot, std::string kind, std::string what) {
    // A new channel for each request: an answer to an earlier one can't land in a later one, even
    // when both used the same slot.
    slot.channel = make_channel<api::ApiResult>();
    sent.push_back({std::move(kind), std::move(what), slot.channel});
  }
  void start_safe_script(Pending<api::ApiResult>& slot, std::string script) override { into(slot, "safe", script); }
  void start_script(Pending<api::ApiResult>& slot, std::string script) override { into(slot, "script", script); }
  void start_probe(Pending<api::ApiResult>& slot) override { into(slot, "probe", ""); }
  // Host and port are joined again here, so a test can check in one string how the server address
  // was split.
  void start_path_check(Pending<api::ApiResult>& slot, std::string host, std::uint16_t port) override {
    into(slot, "path", host + ":" + std::to_string(port));
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const Sent& s : sent) out.push_back(s.kind);
    return out;
  }
  // Searches from the newest back, because probes repeat and only the latest can still be waiting.
  // The pointer goes into the vector and is stale once another request is recorded, so don't keep
  // it across a frame or a press.
  const Sent* last(std::string_view kind) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->kind == kind) return &*it;
    // Null means that no such request was made, which several tests check. Rig::answer doesn't
    // check for it: answer only a kind that was already sent.
    return nullptr;
  }
};

const std::string server = "https://streznik.example:8443";
// A fixed start, so every time in these tests is t0 plus a known span and nothing waits for a real
// clock.
const Clock::time_point t0{std::chrono::hours(1000)};
const std::string label = "0a1b2c3d";

// The code is a json and not an int, so a row can also give another kind of value; left out, it is
// 0.
json script_reply(std::string output, json code = 0) { return {{"output", std::move(output)}, {"exitCode", code}}; }

// State, workers and clock of one console. Time moves only when a test changes now, and a reply
// has no effect until the next frame() takes it out of its slot.
struct Rig {
  SafeChangeState s;
  FakeWorkers w;
  Clock::time_point now = t0;
  bool frame(std::string_view address = server) { return run_frame(s, w, now, address); }
  void answer(std::string_view kind, api::ApiResult r) { w.last(kind)->reply->send(std::move(r)); }
  // A guard armed at t0 for 5 minutes whose set-up answered with the marker.
  void armed() {
    // The first frame gives a fresh state its five minutes, and press_arm counts the deadline from
    // them. It has to run before the press.
    frame();
    s.change_script = "netsh interface set interface Ethernet disable";
    s.rollback_script = "netsh interface set interface Ethernet enable";
    press_arm(s, w, now, label);
    // The reply is sent but not yet taken: the caller's next frame reads it and, with the guard
    // still open, starts the first probe.
    answer("safe", script_reply("VAROVALKA PRIPRAVLJENA " + label + ": sama se povrne ob 10:05:00\n"));
  }
};

// The checks run in the order label, minutes, change, rollback, length, and the first that fails
// gives the text. The row with 61 minutes and two empty scripts shows it: the minutes are named,
// not the missing change. White space alone, also the wide Unicode space, counts as empty.
TEST(SafeArming, RefusalsInTheirOrderSendNothing) {
  const std::string a9000(9000, 'a');
  std::string c9000;
  // Two bytes per letter in UTF-8. With 9000 of these and 9000 plain letters the sum is 18,000
  // characters but 27,000 bytes, and it arms; one more letter makes 18,001 and is refused.
  for (int i = 0; i < 9000; ++i) c9000 += "č";  // characters, not bytes, count
  const struct {
    std::string label;
    std::uint32_t minutes;
    std::string change, rollback;
    const char* refusal;  // null: arms
  } cases[] = {
      {"0a1b2c3", 5, "x", "y", "Oznaka varovalke ni veljavna."},
      {"0a1b2c3g", 5, "x", "y", "Oznaka varovalke ni veljavna."},
      {label, 1, "x", "y", "Čas za potrditev je od 2 do 60 minut."},
      {label, 61, "", "", "Čas za potrditev je od 2 do 60 minut."},
      {label, 5, " \n\t\xE2\x80\x83", "y", "Vpišite spremembo."},
      {label, 5, "x", "\r\n", "Vpišite, kako se sprememba povrne. Brez tega varovalka ne pomaga."},
      {label, 5, a9000 + "a", a9000, "Skripti sta skupaj predolgi (največ 18.000 znakov)."},
      {label, 5, c9000, a9000 + "a", "Skripti sta skupaj predolgi (največ 18.000 znakov)."},
      {label, 5, c9000, a9000, nullptr},
      {label, 2, "x", "y", nullptr},
      {"0A1B2C3D", 60, "x", "y", nullptr},
  };
  for (const auto& c : cases) {
    Rig r;
    r.s.confirm_minutes = c.minutes;
    r.s.change_script = c.change;
    r.s.rollback_script = c.rollback;
    // Text from before, so that both outcomes show: a refusal replaces it and a successful arming
    // empties it.
    r.s.safe_output = "prej";
    press_arm(r.s, r.w, t0, c.label);
    if (c.refusal) {
      EXPECT_EQ(r.s.safe_output, c.refusal) << c.label << " " << c.minutes;
      EXPECT_TRUE(r.w.sent.empty());
      // A refused press must leave no label behind, or the frames after it would probe for a guard
      // that was never set.
      EXPECT_FALSE(guard_open(r.s));
      EXPECT_EQ(r.s.safe_phase, SafePhase::Idle);
    } else {
      // Has to stop the test here on a mismatch, since the next line indexes the first record.
      ASSERT_EQ(r.w.kinds(), std::vector<std::string>{"safe"}) << c.minutes;
      EXPECT_EQ(r.w.sent[0].what, guard_setup_script(c.label, c.minutes, c.change, c.rollback));
      EXPECT_EQ(r.s.guard_label, c.label);
      // The deadline counts from the press, not from the reply, so the countdown already runs
      // while the set-up script is still on its way.
      EXPECT_EQ(r.s.rollback_deadline, t0 + std::chrono::minutes(c.minutes));
      EXPECT_EQ(r.s.safe_phase, SafePhase::Arming);
      EXPECT_EQ(r.s.safe_output, "");
    }
  }
}

TEST(SafeFrame, FreshStateChoosesFiveMinutesAndSendsNothing) {
  Rig r;
  EXPECT_FALSE(r.frame());
  EXPECT_EQ(r.s.confirm_minutes, 5u);
  // Far more than the five seconds between probes, so silence here comes from the missing guard
  // and not from a wait.
  r.now += seconds(600);
  r.frame();
  EXPECT_TRUE(r.w.sent.empty()) << "no probe, path check or status without a guard";
}

// Every transition of the table, from an armed guard or from none.
TEST(SafeTransitions, RepliesCloseOrKeepTheGuardByPhase) {
  // No exitCode field at all: the output then ends with "null" in the place of the code.
  const json no_code = {{"output", "Ni odprtih varovalk."}};
  // Arming closes the guard only when a reply came without the marker. With no reply the guard may
  // well be set on the device, so it stays open. Keep and roll back close it on a reply and leave
  // it open on an error, so the press can be repeated. An answered script shows its output without
  // trailing white space, then a blank line and the code; an error shows no code.
  const struct {
    const char* name;
    void (*press)(Rig&);  // null: the arming reply itself
    bool arming_marker;
    std::optional<json> reply;  // none: an error "Zahteva je potekla."
    bool open_after;
    SafePhase phase;
    std::string output;
  } cases[] = {
      {"arming with the marker", nullptr, true, script_reply("VAROVALKA PRIPRAVLJENA 0a1b2c3d: sama se povrne ob 10:05:00  \r\n"),
       true, SafePhase::Arming, "VAROVALKA PRIPRAVLJENA 0a1b2c3d: sama se povrne ob 10:05:00\n\n[izhodna koda 0]"},
      {"arming without it", nullptr, false, script_reply("Register-ScheduledTask : Access is denied.", 1), false,
       SafePhase::Arming, "Register-ScheduledTask : Access is denied.\n\n[izhodna koda 1]"},
      {"arming without an answer", nullptr, false, std::nullopt, true, SafePhase::Arming,
       "Odgovora ni (Zahteva je potekla.). Če je sprememba prekinila povezavo, se bo naprava sama povrnila ob določeni "
       "uri; ko spet odgovori, pritisnite »Preveri stanje«."},
      {"keep", [](Rig& r) { press_keep(r.s, r.w); }, true, script_reply("POTRJENO: sprememba ostane, varovalka je odstranjena."),
       false, SafePhase::Confirming, "POTRJENO: sprememba ostane, varovalka je odstranjena.\n\n[izhodna koda 0]"},
      {"keep, guard already gone", [](Rig& r) { press_keep(r.s, r.w); }, true,
       script_reply("VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena."), false, SafePhase::Confirming,
       "VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena.\n\n[izhodna koda 0]"},
      {"keep without an answer", [](Rig& r) { press_keep(r.s, r.w); }, true, std::nullopt, true, SafePhase::Confirming,
       "Zahteva je potekla."},
      {"roll back now", [](Rig& r) { press_roll_back_now(r.s, r.w); }, true, script_reply("Povrnitev teče, dnevnika še ni."),
       false, SafePhase::RollingBack, "Povrnitev teče, dnevnika še ni.\n\n[izhodna koda 0]"},
      {"roll back now without an answer", [](Rig& r) { press_roll_back_now(r.s, r.w); }, true, std::nullopt, true,
       SafePhase::RollingBack, "Zahteva je potekla."},
      {"status never closes", [](Rig& r) { press_status(r.s, r.w); }, true, no_code, true, SafePhase::CheckingStatus,
       "Ni odprtih varovalk.\n\n[izhodna koda null]"},
      {"status without an answer", [](Rig& r) { press_status(r.s, r.w); }, true, std::nullopt, true,
       SafePhase::CheckingStatus, "Zahteva je potekla."},
      {"a reply that is no object", [](Rig& r) { press_status(r.s, r.w); }, true, json::array({1}), true,
       SafePhase::CheckingStatus, "\n\n[izhodna koda null]"},
  };
  for (const auto& c : cases) {
    Rig r;
    r.frame();
    r.s.change_script = "c";
    r.s.rollback_script = "r";
    // This press belongs to every row. Rows without a press of their own test the reply to it; the
    // others first need it answered.
    press_arm(r.s, r.w, r.now, label);
    const api::ApiResult reply = c.reply ? api::ApiResult(*c.reply) : api::ApiResult(make_error("Zahteva je potekla."));
    if (c.press) {
      r.answer("safe", script_reply("VAROVALKA PRIPRAVLJENA 0a1b2c3d: sama se povrne ob 10:05:00"));
      // Takes the arming reply before the button is pressed, so the script has ended and the guard
      // is open. This frame also starts a probe, which is why the press must be the last record
      // when back() is read below.
      r.frame();
      c.press(r);
      const Sent& sent = r.w.sent.back();
      EXPECT_EQ(sent.kind, "script") << c.name << ": 60/75, not the arming limits";
      r.answer("script", reply);
    } else {
      r.answer("safe", reply);
    }
    r.frame();
    EXPECT_EQ(guard_open(r.s), c.open_after) << c.name;
    // Guard and deadline go together: a deadline left after closing would keep a countdown on the
    // card.
    EXPECT_EQ(r.s.rollback_deadline.has_value(), c.open_after) << c.name;
    EXPECT_EQ(r.s.safe_phase, c.phase) << c.name;
    EXPECT_EQ(r.s.safe_output, c.output) << c.name;
    // Also after an error the script slot must be free, or no further button could start a script.
    EXPECT_FALSE(script_running(r.s)) << c.name;
  }
}

// First with no label, then with one that isn't eight hex digits. Neither may reach a script,
// because the label is what tells the device which guard to confirm or roll back.
TEST(SafeTransitions, KeepAndRollBackNeedAValidOpenGuard) {
  Rig r;
  r.frame();
  press_keep(r.s, r.w);
  press_roll_back_now(r.s, r.w);
  r.s.guard_label = "nope";
  press_keep(r.s, r.w);
  press_roll_back_now(r.s, r.w);
  EXPECT_TRUE(r.w.sent.empty());
  press_status(r.s, r.w);  // the list takes no label
  ASSERT_EQ(r.w.kinds(), std::vector<std::string>{"script"});
  EXPECT_EQ(r.w.sent[0].what, guard_list_script());
}

// The five seconds count from the start of the last probe, not from its answer. The first starts
// at t0 and is answered at 4 s, and the second starts at 5 s. Left unanswered until 35 s, it holds
// back all others.
TEST(SafeProbes, EveryFiveSecondsWhileAGuardIsOpen) {
  Rig r;
  r.armed();
  EXPECT_TRUE(r.frame()) << "a started probe asks for another frame";
  EXPECT_EQ(r.w.kinds(), (std::vector<std::string>{"safe", "probe"}));
  r.now += seconds(4);
  r.answer("probe", make_error("Naprava ni dosegljiva."));
  // Taking the failed answer starts nothing, as only 4 s have passed, so no further frame is asked
  // for.
  EXPECT_FALSE(r.frame());
  EXPECT_EQ(r.s.device_answers, Reachability::NotAnswering);
  r.now += seconds(1);
  EXPECT_TRUE(r.frame());
  EXPECT_EQ(r.w.kinds().size(), 3u);
  // A running probe is never doubled, however late it is.
  r.now += seconds(30);
  r.frame();
  EXPECT_EQ(r.w.kinds().size(), 3u);
  r.answer("probe", json::object());
  r.frame();
  EXPECT_EQ(r.s.device_answers, Reachability::Answering);
  // The next probe starts in the frame that took the answer, and with it the path check.
  EXPECT_EQ(r.w.kinds(), (std::vector<std::string>{"safe", "probe", "probe", "probe", "path"}));
}

// The path check needs an answering device, a usable server address and a guard before its
// deadline. It then runs once for that guard, also when it fails, until the user asks again.
TEST(SafePathCheck, StartsOnceWhenTheDeviceAnswers) {
  Rig r;
  r.armed();
  r.frame();
  r.answer("probe", json(nullptr));  // any value counts as an answer
  // A server address without http(s) gives no host: nothing this frame, and again next frame.
  r.frame("streznik.example");
  EXPECT_EQ(r.w.last("path"), nullptr);
  // The flag may be set only when a check really starts. Set in this frame, it would block the
  // next one, where the address is good.
  EXPECT_FALSE(r.s.path_check_started);
  r.frame();
  ASSERT_NE(r.w.last("path"), nullptr);
  EXPECT_EQ(r.w.last("path")->what, "streznik.example:8443");
  EXPECT_TRUE(r.s.path_check_started);
  EXPECT_EQ(path_line_text(r.s), "Preverjam pot do strežnika (DNS, TCP, TLS) …");
  r.answer("path", make_error("Zahteva je potekla."));
  // Five more rounds of probes, 25 s in all and well before the deadline. The device keeps
  // answering, yet the failed check isn't started again.
  for (int i = 0; i < 5; ++i) {
    r.now += seconds(5);
    r.frame();
    // Answers only a probe whose slot still holds the channel. One already taken has no reader
    // left.
    if (const Sent* probe = r.w.last("probe"); probe->reply.use_count() > 1) r.answer("probe", json::object());
  }
  EXPECT_EQ(r.s.path_result->level, checks::FindingLevel::Napaka);
  EXPECT_EQ(path_line_text(r.s), "Pot do strežnika po spremembi: Pot ni preverjena: Zahteva je potekla.");
  std::size_t paths = 0;
  for (const Sent& s : r.w.sent) paths += s.kind == "path";
  EXPECT_EQ(paths, 1u);
  // "Preveri pot znova" starts it once more.
  press_path_again(r.s);
  EXPECT_EQ(path_line_text(r.s), "Pot do strežnika se preveri sama, ko naprava odgovori.");
  r.frame();
  paths = 0;
  for (const Sent& s : r.w.sent) paths += s.kind == "path";
  EXPECT_EQ(paths, 2u);
}

// Probes already run while the set-up script does, but the path check waits for its reply: before
// that, the change may not have been made and the result would say nothing about it.
TEST(SafePathCheck, WaitsForTheScriptAndStopsAtTheDeadline) {
  Rig r;
  r.frame();
  r.s.change_script = "c";
  r.s.rollback_script = "r";
  press_arm(r.s, r.w, r.now, label);
  r.frame();
  r.answer("probe", json::object());
  r.frame();
  EXPECT_EQ(r.w.last("path"), nullptr) << "the arming script still runs";
  // The set-up reply comes only after the deadline: no path check any more.
  r.now += std::chrono::minutes(5);
  r.answer("safe", script_reply("VAROVALKA PRIPRAVLJENA 0a1b2c3d: sama se povrne ob 10:05:00"));
  r.frame();
  EXPECT_EQ(r.w.last("path"), nullptr);
}

// A path check of the guard before is no answer about the new guard's change.
TEST(SafePathCheck, ANewGuardIgnoresTheCheckOfTheGuardBefore) {
  Rig r;
  r.armed();
  r.frame();
  r.answer("probe", json::object());
  r.frame();
  ASSERT_NE(r.w.last("path"), nullptr);
  // A copy of the channel, not a pointer to the record: more requests follow and the vector may
  // move. It also keeps the channel alive after the machine lets go of it.
  const SharedChannel<api::ApiResult> earlier = r.w.last("path")->reply;
  press_keep(r.s, r.w);
  r.answer("script", script_reply("POTRJENO: sprememba ostane, varovalka je odstranjena."));
  r.frame();
  ASSERT_FALSE(guard_open(r.s));
  press_arm(r.s, r.w, r.now, "4e5f6a7b");
  // The late reply arrives only after the new guard was armed. Were the old slot still in place,
  // this frame would show "works" for a change not yet tested.
  earlier->send(script_reply("KX|OK|Pot do strežnika|DNS, TCP in TLS delujejo\n"));
  r.frame();
  EXPECT_FALSE(r.s.path_result.has_value());
  EXPECT_EQ(path_line_text(r.s), "Pot do strežnika se preveri sama, ko naprava odgovori.");
}

// The list of guards is asked for once by itself when two things hold: 20 s have passed since the
// deadline and the device answers. The first without the second starts nothing.
TEST(SafeDeadline, StatusRunsOnceTwentySecondsAfterTheDeadlineWhenTheDeviceAnswers) {
  Rig r;
  r.armed();
  r.frame();
  r.answer("probe", make_error("Naprava ni dosegljiva."));
  r.now += seconds(1);
  r.frame();
  EXPECT_EQ(countdown_text(r.s, r.now), "Povrnitev čez 4:59");
  // 1.5 s are left and the text shows 0:01: part seconds are cut off, not rounded up.
  r.now = t0 + std::chrono::minutes(5) - std::chrono::milliseconds(1500);
  EXPECT_EQ(countdown_text(r.s, r.now), "Povrnitev čez 0:01");
  r.now = t0 + std::chrono::minutes(5);
  EXPECT_EQ(countdown_text(r.s, r.now), "Čas je potekel: povrnitev se izvaja ali je končana");
  // The device comes back 30 s after the deadline: the list runs 20 s after the deadline only if it answers.
  auto probe_frames = [&](int until, bool answers) {
    while (r.now < t0 + std::chrono::minutes(5) + seconds(until)) {
      r.now += seconds(1);
      if (r.w.last("probe")->reply.use_count() > 1)
        r.answer("probe", answers ? api::ApiResult(json::object()) : api::ApiResult(make_error("x")));
      r.frame();
    }
  };
  probe_frames(29, false);
  EXPECT_EQ(r.w.last("script"), nullptr);
  // Probes start 1, 6, 11 … 31 s after the deadline. The one of 26 s was failed at 27 s, so the
  // first good answer comes at 32 s, inside these 40.
  probe_frames(40, true);
  ASSERT_NE(r.w.last("script"), nullptr);
  EXPECT_EQ(r.w.last("script")->what, guard_list_script());
  EXPECT_EQ(r.s.safe_phase, SafePhase::CheckingStatus);
  EXPECT_TRUE(r.s.auto_status_done);
  EXPECT_EQ(r.w.last("path"), nullptr) << "no path check once the deadline has passed";
  // Frees the script slot. Without this reply a running script could be the reason no second list
  // starts, and the count below would prove nothing.
  r.answer("script", script_reply("Ni odprtih varovalk."));
  probe_frames(200, true);
  std::size_t lists = 0;
  for (const Sent& s : r.w.sent) lists += s.kind == "script";
  EXPECT_EQ(lists, 1u);
  EXPECT_TRUE(guard_open(r.s)) << "the status never closes the guard";
}

TEST(SafeDeadline, NoStatusBeforeTwentySeconds) {
  Rig r;
  r.armed();
  r.frame();
  // This answer is taken at 19 s, in a frame that also starts the next probe. That one is still
  // waiting at 20 s, and the earlier answer counts until it is replaced.
  r.answer("probe", json::object());
  r.now = t0 + std::chrono::minutes(5) + seconds(19);
  r.frame();
  EXPECT_EQ(r.w.last("script"), nullptr);
  // The limit itself counts: the list starts at 20 s, not after it.
  r.now += seconds(1);
  r.frame();
  EXPECT_NE(r.w.last("script"), nullptr);
}

// Without a deadline the card shows a neutral line. Minutes are written without a leading zero and
// seconds with one: 600 s give 10:00, and 59 s give 0:59.
TEST(SafeTexts, CardLines) {
  SafeChangeState s;
  EXPECT_EQ(countdown_text(s, t0), "Varovalka je nastavljena");
  s.rollback_deadline = t0 + seconds(600);
  EXPECT_EQ(countdown_text(s, t0), "Povrnitev čez 10:00");
  EXPECT_EQ(countdown_text(s, t0 + seconds(541)), "Povrnitev čez 0:59");
  EXPECT_EQ(answers_text(Reachability::NotAnswering), "Naprava ne odgovarja: povrnitev bo samodejna");
  EXPECT_EQ(answers_text(Reachability::Answering), "Naprava odgovarja");
  EXPECT_EQ(answers_text(Reachability::Pending), "Preverjam, ali naprava odgovarja …");
  EXPECT_EQ(char_count("ščž"), 3u);
}

}  // namespace
}  // namespace vv::safe_change
