// The dialog slot in a hidden window against the test server: a page action
// confirmed and sent on a worker, its outcome as a toast and an event line,
// edit forms that change nothing, questions that wait while the slot is busy,
// and secrets kept out of the log.
#include <gtest/gtest.h>

#include "base/files.h"
#include "pages/action_run.h"
#include "pages/file_chooser.h"
#include "support/dialog_slot_test.h"

namespace vv::pages {
namespace {

using testing_support::DialogFlow;
using testing_support::test_server;

// Drives one dialog slot through its states: an action goes in by start_action, by an offer or by
// setting slot_.current, and step() runs the window a frame at a time. answers_ holds the replies
// to the dialogs that come up, and shown_ collects them as "title|text". Replies are scripted on
// the test server before an action starts, because a call without a confirmation is sent at once.
// The outcome is then read from three places: the requests the server got, the toasts (0 leads a
// success or a notice, 2 an error) and the event log. A step() after a state change matters: a
// waiting question moves into the slot in a later frame, not at the moment the slot falls idle.
TEST_F(DialogFlow, ConfirmedActionIsSentOnAWorkerAndReportsSuccess) {
  script("POST", "/api/devices/dev-1/reboot", 200, {{"queued", true}});
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, restart(), {{"force", true}}, nullptr); });
  ASSERT_TRUE(std::holds_alternative<dialog::ActionConfirm>(slot_.current));
  // An open answer leaves the question on screen: it is recorded in shown_, but the slot stays at
  // the confirmation and nothing is sent.
  answers_ = {kit::dialog_open};
  step();
  EXPECT_TRUE(requests("/api/devices/dev-1/reboot").empty());  // nothing before the answer
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Ponovni zagon|Znova zaženem napravo?");
  answers_ = {kit::dialog_confirmed};
  step();
  ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
  const DialogEffects fx = run_until_idle();
  EXPECT_TRUE(fx.rebuild_page_state);
  const auto sent = requests("/api/devices/dev-1/reboot");
  ASSERT_EQ(sent.size(), 1u);
  // The body is parsed before it is compared, so key order and spacing do not matter.
  EXPECT_EQ(nlohmann::json::parse(sent[0]["body"].get<std::string>()), (nlohmann::json{{"force", true}}));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Naprava se znova zaganja."}));
  EXPECT_NE(events().find("act ok: Ponovni zagon\n"), std::string::npos) << events();
}

// On a 409 the reply's title takes the place of the action's success text, both in the toast and
// after the label in the event line.
TEST_F(DialogFlow, ErrorReplyGivesTheServersTextAndTheFailedLine) {
  script("POST", "/api/devices/dev-1/reboot", 409, {{"title", "Naprava ni na zvezi."}});
  ActionCall a = restart();
  // An empty confirmation text is what skips the question: start_action goes straight to
  // ActionRunning, and no answer has to be prepared.
  a.confirm_text.clear();
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, a, nullptr, nullptr); });
  ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));  // no confirmation: sent at once
  run_until_idle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Naprava ni na zvezi."}));
  EXPECT_NE(events().find("act failed: Ponovni zagon Naprava ni na zvezi.\n"), std::string::npos) << events();
  // A null body goes out as no body at all, not as the text "null".
  EXPECT_EQ(requests("/api/devices/dev-1/reboot")[0]["body"], "");
}

// The two cleared texts act apart from each other: without confirm_text no question is asked, and
// without success_text the toast falls back to "Narejeno."
TEST_F(DialogFlow, SuccessWithoutItsOwnTextSaysDone) {
  script("POST", "/api/devices/dev-1/reboot", 200, nlohmann::json::object());
  ActionCall a = restart();
  a.confirm_text.clear();
  a.success_text.clear();
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, a, nullptr, nullptr); });
  run_until_idle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Narejeno."}));
}

// The field's key has to match the one in edit_fields and in the record, because the old and new
// values are paired by it and the sent body is keyed by it.
kit::Dialog edit_form(const char* name) {
  kit::DialogField f;
  f.key = "displayName";
  f.label = "Ime";
  f.value = name;
  return kit::dialog_form("Uredi", {f});
}

