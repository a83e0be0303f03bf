// The main window's short flows through the real dialog step against the
// test server: two-step enrolment ending in the recovery codes, the
// recordings list with a missing recording, the notification panel's two
// buttons, and the ticket pane's changes and conversation.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

#include "gfx/text.h"
#include "kit/widget_window.h"
#include "admin/account_card.h"
#include "admin/settings_flow.h"
#include "fleet/add_computer_flow.h"
#include "pages/dialog_flow.h"
#include "shell/notifications_panel.h"
#include "shell/palette.h"
#include "shell/periphery_flows.h"
#include "shell/shell_state.h"
#include "admin/tickets_pane.h"
#include "present/value_text.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;
using kit::testing::WidgetWindow;
using testing_support::test_server;

using Answer = std::function<kit::DialogOutcome(kit::Dialog&)>;

// Leaves the fields as the form filled them, so a choice is confirmed with its preselected option
// and an empty text field is sent empty.
kit::DialogOutcome confirm(kit::Dialog&) { return kit::dialog_confirmed; }

// Runs one dialog slot frame by frame with scripted answers in place of a user. A test starts a
// flow, steps frames until the slot holds the state it wants, looks at it, and only then pushes
// the answer that moves it on.
class PeripheryFlow : public testing_support::UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    ASSERT_TRUE(w_.ok()) << w_.error;
    test_server().control("POST", "/__test/periphery", {{"reset", true}});
    // This callback stands in for the user at each dialog the step shows. With no answer queued it
    // reports the dialog as still open, which lets a test inspect the form for as long as it
    // likes. Each call takes one answer off the queue, and the answer may edit the fields before
    // it returns the outcome.
    ctx_ = pages::DialogContext{client_, w_.hwnd(), [this](kit::Ui&, kit::Dialog& d) {
                           shown_ = d.title + "|" + d.text;
                           if (answers_.empty()) return kit::dialog_open;
                           const Answer a = answers_.front();
                           answers_.pop_front();
                           return a(d);
                         }, gfx::Rect{250, 40, 500, 500}};
  }
  // Matches the path exactly and ignores the method, so a GET and a PUT on one path are counted
  // together, while "/api/notifications" does not include "/api/notifications/read-all". The query
  // is a separate entry of the record.
  static std::vector<json> requests(const std::string& path) {
    std::vector<json> out;
    for (const auto& r : test_server().control("GET", "/__test/requests"))
      if (r["path"] == path) out.push_back(r);
    return out;
  }
  // Sets the reply for a coming request. The tests count on it being used up by one request: after
  // a scripted failure the next call gets the server's ordinary reply. Where a repeat must get the
  // same reply, the tests post the script themselves with "times".
  static void script(const std::string& method, const std::string& path, int status, const json& body,
                     double delay = 0) {
    json s = {{"method", method}, {"path", path}, {"status", status}, {"body", body}};
    if (delay > 0) s["delay"] = delay;
    test_server().control("POST", "/__test/script", s);
  }
  // Each toast becomes its kind as a number, a space and its text, so an error reads "2 Koda ni
  // pravilna." and one comparison covers kind, text, order and count.
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const kit::Toast& t : w_.ui().toasts) out.push_back(std::to_string(int(t.kind)) + " " + t.text);
    return out;
  }
  // `also` runs before the dialog step, so a flow it starts is already stepped in the same frame.
  // Code that must see the slot before any step calls w_.frame directly instead.
  void frame(const std::function<void(kit::Ui&)>& also = {}) {
    w_.frame([&](kit::Ui& ui) {
      if (also) also(ui);
      (void)pages::dialog_step(ui, slot_, ctx_);
    });
  }
  // Draws first and tests afterwards, so at least one frame runs even if `done` already holds. The
  // pauses give requests time to finish; after 500 frames, at least 10 seconds, it gives up and
  // returns false. `also` is repeated in each of those frames.
  template <class Done>
  bool frames_until(Done done, const std::function<void(kit::Ui&)>& also = {}) {
    for (int i = 0; i < 500; ++i) {
      frame(also);
      if (done()) return true;
      Sleep(20);
    }
    return false;
  }
  template <class T>
  bool holds() const {
    return std::holds_alternative<T>(slot_.current);
  }
  // The slot goes idle and stays so, with nothing waiting and `path` asked once.
  void expect_settled_after_one(const std::string& path) {
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(frames_until([&] { return pages::is_idle(slot_.current); }));
    // Thirty more frames, at least 600 ms, give a wrongly queued second dialog or request time to
    // appear before the checks.
    for (int i = 0; i < 30; ++i) {
      frame();
      Sleep(20);
    }
    EXPECT_TRUE(pages::is_idle(slot_.current));
    EXPECT_TRUE(slot_.waiting.empty());
    EXPECT_EQ(requests(path).size(), 1u);
  }
  // Clicks the first drawn text `label` of the last frame.
  void click(const std::string& label) { ASSERT_TRUE(w_.click_text(label)) << label; }

  WidgetWindow w_;
  pages::DialogQueue slot_;
  pages::DialogContext ctx_;
  // Used from the front, one for each time a dialog is shown. An answer left over would be given
  // to the next dialog, so tests push one only when its dialog is expected.
  std::deque<Answer> answers_;
  std::string shown_;
};

