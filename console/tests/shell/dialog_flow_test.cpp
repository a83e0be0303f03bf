// The dialog slot in a hidden window against the test server: a page action
// confirmed and sent on a worker, its outcome as a toast and an event line,
// edit forms that change nothing, questions that wait while the slot is busy,
// jobs by kind, and secrets kept out of the log.
#include <gtest/gtest.h>

#include <deque>

#include "kit/widget_window.h"
#include "shell/dialog_flow.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using kit::testing::WidgetWindow;
using testing_support::test_server;

// Drives one dialog slot frame by frame, with scripted answers in place of clicks. A test puts a
// state into slot_ or starts an action, queues answers in answers_, then calls step and looks at
// the slot, the toasts, the event log and the requests the server received.
class DialogFlow : public testing_support::UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    ASSERT_TRUE(w_.ok()) << w_.error;
    // Called for a dialog shown in a frame: it records the title and text, then takes one answer
    // from the front of the queue. With no answer left the dialog stays open, so a test that
    // queues nothing can inspect the form at leisure.
    ctx_ = DialogContext{client_, w_.hwnd(), [this](kit::Ui&, kit::Dialog& d) {
                           shown_.push_back(d.title + "|" + d.text);
                           if (answers_.empty()) return kit::dialog_open;
                           const kit::DialogOutcome a = answers_.front();
                           answers_.pop_front();
                           return a;
                         }};
  }
  // Fixes the reply the test server gives for one method and path; it must be in place before the
  // step that sends the request.
  static void script(const std::string& method, const std::string& path, int status, const nlohmann::json& body) {
    test_server().control("POST", "/__test/script",
                          {{"method", method}, {"path", path}, {"status", status}, {"body", body}});
  }
  // Compares the path alone; the query is a separate field of the recorded request, so
  // "/api/devices" also finds the paged call.
  static std::vector<nlohmann::json> requests(const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : test_server().control("GET", "/__test/requests"))
      if (r["path"] == path) out.push_back(r);
    return out;
  }
  // Runs exactly one frame. The effects start empty each time, so a caller sees only what this
  // frame asked for.
  DialogEffects step() {
    DialogEffects fx;
    w_.frame([&](kit::Ui& ui) { fx = dialog_step(ui, slot_, ctx_); });
    return fx;
  }
  // Frames until the slot is idle (the worker's reply taken).
  DialogEffects run_until_idle() {
    DialogEffects fx;
    // At most 600 frames with 20 ms between them, so about 12 seconds of waiting. The returned
    // effects are those of the frame in which the slot became idle; effects of earlier frames are
    // dropped. On a timeout the test is marked failed but goes on.
    for (int i = 0; i < 600; ++i) {
      fx = step();
      if (is_idle(slot_.current)) return fx;
      Sleep(20);
    }
    ADD_FAILURE() << "the slot stayed busy";
    return fx;
  }
  // Each toast becomes its kind as a number, a blank and its text. In these tests 0 goes with a
  // normal outcome and 2 with an error.
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const kit::Toast& t : w_.ui().toasts) out.push_back(std::to_string(int(t.kind)) + " " + t.text);
    return out;
  }
  // The sample action has a confirmation text, so it asks first. Tests that want it sent at once
  // clear confirm_text on their copy.
  static ActionCall restart() {
    return ActionCall{"Ponovni zagon", "POST", "/api/devices/dev-1/reboot", "Znova zaženem napravo?",
                      "Naprava se znova zaganja.", true, false, false};
  }

  WidgetWindow w_;
  DialogQueue slot_;
  DialogContext ctx_;
  // Used up from the front, one for each dialog shown in a frame.
  std::deque<kit::DialogOutcome> answers_;
  std::vector<std::string> shown_;
};