// Both constants live at namespace scope because the call keeps a pointer to the descriptor, which
// in turn refers to this array; they have to outlive the slot's use of them.
constexpr FieldDescriptor edit_fields[] = {{"displayName", "Ime", "text", ""}};
constexpr ActionDescriptor edit_action{.label = "Uredi …", .method = "PUT", .path = "/api/devices/{dev}",
                                       .success = "Shranjeno.", .fields = edit_fields};

TEST_F(DialogFlow, UnchangedEditFormSendsNothing) {
  ActionCall edit{"Uredi …", "PUT", "/api/devices/dev-1", "", "Shranjeno.", false, false, true};
  edit.descriptor = &edit_action;
  // The field holds "Pisarna 1 " with a trailing space and the record "Pisarna 1": the difference
  // in outer space is no change, so the slot goes idle within this step and just a notice appears.
  slot_.current = dialog::ActionForm{edit, {{"displayName", "Pisarna 1"}}, edit_form("Pisarna 1 ")};
  answers_ = {kit::dialog_confirmed};
  step();
  EXPECT_TRUE(is_idle(slot_.current));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Nič ni spremenjeno."}));
  EXPECT_TRUE(requests("/api/devices/dev-1").empty());

  slot_.current = dialog::ActionForm{edit, {{"displayName", "Pisarna 1"}}, edit_form("Pisarna 2")};
  // One answer for the form and one for the question after it. The question comes although the
  // call has no confirmation text, since a changed edit lists its changes first.
  answers_ = {kit::dialog_confirmed, kit::dialog_confirmed};
  step();
  ASSERT_TRUE(std::holds_alternative<dialog::ActionConfirm>(slot_.current));
  step();
  // The record's old name stands in brackets, and the changed field is listed as old → new.
  EXPECT_EQ(shown_.back(), "Ste prepričani?|Tako bo po shranjevanju (Pisarna 1):\n\n• Ime: Pisarna 1 → Pisarna 2");
  run_until_idle();
  const auto sent = requests("/api/devices/dev-1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "PUT");
  EXPECT_EQ(nlohmann::json::parse(sent[0]["body"].get<std::string>()), (nlohmann::json{{"displayName", "Pisarna 2"}}));
}

// Cancelling is not an outcome: the slot empties without a request and without a toast.
TEST_F(DialogFlow, CancelledConfirmationSendsNothing) {
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, restart(), nullptr, nullptr); });
  answers_ = {kit::dialog_cancelled};
  step();
  EXPECT_TRUE(is_idle(slot_.current));
  EXPECT_TRUE(requests("/api/devices/dev-1/reboot").empty());
  EXPECT_TRUE(toasts().empty());
}

TEST_F(DialogFlow, AQuestionThatComesWhileBusyWaitsAndTheOutcomeIsStillReported) {
  // The half-second delay keeps the request under way while the message is offered; with an
  // instant reply the slot could be free already.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/dev-1/reboot"}, {"status", 200},
                         {"body", nlohmann::json::object()}, {"delay", 0.5}});
  ActionCall a = restart();
  a.confirm_text.clear();
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, a, nullptr, nullptr); });
  ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
  // An offer to a busy slot is queued in slot_.waiting and leaves the current state alone.
  offer_dialog_state(slot_, dialog::Message{kit::dialog_message("Prošnja za pridružitev", "Tehnik prosi za dostop.")});
  EXPECT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
  ASSERT_EQ(slot_.waiting.size(), 1u);
  // The loop stops at the step that takes the reply, before the waiting question is drawn, so the
  // outcome can be checked with shown_ still empty. It gives up after 600 rounds of 20 ms, about
  // 12 seconds.
  for (int i = 0; i < 600 && std::holds_alternative<dialog::ActionRunning>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Naprava se znova zaganja."}));
  EXPECT_TRUE(shown_.empty());
  step();  // the waiting question takes the idle slot
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Prošnja za pridružitev|Tehnik prosi za dostop.");
  EXPECT_TRUE(slot_.waiting.empty());
}