// ---- two-step enrolment ----

TEST_F(PeripheryFlow, EnrolmentEndsInTheRecoveryCodes) {
  // Goes through w_.frame without the dialog step, so the slot is still in its loading state for
  // the check that follows.
  w_.frame([&](kit::Ui& ui) { start_mfa_enrolment(ui, slot_, client_, w_.hwnd()); });
  ASSERT_TRUE(pages::holds_flow<LoadingMfaSetup>(slot_.current));
  ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::JobConfirm>(); }));
  {
    // The reference points into the slot's variant and is good only until a later frame replaces
    // the state, hence the block around it.
    const auto& form = std::get<pages::dialog::JobConfirm>(slot_.current);
    EXPECT_EQ(form.kind, "mfa");
    EXPECT_EQ(form.dialog.title, "Dvostopenjska prijava");
    ASSERT_EQ(form.dialog.fields.size(), 2u);
    EXPECT_EQ(form.dialog.fields[0].key, "secret");
    EXPECT_EQ(form.dialog.fields[0].label,
              "1. V aplikaciji Authenticator izberite »Dodaj račun« in vpišite ključ ročno:");
    EXPECT_EQ(form.dialog.fields[0].value, "JBSWY3DPEHPK3PXP");
    EXPECT_EQ(form.dialog.fields[1].key, "code");
    EXPECT_EQ(form.dialog.fields[1].label, "2. Vpišite 6-mestno kodo iz aplikacije:");
    EXPECT_EQ(form.dialog.fields[1].value, "");
  }
  EXPECT_TRUE(requests("/api/auth/mfa/enable").empty());  // nothing before the answer
  // The blanks around the code are deliberate: the body checked below must hold "123456", so the
  // flow has to trim what was typed.
  answers_.push_back([](kit::Dialog& d) {
    d.fields[1].value = " 123456 ";
    return kit::dialog_confirmed;
  });
  ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::Message>(); })) << ::testing::PrintToString(toasts());
  // No frame runs between here and the last use of `done`, so the reference into the slot stays
  // valid.
  const kit::Dialog& done = std::get<pages::dialog::Message>(slot_.current).dialog;
  EXPECT_EQ(done.title, "Dvostopenjska prijava je vklopljena");
  EXPECT_EQ(done.text,
            "Rezervne kode (vsaka deluje enkrat, če izgubite telefon). Shranite jih na varno – ne bodo več "
            "prikazane:\naaaa-1111\nbbbb-2222");
  const auto enabled = requests("/api/auth/mfa/enable");
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0]["method"], "POST");
  EXPECT_EQ(json::parse(enabled[0]["body"].get<std::string>()), (json{{"code", "123456"}}));
  EXPECT_EQ(requests("/api/auth/me").size(), 1u);  // the user record is read again
  // The message stays until it is answered.
  answers_.push_back(confirm);
  ASSERT_TRUE(frames_until([&] { return pages::is_idle(slot_.current); }));
}

TEST_F(PeripheryFlow, EnrolmentRefusedOrCancelled) {
  // A setup reply without a secret leaves the first field empty; an empty code is sent and refused.
  script("POST", "/api/auth/mfa/setup", 200, json{{"otpauthUrl", "otpauth://x"}});
  w_.frame([&](kit::Ui& ui) { start_mfa_enrolment(ui, slot_, client_, w_.hwnd()); });
  ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::JobConfirm>(); }));
  EXPECT_EQ(std::get<pages::dialog::JobConfirm>(slot_.current).dialog.fields[0].value, "");
  answers_.push_back(confirm);
  // Waits for the logged request as well as the idle slot, because the body is read from element 0
  // right after.
  ASSERT_TRUE(frames_until([&] { return pages::is_idle(slot_.current) && !requests("/api/auth/mfa/enable").empty(); }));
  EXPECT_EQ(json::parse(requests("/api/auth/mfa/enable")[0]["body"].get<std::string>()), (json{{"code", ""}}));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Koda ni pravilna."}));
  // The user record is read again only after a successful enrolment, so a refusal must not ask for
  // it.
  EXPECT_TRUE(requests("/api/auth/me").empty());

  // The setup fails: one error toast, the slot is free again.
  script("POST", "/api/auth/mfa/setup", 500, json{{"title", "Strežnik ne more."}});
  w_.frame([&](kit::Ui& ui) { start_mfa_enrolment(ui, slot_, client_, w_.hwnd()); });
  ASSERT_TRUE(frames_until([&] { return pages::is_idle(slot_.current); }));
  // Looks at the last toast only, since the refusal from the first part may still be in the list.
  EXPECT_EQ(toasts().back(), "2 Strežnik ne more.");

  // Cancelled: nothing is sent.
  w_.frame([&](kit::Ui& ui) { start_mfa_enrolment(ui, slot_, client_, w_.hwnd()); });
  ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::JobConfirm>(); }));
  answers_.push_back([](kit::Dialog&) { return kit::dialog_cancelled; });
  ASSERT_TRUE(frames_until([&] { return pages::is_idle(slot_.current); }));
  // A few more frames give a wrongly sent request a chance to go out.
  for (int i = 0; i < 5; ++i) frame();
  // The one request is the refused code from the first part; the failed setup and the cancelled
  // form have added none.
  EXPECT_EQ(requests("/api/auth/mfa/enable").size(), 1u);
}