TEST_F(DialogFlow, ConfirmedActionIsSentOnAWorkerAndReportsSuccess) {
  script("POST", "/api/devices/dev-1/reboot", 200, {{"queued", true}});
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, restart(), {{"force", true}}, nullptr); });
  ASSERT_TRUE(std::holds_alternative<dialog::ActionConfirm>(slot_.current));
  // This answer keeps the question open for one frame, which lets the test prove that showing it
  // sends nothing.
  answers_ = {kit::dialog_open};
  step();
  EXPECT_TRUE(requests("/api/devices/dev-1/reboot").empty());  // nothing before the answer
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Ponovni zagon|Znova zaženem napravo?");
  answers_ = {kit::dialog_confirmed};
  step();
  ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
  // The queue is empty by now, but no dialog needs an answer: the frames only poll for the
  // worker's reply.
  const DialogEffects fx = run_until_idle();
  EXPECT_TRUE(fx.rebuild_page_state);
  const auto sent = requests("/api/devices/dev-1/reboot");
  ASSERT_EQ(sent.size(), 1u);
  // The server keeps the body as text. Parsing it compares the values and not the spacing or key
  // order.
  EXPECT_EQ(nlohmann::json::parse(sent[0]["body"].get<std::string>()), (nlohmann::json{{"force", true}}));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Naprava se znova zaganja."}));
  EXPECT_NE(events().find("act ok: Ponovni zagon\n"), std::string::npos) << events();
}

TEST_F(DialogFlow, ErrorReplyGivesTheServersTextAndTheFailedLine) {
  script("POST", "/api/devices/dev-1/reboot", 409, {{"title", "Naprava ni na zvezi."}});
  ActionCall a = restart();
  a.confirm_text.clear();
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, a, nullptr, nullptr); });
  ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));  // no confirmation: sent at once
  run_until_idle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Naprava ni na zvezi."}));
  EXPECT_NE(events().find("act failed: Ponovni zagon Naprava ni na zvezi.\n"), std::string::npos) << events();
  // A null body goes out as no bytes at all, not as the JSON word null.
  EXPECT_EQ(requests("/api/devices/dev-1/reboot")[0]["body"], "");
}

TEST_F(DialogFlow, SuccessWithoutItsOwnTextSaysDone) {
  script("POST", "/api/devices/dev-1/reboot", 200, nlohmann::json::object());
  ActionCall a = restart();
  a.confirm_text.clear();
  // With no text of its own, the success falls back to the general "Narejeno.".
  a.success_text.clear();
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, a, nullptr, nullptr); });
  run_until_idle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Narejeno."}));
}

// The name stands for what the user typed; the key must match the descriptor's key below for the
// value to be compared with the original.
kit::Dialog edit_form(const char* name) {
  kit::DialogField f;
  f.key = "displayName";
  f.label = "Ime";
  f.value = name;
  return kit::dialog_form("Uredi", {f});
}

constexpr pages::FieldDescriptor edit_fields[] = {{"displayName", "Ime", "text", ""}};
// The path here is a pattern with a {dev} placeholder, while the ActionCall in the test carries
// the finished path. Calls point to this descriptor, so it has to outlive them, as it does at
// namespace scope.
constexpr pages::ActionDescriptor edit_action{.label = "Uredi …", .method = "PUT", .path = "/api/devices/{dev}",
                                       .success = "Shranjeno.", .fields = edit_fields};

TEST_F(DialogFlow, UnchangedEditFormSendsNothing) {
  ActionCall edit{"Uredi …", "PUT", "/api/devices/dev-1", "", "Shranjeno.", false, false, true};
  edit.descriptor = &edit_action;
  // The typed name has a trailing blank and the original does not. It still counts as unchanged,
  // so confirming ends in a notice and no request.
  slot_.current = dialog::ActionForm{edit, {{"displayName", "Pisarna 1"}}, edit_form("Pisarna 1 ")};
  answers_ = {kit::dialog_confirmed};
  step();
  EXPECT_TRUE(is_idle(slot_.current));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Nič ni spremenjeno."}));
  EXPECT_TRUE(requests("/api/devices/dev-1").empty());

  slot_.current = dialog::ActionForm{edit, {{"displayName", "Pisarna 1"}}, edit_form("Pisarna 2")};
  // Two answers, as a changed form takes two confirmations: the first accepts the form, the second
  // the summary of changes.
  answers_ = {kit::dialog_confirmed, kit::dialog_confirmed};
  step();
  // The call has no confirmation text, yet the edit still asks, with a question built from the old
  // and new values.
  ASSERT_TRUE(std::holds_alternative<dialog::ActionConfirm>(slot_.current));
  step();
  EXPECT_EQ(shown_.back(), "Ste prepričani?|Tako bo po shranjevanju (Pisarna 1):\n\n• Ime: Pisarna 1 → Pisarna 2");
  run_until_idle();
  const auto sent = requests("/api/devices/dev-1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "PUT");
  EXPECT_EQ(nlohmann::json::parse(sent[0]["body"].get<std::string>()), (nlohmann::json{{"displayName", "Pisarna 2"}}));
}

TEST_F(DialogFlow, CancelledConfirmationSendsNothing) {
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, restart(), nullptr, nullptr); });
  answers_ = {kit::dialog_cancelled};
  step();
  EXPECT_TRUE(is_idle(slot_.current));
  EXPECT_TRUE(requests("/api/devices/dev-1/reboot").empty());
  EXPECT_TRUE(toasts().empty());
}