TEST_F(DialogFlow, ASecondPressedActionReplacesOneStillRunningAndOnlyItsOutcomeIsShown) {
  // The first reply is held back for 0.3 s so that the second action is pressed while the first
  // still runs.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/dev-1/reboot"}, {"status", 200},
                         {"body", nlohmann::json::object()}, {"delay", 0.3}});
  script("POST", "/api/devices/dev-1/wake", 200, nlohmann::json::object());
  ActionCall first = restart();
  first.confirm_text.clear();
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, first, nullptr, nullptr); });
  ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
  ActionCall second{"Zbudi", "POST", "/api/devices/dev-1/wake", "", "Naprava se budi.", false, false, false};
  // Unlike a question offered to a busy slot, a pressed action takes the place of the running one,
  // so nothing is queued.
  offer_pressed_action(slot_, dialog::ActionChosen{second, nullptr, nullptr});
  EXPECT_TRUE(slot_.waiting.empty());
  run_until_idle();
  Sleep(500);  // the first reply arrives, and nobody waits for it
  // The extra steps give the slot the chance to pick up the late reply; if it did, a second toast
  // would follow.
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Naprava se budi."}));
  EXPECT_EQ(events().find("act ok: Ponovni zagon"), std::string::npos) << events();

  // A modal question on screen is not replaced: the pressed action waits its turn.
  slot_.current = dialog::Message{kit::dialog_message("Prošnja za pridružitev", "Tehnik prosi za dostop.")};
  offer_pressed_action(slot_, dialog::ActionChosen{second, nullptr, nullptr});
  EXPECT_TRUE(std::holds_alternative<dialog::Message>(slot_.current));
  EXPECT_EQ(slot_.waiting.size(), 1u);
}

TEST_F(DialogFlow, TheSameActionPressedAgainWhileItsRequestRunsIsSentOnce) {
  // Three delayed replies cover both cases below: one request in the first and two in the second.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/dev-1/wake"}, {"status", 200},
                         {"body", nlohmann::json::object()}, {"delay", 0.3}, {"times", 3}});
  const ActionCall wake{"Zbudi", "POST", "/api/devices/dev-1/wake", "", "Naprava se budi.", false, false, false};
  // The counts run on over both cases, as neither the server's requests nor the log is cleared
  // between them. Body "a" twice gives 1 sent and 1 outcome; "a" then "b" adds 2 sent but 1
  // outcome, as the replaced request reaches the server and its reply is dropped: 3 and 2.
  struct Case {
    nlohmann::json second_body;
    std::size_t sent_so_far;
    std::size_t outcomes_so_far;
  };
  // Counts the success lines in the whole log; the search resumes one character past each hit, so
  // no line is counted twice.
  const auto outcomes = [&] {
    const std::string log = events();
    std::size_t n = 0;
    for (std::size_t at = log.find("act ok: Zbudi"); at != std::string::npos; at = log.find("act ok: Zbudi", at + 1)) ++n;
    return n;
  };
  // The same request twice is one, and its outcome is still shown; the same
  // button with another body is a new request that replaces the one under way.
  for (const Case& c : {Case{{{"mac", "a"}}, 1, 1}, Case{{{"mac", "b"}}, 3, 2}}) {
    w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, wake, {{"mac", "a"}}, nullptr); });
    ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
    step();
    offer_pressed_action(slot_, dialog::ActionChosen{wake, c.second_body, nullptr});
    run_until_idle();
    Sleep(400);  // a dropped reply would have come by now
    EXPECT_EQ(requests("/api/devices/dev-1/wake").size(), c.sent_so_far) << c.second_body.dump();
    EXPECT_EQ(outcomes(), c.outcomes_so_far) << events();
  }
}