// ---- the account card's start of enrolment ----

TEST_F(PeripheryFlow, AccountCardGrowsByItsButtonRows) {
  const json user = {{"displayName", "Tehnik Test"}, {"username", "tehnik"}, {"roles", {"Technician"}}};
  admin::AccountCard wide, narrow;
  // Texts are recorded only while this is on, so it has to be set before the frame whose texts are
  // searched.
  w_.ui().renderer.record_on = true;
  w_.frame([&](kit::Ui& ui) {
    wide = admin::draw_account_card(ui, user, 10, 20, 1200);
    narrow = admin::draw_account_card(ui, user, 10, 400, 260);
  });
  EXPECT_EQ(wide.bottom, 20 + 196);
  // What the narrow card adds to the wide card's height of 196. Button rows are 44 apart, so the
  // excess must be a whole number of them: a bottom of 684 would give 684 - 400 - 196 = 88, two
  // extra rows.
  const float extra = narrow.bottom - 400 - 196;
  EXPECT_GT(extra, 0);
  EXPECT_EQ(std::fmod(extra, 44.0f), 0.0f);
  // Both cards are drawn in the one frame, so a match from either of them is enough.
  bool badge = false, button = false;
  for (const gfx::RecordedText& t : w_.ui().renderer.texts) {
    badge |= t.text == "Dvostopenjska prijava izklopljena";
    button |= t.text == "Vklopi dvostopenjsko preverjanje" && t.rect.h == 36;
  }
  EXPECT_TRUE(badge);
  EXPECT_TRUE(button);
}

// ---- recordings ----

TEST_F(PeripheryFlow, RecordingListAndAMissingRecording) {
  // Four entries try the filter: "running" has a null end and the bare 5 is no object, so both
  // drop out. "rec-2" stays although its end is "x", so the end time need not be a readable date.
  script("GET", "/api/sessions", 200,
         json{{"items",
               {{{"id", "rec-none"}, {"endedAt", "2026-03-05T10:00:00Z"}, {"startedAt", "2026-03-05T09:07:31Z"}},
                {{"id", "running"}, {"startedAt", "2026-03-05T11:00:00Z"}, {"endedAt", nullptr}},
                5,
                {{"id", "rec-2"}, {"endedAt", "x"}, {"deviceName", "Pisarna 1"}, {"startedAt", "2026-03-06T08:00:00Z"}}}}});
  // The recording is slow to come: the card shows meanwhile.
  script("GET", "/api/sessions/rec-none/recording", 404, json{{"title", "Posnetka ni."}}, 1.5);
  w_.frame([&](kit::Ui& ui) { start_recordings_list(ui, slot_, client_, w_.hwnd()); });
  ASSERT_TRUE(pages::holds_flow<LoadingSessions>(slot_.current));
  ASSERT_TRUE(frames_until([&] { return pages::holds_flow<RecordingChoice>(slot_.current); }));
  const auto listed = requests("/api/sessions");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["query"], "pageSize=500");
  {
    const kit::Dialog& d = pages::flow_state<RecordingChoice>(slot_.current)->dialog;
    EXPECT_EQ(d.title, "Posnetki sej");
    EXPECT_EQ(d.text, "Predvajanje je na voljo za seje, ki so bile posnete na strežniku.");
    EXPECT_EQ(d.confirm_label, "Predvajaj");
    EXPECT_EQ(d.cancel_label, "Prekliči");
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].key, "session");
    EXPECT_EQ(d.fields[0].label, "Končana seja (čas UTC)");
    EXPECT_EQ(d.fields[0].kind, kit::FieldKind::Choice);
    // The first finished session is preselected, which is why a plain confirm below asks for the
    // recording of "rec-none".
    EXPECT_EQ(d.fields[0].value, "rec-none");
    // A session without a device name is shown as "Naprava", and the start time is cut to the
    // minute: 09:07:31 becomes 09:07.
    const std::vector<std::pair<std::string, std::string>> options{{"rec-none", "Naprava · 2026-03-05 09:07"},
                                                                    {"rec-2", "Pisarna 1 · 2026-03-06 08:00"}};
    EXPECT_EQ(d.fields[0].options, options);
  }
  w_.ui().renderer.record_on = true;
  answers_.push_back(confirm);
  ASSERT_TRUE(frames_until([&] { return pages::holds_flow<RecordingDownload>(slot_.current); }));
  // The slot may have changed to the download at the end of the previous step, so one more frame
  // is drawn to be sure the card is among the recorded texts.
  frame();
  bool card = false;
  // The label's place follows from the area given in ctx_, {250, 40, 500, 500}: x is 250 + 26 =
  // 276 and y is 40 + 12 = 52.
  for (const gfx::RecordedText& t : w_.ui().renderer.texts)
    card |= t.text == "Prenašam posnetek seje …" && t.rect.x == 276 && t.rect.y == 52 && t.rect.w == 290 &&
            t.rect.h == 36;
  EXPECT_TRUE(card);
  ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::Message>(); }));
  EXPECT_EQ(std::get<pages::dialog::Message>(slot_.current).dialog.title, "Posnetek seje");
  // A 404 is told in the flow's own words; the title sent by the server, "Posnetka ni.", does not
  // appear.
  EXPECT_EQ(std::get<pages::dialog::Message>(slot_.current).dialog.text, "Za to sejo ni posnetka.");
  EXPECT_TRUE(toasts().empty());  // failures are dialogs here, never toasts
}