TEST_F(DialogFlow, AQuestionThatComesWhileBusyWaitsAndTheOutcomeIsStillReported) {
  // The half-second delay keeps the worker busy long enough for the question to arrive during the
  // request. It is sent directly because script has no delay argument.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/dev-1/reboot"}, {"status", 200},
                         {"body", nlohmann::json::object()}, {"delay", 0.5}});
  ActionCall a = restart();
  a.confirm_text.clear();
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, a, nullptr, nullptr); });
  ASSERT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
  offer_dialog_state(slot_, dialog::Message{kit::dialog_message("Prošnja za pridružitev", "Tehnik prosi za dostop.")});
  EXPECT_TRUE(std::holds_alternative<dialog::ActionRunning>(slot_.current));
  ASSERT_EQ(slot_.waiting.size(), 1u);
  // Stops at the frame that takes the reply, so that the next step can be watched alone.
  // run_until_idle would not mark that boundary as clearly.
  for (int i = 0; i < 600 && std::holds_alternative<dialog::ActionRunning>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Naprava se znova zaganja."}));
  // The outcome and the waiting question do not share a frame: the question is still unseen when
  // the toast is already there.
  EXPECT_TRUE(shown_.empty());
  step();  // the waiting question takes the idle slot
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Prošnja za pridružitev|Tehnik prosi za dostop.");
  EXPECT_TRUE(slot_.waiting.empty());
}