// The field's "customer" type is what makes the form need the customer list, so pressing the
// action passes through ActionLoading before the form opens.
constexpr FieldDescriptor ticket_fields[] = {{"customerId", "Stranka", "customer", ""}};
constexpr ActionDescriptor ticket_action{.label = "Nov zahtevek …", .method = "POST", .path = "/api/tickets/{id}/copy",
                                         .success = "Ustvarjeno.", .fields = ticket_fields};

// A form's button pressed again while its pick lists load: the lists are
// fetched once and one form opens; on another row it is another request.
TEST_F(DialogFlow, AFormActionPressedAgainWhileItsListsLoadFetchesThemOnce) {
  // The delay leaves time for a second press during the load, and four scripted replies are enough
  // for the three fetches expected in all.
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"}, {"path", "/api/customers"}, {"status", 200},
                         {"body", nlohmann::json::array({{{"id", "c-1"}, {"name", "Podjetje"}}})}, {"delay", 0.4},
                         {"times", 4}});
  // Presses through run_requested_action, as a page does, with the row's id as the one thing that
  // differs between presses.
  const auto press = [&](const char* id) {
    w_.frame([&](kit::Ui& ui) {
      (void)run_requested_action(ui, slot_, ctx_, RequestedAction{&ticket_action, nlohmann::json{{"id", id}}},
                                 ActionPageContext{});
    });
  };
  // Running totals again: the same row twice costs 1 fetch; row t-1 followed by t-2 costs 2 more,
  // which makes 3.
  struct Case {
    const char* second_row;
    std::size_t fetched_so_far;
  };
  for (const Case& c : {Case{"t-1", 1}, Case{"t-2", 3}}) {
    SCOPED_TRACE(c.second_row);
    press("t-1");
    ASSERT_TRUE(std::holds_alternative<dialog::ActionLoading>(slot_.current)) << (toasts().empty() ? "" : toasts()[0]);
    step();
    press(c.second_row);
    // Waits up to 2 seconds (100 rounds of 20 ms) for the form, well above the 0.4 s the list
    // takes.
    for (int i = 0; i < 100 && !std::holds_alternative<dialog::ActionForm>(slot_.current); ++i) {
      step();
      Sleep(20);
    }
    ASSERT_TRUE(std::holds_alternative<dialog::ActionForm>(slot_.current));
    // The form must belong to the row pressed last; in the second case that is t-2, although the
    // load for t-1 began first.
    EXPECT_EQ(std::get<dialog::ActionForm>(slot_.current).row, (nlohmann::json{{"id", c.second_row}}));
    // Cancelling closes the form without creating a ticket and leaves the slot empty for the next
    // case.
    answers_ = {kit::dialog_cancelled};
    run_until_idle();
    Sleep(500);  // a second fetch would have come by now
    step();
    // A second load that had been kept would show here as another form in the slot or as an entry
    // still waiting.
    EXPECT_TRUE(is_idle(slot_.current));
    EXPECT_TRUE(slot_.waiting.empty());
    EXPECT_EQ(requests("/api/customers").size(), c.fetched_so_far);
  }
}

TEST_F(DialogFlow, ANewApiKeySecretIsNeverLoggedNorToasted) {
  script("POST", "/api/api-keys", 200, {{"secret", "vvk_tajno_123456"}, {"key", {{"name", "CI"}}}});
  const ActionCall create{"Nov API ključ", "POST", "/api/api-keys", "", "Ključ je ustvarjen.", false, false, false};
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, create, {{"name", "CI"}}, nullptr); });
  // Waits just for the request to end, not for an idle slot: the reply opens a dialog with the
  // secret, and that dialog has to be still there for the next check.
  for (int i = 0; i < 600 && std::holds_alternative<dialog::ActionRunning>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  ASSERT_TRUE(std::holds_alternative<dialog::Message>(slot_.current));
  // The call has a success text of its own, yet no toast appears: the dialog reports the success
  // instead.
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(events().find("vvk_tajno"), std::string::npos) << events();
  EXPECT_NE(events().find("act ok: Nov API ključ"), std::string::npos);
}