TEST_F(PeripheryFlow, ADownloadThatIsNoRecordingSaysSo) {
  // Only the list is scripted. The recording itself gets the test server's own reply for
  // "rec-odd", which the flow must turn down as a format it cannot play.
  script("GET", "/api/sessions", 200, json{{"items", {{{"id", "rec-odd"}, {"endedAt", "2026-03-05T10:00:00Z"}}}}});
  w_.frame([&](kit::Ui& ui) { start_recordings_list(ui, slot_, client_, w_.hwnd()); });
  ASSERT_TRUE(frames_until([&] { return pages::holds_flow<RecordingChoice>(slot_.current); }));
  answers_.push_back(confirm);
  ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::Message>(); }));
  EXPECT_EQ(std::get<pages::dialog::Message>(slot_.current).dialog.title, "Posnetek seje");
  EXPECT_EQ(std::get<pages::dialog::Message>(slot_.current).dialog.text, "Oblika posnetka ni podprta.");
}

TEST_F(PeripheryFlow, RecordingListWithoutFinishedSessionsOrFailing) {
  // A list with no ended session and an "items" that is no list both count as empty, while a
  // failed request shows the server's title. All three end in a message dialog.
  const struct {
    int status;
    json body;
    const char* text;
  } cases[] = {
      {200, json{{"items", {{{"id", "a"}, {"startedAt", "2026-03-05T09:07:31Z"}}}}}, "Ni končanih sej."},
      {200, json{{"items", "nič"}}, "Ni končanih sej."},
      {500, json{{"title", "Seje niso dosegljive."}}, "Seje niso dosegljive."},
  };
  for (const auto& c : cases) {
    script("GET", "/api/sessions", c.status, c.body);
    w_.frame([&](kit::Ui& ui) { start_recordings_list(ui, slot_, client_, w_.hwnd()); });
    ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::Message>(); })) << c.text;
    EXPECT_EQ(std::get<pages::dialog::Message>(slot_.current).dialog.title, "Posnetki sej");
    EXPECT_EQ(std::get<pages::dialog::Message>(slot_.current).dialog.text, c.text);
    // Closes the message so that the next case starts from an idle slot and cannot mistake this
    // dialog for its own.
    answers_.push_back(confirm);
    ASSERT_TRUE(frames_until([&] { return pages::is_idle(slot_.current); }));
  }
  EXPECT_TRUE(toasts().empty());
}