TEST_F(DialogFlow, ANewApiKeySecretIsNeverLoggedNorToasted) {
  script("POST", "/api/api-keys", 200, {{"secret", "vvk_tajno_123456"}, {"key", {{"name", "CI"}}}});
  const ActionCall create{"Nov API ključ", "POST", "/api/api-keys", "", "Ključ je ustvarjen.", false, false, false};
  w_.frame([&](kit::Ui& ui) { start_action(ui, slot_, ctx_, create, {{"name", "CI"}}, nullptr); });
  // Waits only for the request to end. The slot does not become idle here: it passes to a message
  // that stays open without an answer, so run_until_idle would time out.
  for (int i = 0; i < 600 && std::holds_alternative<dialog::ActionRunning>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  ASSERT_TRUE(std::holds_alternative<dialog::Message>(slot_.current));
  // Even the action's own success text is not toasted; the outcome is told by the message in the
  // slot.
  EXPECT_TRUE(toasts().empty());
  // Part of the secret is enough to search for, so a shortened copy in the log would be caught
  // too.
  EXPECT_EQ(events().find("vvk_tajno"), std::string::npos) << events();
  EXPECT_NE(events().find("act ok: Nov API ključ"), std::string::npos);
}

TEST_F(DialogFlow, JobsByKind) {
  script("POST", "/api/devices/dev-9/enable", 200, nlohmann::json::object());
  int made = 0;
  // The maker counts its calls, which shows when a job is built: once on confirmation and not at
  // all on cancel.
  const auto approve = [&](const kit::Dialog&) -> pages::JobBox {
    ++made;
    struct Approve final : pages::Job {
      // The job keeps its own copy of the client because run is called on a worker, apart from the
      // dialog that made it.
      explicit Approve(api::Client c) : client(std::move(c)) {}
      api::ApiResult run() override { return api::request(client, "POST", "/api/devices/dev-9/enable"); }
      api::Client client;
    };
    return std::make_unique<Approve>(client_);
  };
  slot_.current = dialog::JobConfirm{kit::dialog_confirm("Odobri", "Odobrim?", "Odobri", false), approve, "approve"};
  answers_ = {kit::dialog_cancelled};
  step();
  EXPECT_TRUE(is_idle(slot_.current));
  EXPECT_EQ(made, 0);

  // The cancel emptied the slot, so the question has to be put there again.
  slot_.current = dialog::JobConfirm{kit::dialog_confirm("Odobri", "Odobrim?", "Odobri", false), approve, "approve"};
  answers_ = {kit::dialog_confirmed};
  step();
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(std::holds_alternative<dialog::JobRunning>(slot_.current));
  const DialogEffects fx = run_until_idle();
  // The kind "approve" given above decides both the reload of the device list and the toast text;
  // the job itself knows nothing of either.
  EXPECT_TRUE(fx.reload_device_list);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Računalnik je odobren."}));
  EXPECT_EQ(requests("/api/devices/dev-9/enable").size(), 1u);
  // A count of 2 is reached only once the finished job is destroyed. A third owner would mean that
  // the slot or the worker still holds it.
  EXPECT_EQ(client_.use_count(), 2);  // the test's and the context's; the job's went with it
}

TEST_F(DialogFlow, QuickScanPicksAComputerAndCreatesTheSite) {
  script("GET", "/api/devices", 200,
         {{"items",
           {{{"id", "off-1"}, {"displayName", "Ugasnjen"}, {"state", "Offline"}},
            {{"id", "on-1"}, {"displayName", "Pisarna"}, {"state", "Online"}},
            {{"id", "nostate"}, {"displayName", 7}}}}});
  // The request is an optional that gets emptied when taken, so the same click cannot start a
  // second scan in the next frame.
  std::optional<NetPageRequest> request = NetPageRequest::QuickScan;
  w_.frame([&](kit::Ui& ui) { take_network_request(ui, slot_, ctx_, request); });
  EXPECT_FALSE(request);  // taken
  ASSERT_TRUE(std::holds_alternative<dialog::LoadingDevices>(slot_.current));
  // No answers are queued, so once the list has arrived the picker stays open in the slot and can
  // be inspected.
  for (int i = 0; i < 600 && !std::holds_alternative<dialog::JobConfirm>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  // Points into the slot itself, so the edits below change the real form. It must not be used
  // after the next step, which replaces that state.
  auto* picker = std::get_if<dialog::JobConfirm>(&slot_.current);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->kind, "quick");
  EXPECT_EQ(picker->dialog.title, "Preglej omrežje računalnika");
  ASSERT_EQ(picker->dialog.fields.size(), 2u);
  // Only the state "Offline" excludes a computer. One with no state stays in the choice, and its
  // name 7, being no text, gives an empty label.
  EXPECT_EQ(picker->dialog.fields[0].options,
            (kit::ChoiceOptions{{"on-1", "Pisarna"}, {"nostate", ""}}));  // "Offline" left out
  // The first computer that is offered is chosen beforehand.
  EXPECT_EQ(picker->dialog.fields[0].value, "on-1");
  EXPECT_EQ(picker->dialog.fields[1].value, "pisna izjava stranke (hrani Velostran IT servis)");
  EXPECT_EQ(requests("/api/devices").at(0)["query"], "page=1&pageSize=1000");
  picker->dialog.fields[0].value = "nostate";
  // Blanks and the line feed around the statement are trimmed, as the body sent below shows.
  picker->dialog.fields[1].value = "  izjava gospe Novak \n";
  answers_ = {kit::dialog_confirmed};
  // The first frame uses the queued confirmation and starts the job; the later ones wait for its
  // reply.
  const DialogEffects fx = run_until_idle();
  EXPECT_TRUE(fx.reload_network_sites);
  const std::vector<nlohmann::json> sent = requests("/api/network-sites/quick");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "POST");
  EXPECT_EQ(nlohmann::json::parse(sent[0]["body"].get<std::string>()),
            (nlohmann::json{{"deviceId", "nostate"}, {"written", "izjava gospe Novak"}}));
  EXPECT_EQ(toasts(), (std::vector<std::string>{
                          "0 Lokacija je ustvarjena. Ko stranka privoli, pritisnite »Preglej zdaj«."}));

  // A fleet that cannot be read is an error toast; no form opens.
  script("GET", "/api/devices", 403, {{"title", "Naprav ni mogoče prebrati."}});
  request = NetPageRequest::QuickScan;
  w_.frame([&](kit::Ui& ui) { take_network_request(ui, slot_, ctx_, request); });
  // The slot returns to idle straight from loading, because a refused list leaves nothing to
  // choose from.
  run_until_idle();
  EXPECT_EQ(toasts().back(), "2 Naprav ni mogoče prebrati.");
}