// The chosen script file is confirmed first; then its reply is the action's
// outcome like any other's: "Narejeno." or the server's text, with the act line.
TEST_F(DialogFlow, AConfirmedLocalScriptReportsItsOutcomeLikeAnyAction) {
  const std::wstring path = files::join(root_, L"skripta.cmd");
  ASSERT_TRUE(files::write_all(path, "echo ok"));
  // Stands in for the system's file dialog and returns the file written above. The replacement is
  // global, so it has to be undone at the end of the test.
  set_file_chooser_for_tests([path](std::wstring_view, const FileFilter&) { return std::vector<std::wstring>{path}; });
  const ActionDescriptor* script_file = nullptr;
  for (const ActionDescriptor& a : find_page("scripts")->actions)
    if (a.path == "local:script-file") script_file = &a;
  ASSERT_NE(script_file, nullptr);
  {
    // The block holds the lock just for the change of the user's permissions and releases it
    // before any frame runs.
    std::lock_guard<std::mutex> lock(client_->token_lock);
    client_->user["permissions"].push_back("scripts.manage");
  }
  const std::string label(script_file->label);
  const struct {
    int status;
    const char* toast;
    std::string line;
  } cases[] = {{200, "0 Narejeno.", "act ok: " + label + "\n"},
               {500, "2 Napaka strežnika.", "act failed: " + label + " Napaka strežnika.\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Empties the server's record of approved scripts, so that the count at the end of the case is
    // this case's own.
    test_server().control("POST", "/__test/periphery", {{"reset", true}});
    // The failure alone is scripted; the 200 case is answered by the test server itself, which
    // notes the script as approved.
    if (c.status != 200) script("POST", "/api/scripts", c.status, {{"title", "Napaka strežnika."}});
    // The toasts are compared as a whole list, so those of the case before must go first.
    w_.ui().toasts.clear();
    w_.frame([&](kit::Ui& ui) {
      (void)run_requested_action(ui, slot_, ctx_, RequestedAction{script_file, std::nullopt}, ActionPageContext{});
    });
    // A chosen file is confirmed in a state of its own, JobConfirm; from the confirmation on it
    // runs as ActionRunning like other actions.
    ASSERT_TRUE(std::holds_alternative<dialog::JobConfirm>(slot_.current)) << (toasts().empty() ? "" : toasts()[0]);
    answers_ = {kit::dialog_confirmed};
    step();
    ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
    const DialogEffects fx = run_until_idle();
    EXPECT_TRUE(fx.rebuild_page_state);
    EXPECT_EQ(toasts(), (std::vector<std::string>{c.toast}));
    EXPECT_NE(events().find(c.line), std::string::npos) << events();
    EXPECT_EQ(test_server().control("GET", "/__test/periphery")["approved"].size(), c.status == 200 ? 1u : 0u);
  }
  set_file_chooser_for_tests(nullptr);
}

// Line feeds stand between the codes and not after the last one. Elements that are not text are
// left out, so "a1", 2, "b2" gives two lines, and a value that is not an array counts as no codes:
// the heading stays alone.
TEST(RecoveryCodes, JoinedByLineFeedsAndEmptyWhenAbsent) {
  const std::string head =
      "Rezervne kode (vsaka deluje enkrat, če izgubite telefon). Shranite jih na varno – ne bodo več prikazane:\n";
  EXPECT_EQ(recovery_codes_text({{"recoveryCodes", {"a1", 2, "b2"}}}), head + "a1\nb2");
  EXPECT_EQ(recovery_codes_text(nlohmann::json::object()), head);
  // Every text element keeps its line, an empty one too.
  EXPECT_EQ(recovery_codes_text({{"recoveryCodes", {"", "a1", "", "b2"}}}), head + "\na1\n\nb2");
  EXPECT_EQ(recovery_codes_text({{"recoveryCodes", "a1"}}), head);
}

}  // namespace
}  // namespace vv::pages