// A button pressed again while the request behind its dialog is out: one
// request and one dialog, not the same dialog again once the first is closed.
TEST_F(PeripheryFlow, AButtonPressedAgainWhileItsDialogLoadsOpensItOnce) {
  // Each twice: a second request may come first.
  for (const auto& [path, body] : {std::pair<std::string, json>{"/api/sessions", json{{"items", {{{"id", "rec-1"}, {"endedAt", "2026-03-05T10:00:00Z"}}}}}},
                                   std::pair<std::string, json>{"/api/settings/wake", json{{"enabled", true}}},
                                   std::pair<std::string, json>{"/api/customers", json::array()}})
    test_server().control("POST", "/__test/script",
                          {{"method", "GET"}, {"path", path}, {"status", 200}, {"body", body}, {"delay", 0.4}, {"times", 2}});
  // `press` starts the flow as its button would, and `shown` tells when that flow's dialog has
  // arrived. The paths differ, so the requests counted for one case never include another's.
  const struct {
    const char* path;
    std::function<void(kit::Ui&)> press;
    std::function<bool()> shown;
  } cases[] = {
      {"/api/sessions", [&](kit::Ui& ui) { start_recordings_list(ui, slot_, client_, w_.hwnd()); },
       [&] { return pages::holds_flow<RecordingChoice>(slot_.current); }},
      {"/api/settings/wake",
       [&](kit::Ui& ui) { admin::start_settings_section(ui, slot_, client_, w_.hwnd(), {"wake", "Zbujanje"}); },
       [&] { return pages::holds_flow<admin::SectionForm>(slot_.current); }},
      {"/api/customers", [&](kit::Ui& ui) { fleet::start_add_computer(ui, slot_, ctx_); },
       [&] { return holds<pages::dialog::JobConfirm>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Two presses in successive frames: the delayed reply keeps the first request under way when
    // the second press comes.
    frame(c.press);
    frame(c.press);
    ASSERT_TRUE(frames_until(c.shown));
    // Just one answer is queued. A second dialog would find none, stay open and keep the slot from
    // going idle, which fails the check below.
    answers_.push_back([](kit::Dialog&) { return kit::dialog_cancelled; });
    expect_settled_after_one(c.path);
  }
}

// "Dodaj računalnik" stays pressable in the sidebar over an open dialog: pressed
// again while its own form is open, no second form waits behind it.
TEST_F(PeripheryFlow, AddingAComputerPressedAgainOverItsOpenFormQueuesNoSecond) {
  // The reply is good for two requests, so a second one, if sent, would also bring up a form and
  // be noticed.
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"}, {"path", "/api/customers"}, {"status", 200}, {"body", json::array()}, {"times", 2}});
  const auto press = [&](kit::Ui& ui) { fleet::start_add_computer(ui, slot_, ctx_); };
  frame(press);
  ASSERT_TRUE(frames_until([&] { return holds<pages::dialog::JobConfirm>(); }));
  // This press comes with the form already open, not while its customers are loading, so the flow
  // must recognise its own open dialog too.
  frame(press);
  answers_.push_back([](kit::Dialog&) { return kit::dialog_cancelled; });
  expect_settled_after_one("/api/customers");
}

// ---- the notification panel ----

class NotificationPanel : public PeripheryFlow {
 protected:
  void SetUp() override {
    PeripheryFlow::SetUp();
    // Comes before the assignments below, so that the prepared notifications and flags are what
    // the test starts with.
    init_shell_state(s_, client_, settings_, Clock::now());
    s_.window = w_.hwnd();
    // "n2" has no "read" entry at all and is not counted as unread, so the tests also cover a
    // notification whose state is missing.
    s_.notifications = {json{{"id", "n1"}, {"title", "Nova naprava"}, {"message", "Pisarna 1."}, {"read", false}},
                        json{{"id", "n2"}, {"title", "Brez oznake"}, {"message", "Ni prebrano ali je."}}};
    s_.unread_notifications = 1;
    s_.notifications_open = true;
    w_.ui().renderer.record_on = true;
  }
  // The panel, then the dialog step on the shell's own slot.
  void panel_frame() {
    // The panel's requests go through s_.dialog, not the base fixture's slot_, so frame() and
    // frames_until() would not move them on. Drawing the panel first lets a press be stepped in
    // the same frame.
    w_.frame([&](kit::Ui& ui) {
      draw_notifications_panel(s_, ui, bell_);
      (void)pages::dialog_step(ui, s_.dialog, ctx_);
    });
  }
  bool panel_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      panel_frame();
      if (done()) return true;
      Sleep(20);
    }
    return false;
  }

  settings::Settings settings_;
  ShellState s_;
  // Covers x 742 to 780 and y 57 to 95, outside the panel. The bell itself is not drawn in these
  // tests; the panel only gets its place.
  gfx::Rect bell_{742, 57, 38, 38};
};