TEST_F(DialogFlow, AddComputerSaysWhyWhenTheCustomersCannotBeRead) {
  script("GET", "/api/customers", 500, {{"title", "Strežnik ne odgovarja."}});
  w_.frame([&](kit::Ui& ui) { start_add_computer(ui, slot_, ctx_); });
  ASSERT_TRUE(std::holds_alternative<dialog::AddComputerLoading>(slot_.current));
  run_until_idle();
  EXPECT_TRUE(shown_.empty());  // no form with only "(brez)"
  EXPECT_EQ(toasts().back(), "2 Strežnik ne odgovarja.");
  // A reply that is no list still opens the form.
  script("GET", "/api/customers", 200, {{"items", 3}});
  w_.frame([&](kit::Ui& ui) { start_add_computer(ui, slot_, ctx_); });
  // Ends when loading does. With no answer queued the form then stays open, so waiting for an idle
  // slot would fail.
  for (int i = 0; i < 600 && std::holds_alternative<dialog::AddComputerLoading>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  EXPECT_TRUE(std::holds_alternative<dialog::JobConfirm>(slot_.current));
}

TEST(QuickScanPicker, AllOfflineGivesAnEmptyChoiceAndAnEmptyDevice) {
  // The first record is an object with the state "Offline" and is left out; the second is a bare
  // JSON string.
  const std::vector<nlohmann::json> computers{{{"id", "a"}, {"state", "Offline"}}, nlohmann::json("x")};
  const kit::Dialog d = quick_scan_dialog(computers);
  // A record that is no object has no "Offline" state: it stays, with empty texts.
  EXPECT_EQ(d.fields[0].options, (kit::ChoiceOptions{{"", ""}}));
  // With no computers the device id in the body is empty, while the statement keeps its preset
  // text.
  EXPECT_EQ(quick_network_site_body(quick_network_site_request(quick_scan_dialog({}).fields)),
            (nlohmann::json{{"deviceId", ""}, {"written", "pisna izjava stranke (hrani Velostran IT servis)"}}));
  ASSERT_EQ(d.steps.size(), 1u);
  EXPECT_EQ(d.steps[0].title, "Kateri računalnik naj pregleda omrežje?");
  EXPECT_EQ(d.steps[0].final_label, std::optional<std::string>("Preglej"));
  // Both fields, the computer and the statement, belong to the single step, so its button finishes
  // the form.
  EXPECT_EQ(d.steps[0].field_count, 2u);
}

TEST(RecoveryCodes, JoinedByLineFeedsAndEmptyWhenAbsent) {
  const std::string head =
      "Rezervne kode (vsaka deluje enkrat, če izgubite telefon). Shranite jih na varno – ne bodo več prikazane:\n";
  // The number 2 is skipped because it is no string. Line feeds stand only between codes, with
  // none after the last.
  EXPECT_EQ(recovery_codes_text({{"recoveryCodes", {"a1", 2, "b2"}}}), head + "a1\nb2");
  // Without the recoveryCodes key the heading is returned alone, not an empty text.
  EXPECT_EQ(recovery_codes_text(nlohmann::json::object()), head);
}

}  // namespace
}  // namespace vv::shell