TEST_F(NotificationPanel, MarkAllReadChangesTheListAndPosts) {
  // click() looks among the texts of the last frame, so the panel must be drawn once before the
  // first click.
  panel_frame();
  // Layout: the panel at W - 448 with its header and buttons.
  bool title = false;
  // In a window 800 wide the panel starts at 800 - 448 = 352, and its title stands 18 further in,
  // at x 370.
  for (const gfx::RecordedText& t : w_.ui().renderer.texts)
    title |= t.text == "Obvestila" && t.rect.x == 352 + 18 && t.rect.y == 114;
  EXPECT_TRUE(title);
  click("Označi vse kot prebrano");
  ASSERT_TRUE(panel_until([&] { return !requests("/api/notifications/read-all").empty() && pages::is_idle(s_.dialog.current); }));
  EXPECT_EQ(s_.unread_notifications, 0u);
  // Also holds for "n2", so marking has to add the missing entry and not just flip existing ones.
  for (const json& n : s_.notifications) EXPECT_EQ(n["read"], true) << n.dump();
  const auto posted = requests("/api/notifications/read-all");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["method"], "POST");
  EXPECT_EQ(posted[0]["body"], "");
  EXPECT_NE(events().find("saved\n"), std::string::npos) << events();
  EXPECT_TRUE(s_.notifications_open);
}

TEST_F(NotificationPanel, AFailedDeleteShowsItsErrorAndKeepsTheListEmpty) {
  script("DELETE", "/api/notifications", 500, json{{"title", "Brisanje ni uspelo."}});
  panel_frame();
  click("Izbriši vse");
  ASSERT_TRUE(panel_until([&] { return !requests("/api/notifications").empty() && pages::is_idle(s_.dialog.current); }));
  // The list is emptied on the press and is not restored when the server refuses; the error toast
  // is the only sign of the failure.
  EXPECT_TRUE(s_.notifications.empty());
  EXPECT_EQ(s_.unread_notifications, 0u);
  EXPECT_EQ(requests("/api/notifications")[0]["method"], "DELETE");
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Brisanje ni uspelo."}));
}

// Each button pressed twice while its request is under way sends it once.
TEST_F(NotificationPanel, APressRepeatedWhileTheRequestIsUnderWaySendsItOnce) {
  // Both replies are delayed and good for two requests, so the second press falls within the first
  // request and a repeat would be answered and logged like the first.
  for (const char* method : {"POST", "DELETE"}) {
    const std::string path = std::string(method) == "POST" ? "/api/notifications/read-all" : "/api/notifications";
    test_server().control("POST", "/__test/script",
                          {{"method", method}, {"path", path}, {"status", 200}, {"body", json::object()},
                           {"delay", 0.5}, {"times", 2}});
  }
  for (const char* label : {"Označi vse kot prebrano", "Izbriši vse"}) {
    SCOPED_TRACE(label);
    panel_frame();
    click(label);
    // Handles the first click and draws the button again, so the second click meets a request
    // already under way.
    panel_frame();
    click(label);
    panel_frame();
    ASSERT_TRUE(panel_until([&] { return pages::is_idle(s_.dialog.current) && s_.dialog.waiting.empty(); }));
    // At least 800 ms of further frames, so a repeat that was merely held back would still be sent
    // and counted below.
    for (int i = 0; i < 40; ++i) {
      panel_frame();
      Sleep(20);
    }
  }
  EXPECT_EQ(requests("/api/notifications/read-all").size(), 1u);
  EXPECT_EQ(requests("/api/notifications").size(), 1u);
  EXPECT_TRUE(pages::is_idle(s_.dialog.current));
  EXPECT_TRUE(toasts().empty()) << toasts().size();
}

TEST_F(NotificationPanel, APressOutsideClosesButTheBellKeepsItToItself) {
  panel_frame();
  // A press on the bell lies outside the panel but must not close it: the bell toggles the panel
  // itself, and closing here first would make that toggle open it again.
  w_.press(bell_.x + 5, bell_.y + 5);
  w_.release(bell_.x + 5, bell_.y + 5);
  panel_frame();
  EXPECT_TRUE(s_.notifications_open);
  w_.press(400, 130);  // inside the panel's header
  w_.release(400, 130);
  panel_frame();
  EXPECT_TRUE(s_.notifications_open);
  // x = 100 lies left of the panel's edge at 352 and off the bell, so this press does close it.
  w_.press(100, 300);
  w_.release(100, 300);
  panel_frame();
  EXPECT_FALSE(s_.notifications_open);
}

// ---- the command palette ----

bool drawn(const kit::Ui& ui, std::string_view id) {
  // Compares hashed ids against the widgets of the last frame, so the answer is about what was
  // drawn there, not about the palette's state.
  return std::any_of(ui.widgets.begin(), ui.widgets.end(),
                     [&](const kit::WidgetRect& w) { return w.id == kit::widget_id(id); });
}

// Ctrl+K closes the palette as Escape does: it opens again in its normal mode,
// and a notes search still running is forgotten.
TEST_F(PeripheryFlow, ThePaletteClosedByCtrlKOpensAgainInItsNormalMode) {
  PaletteState p;
  const json user = {{"permissions", {"devices.view"}}};
  const std::vector<json> rows;
  const auto draw = [&](kit::Ui& ui) { palette_step(ui, p, rows, user, false, client_, w_.hwnd()); };
  // Opening and drawing share one frame, so the widgets checked next already belong to the open
  // palette.
  w_.frame([&](kit::Ui& ui) {
    toggle_palette(ui, p);
    draw(ui);
  });
  ASSERT_TRUE(drawn(w_.ui(), "pal.notes"));
  w_.frame([&](kit::Ui& ui) {
    // Set before drawing, this makes the palette treat the entry as activated in this same frame,
    // without a mouse or key event.
    ui.pending_activation = kit::widget_id("pal.notes");
    draw(ui);
  });
  // Late, so the search still runs when the palette closes.
  script("POST", "/api/devices/search-notes", 200, json::array(), 2);
  w_.frame([&](kit::Ui& ui) {
    *p.query = "tiskalnik";
    ui.pending_activation = kit::widget_id("pal.search-notes");
    draw(ui);
  });
  // Confirms that the search really is running; otherwise the checks after closing would prove
  // nothing.
  ASSERT_EQ(p.notes.state, NotesState::Searching);
  w_.frame([&](kit::Ui& ui) { toggle_palette(ui, p); });
  // A palette without a query is closed. The check after reopening differs: there the query exists
  // and is an empty string.
  EXPECT_FALSE(p.query);
  EXPECT_FALSE(p.notes.search.busy());
  w_.frame([&](kit::Ui& ui) {
    toggle_palette(ui, p);
    draw(ui);
  });
  EXPECT_EQ(p.query, std::string());
  EXPECT_EQ(p.notes.state, NotesState::Off);
  EXPECT_TRUE(drawn(w_.ui(), "pal.notes"));
  EXPECT_FALSE(drawn(w_.ui(), "pal.actions"));
}

// ---- tickets ----

class TicketPane : public PeripheryFlow {
 protected:
  // The pane starts and collects its own requests while it is drawn, so frames with pauses are
  // enough here and no dialog step is run.
  void pane_frames(int n) {
    for (int i = 0; i < n; ++i) {
      w_.frame([&](kit::Ui& ui) { (void)admin::draw_tickets_page(ui, pane_, client_, user_, w_.hwnd(), area_, row_); });
      Sleep(30);
    }
  }
  bool pane_until(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
      pane_frames(1);
      if (done()) return true;
    }
    return false;
  }
  // The changes the server has recorded, in order of arrival, each with the ticket's "id" and the
  // "body" sent.
  static json changes() { return test_server().control("GET", "/__test/periphery")["ticket_changes"]; }

  admin::TicketPaneState pane_;
  // The user is given the permission to edit tickets, since the tests press the controls that
  // change one.
  json user_ = {{"permissions", {"tickets.edit"}}};
  json row_ = {{"id", "tk-1"}, {"code", "Z-101"}, {"title", "Tiskalnik ne tiska"}, {"status", "new"}};
  gfx::Rect area_{0, 0, 700, 560};
};

TEST_F(TicketPane, StatusAndPriorityChangesSendTheirBodies) {
  w_.ui().renderer.record_on = true;
  ASSERT_TRUE(pane_until([&] { return pane_.ticket_detail.has_value(); }));
  // The detail may arrive after this frame's drawing began, so one more frame makes sure its
  // buttons are among the recorded texts.
  pane_frames(1);
  const std::pair<const char*, json> clicks[] = {
      {"V delu", {{"status", "in-progress"}}},     {"Čaka stranko", {{"status", "waiting-customer"}}},
      {"Rešen", {{"status", "resolved"}}},         {"Zapri", {{"status", "closed"}}},
      {"Nujno", {{"priority", "urgent"}}},         {"Nizka", {{"priority", "low"}}},
  };
  std::size_t sent = 0;
  for (const auto& [label, body] : clicks) {
    click(label);
    // The server records a change before the client has dealt with the reply, so both are awaited.
    // The change must be the only new one, and `sent` is its index.
    ASSERT_TRUE(pane_until([&] { return changes().size() == sent + 1 && !pane_.ticket_change.busy(); })) << label;
    EXPECT_EQ(changes()[sent]["body"], body) << label;
    ++sent;
    // The ticket is fetched again after a change. The next click waits for that and for a fresh
    // frame, so that it meets a settled pane.
    ASSERT_TRUE(pane_until([&] { return !pane_.ticket_fetch.busy(); }));
    pane_frames(1);
  }
  for (const json& c : changes()) EXPECT_EQ(c["id"], "tk-1");
}

TEST_F(TicketPane, AFailedStatusChangeIsToldAndTheTicketFetchedAgain) {
  w_.ui().renderer.record_on = true;
  ASSERT_TRUE(pane_until([&] { return pane_.ticket_detail.has_value(); }));
  pane_frames(1);
  script("PUT", "/api/tickets/tk-1", 409, json{{"title", "Zahtevek je že zaprt."}});
  const std::size_t fetched = requests("/api/tickets/tk-1").size();
  click("Zapri");
  ASSERT_TRUE(pane_until([&] { return !toasts().empty(); }));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Zahtevek je že zaprt."}));
  // requests() counts the refused PUT on this path as well, so one more than `fetched` proves
  // nothing. Starting from 1, the PUT makes 2 and only the new fetch makes 3.
  ASSERT_TRUE(pane_until([&] { return requests("/api/tickets/tk-1").size() > fetched + 1; }));
  EXPECT_TRUE(pane_.ticket_list_reload_due);
}

// A status or priority pressed while an answer is being sent waits: the
// answer's outcome is still told, and a refused answer's text comes back.
TEST_F(TicketPane, AChangeWaitsForTheAnswerUnderWay) {
  w_.ui().renderer.record_on = true;
  ASSERT_TRUE(pane_until([&] { return pane_.ticket_detail.has_value(); }));
  // The delay keeps the answer under way while the two changes are pressed, and the failure is
  // what must bring the text back.
  script("POST", "/api/tickets/tk-1/comments", 500, json{{"title", "Napaka strežnika."}}, 1.5);
  pane_.reply_text = "Pozdravljeni";
  pane_frames(1);
  click("Odgovori stranki");
  pane_frames(1);
  // Without an answer under way the next two clicks would be ordinary changes and the test would
  // miss its case.
  ASSERT_TRUE(pane_.ticket_change.busy());
  click("Nujno");
  pane_frames(1);
  click("Zapri");
  ASSERT_TRUE(pane_until([&] { return !pane_.ticket_change.busy(); }));
  // Three more frames after the reply: a change held back until now would be sent in them, yet
  // none may be recorded.
  pane_frames(3);
  EXPECT_TRUE(changes().empty()) << changes().dump();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Napaka strežnika."}));
  EXPECT_EQ(pane_.reply_text, "Pozdravljeni");
}

TEST_F(TicketPane, TheConversationEndsWithItsNewestComment) {
  json comments = json::array();
  // The last comment gets 400 letters without a break, so its height depends on real wrapping and
  // a fixed row height would put the end in the wrong place.
  for (int i = 0; i < 30; ++i)
    comments.push_back({{"author", "Ana"}, {"internal", i % 2 == 0}, {"at", "2026-03-06T10:00:00Z"},
                        {"text", "Komentar " + std::to_string(i) + (i == 29 ? std::string(400, 'x') + " konec" : "")},
                        {"fromCustomer", i % 3 == 0}});
  // Scripted before the first frame, because the pane fetches the ticket as soon as it is drawn.
  script("GET", "/api/tickets/tk-1", 200, json{{"ticket", row_}, {"comments", comments}});
  w_.ui().renderer.record_on = true;
  ASSERT_TRUE(pane_until([&] { return pane_.ticket_detail.has_value(); }));
  pane_frames(1);
  // The newest comment's header, and its text measured at the width it is drawn at.
  const gfx::RecordedText* newest = nullptr;
  // Comments are drawn oldest first, so the last match is the newest. The pointer refers into the
  // recorded texts and holds only because no further frame is drawn.
  for (const gfx::RecordedText& t : w_.ui().renderer.texts)
    if (t.text.starts_with("Ana")) newest = &t;
  ASSERT_NE(newest, nullptr);
  DWRITE_TEXT_METRICS metrics{};
  const auto layout = gfx::text_layout(w_.ui().renderer, comments[29]["text"].get<std::string>(),
                                       gfx::TextStyle{13, 400, 0}, area_.w - 32, 1e6f, gfx::align_left, true);
  ASSERT_TRUE(layout && SUCCEEDED(layout->GetMetrics(&metrics)));
  const float text_h = metrics.height;
  EXPECT_GT(text_h, 40);  // the long one wraps
  // The conversation ends above the 130 kept at the bottom and a gap of 8: 0 + 560 - 130 - 8 =
  // 422.
  const float area_bottom = area_.y + area_.h - 130 - 8;
  // The text begins 28 below its header, so a text 51 high would put the header at 422 - 51 - 28 =
  // 343. Half a pixel is allowed for rounding.
  EXPECT_NEAR(newest->rect.y + text_h + 28, area_bottom, 0.5f);
  // Comment 29 is neither internal (29 is odd) nor from the customer (29 % 3 is 2), so its header
  // is just the name and the time.
  EXPECT_EQ(newest->text, "Ana · " + present::display_text(json("2026-03-06T10:00:00Z")));
}

}  // namespace
}  // namespace vv::shell
