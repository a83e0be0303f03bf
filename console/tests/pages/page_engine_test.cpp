// The page engine in a hidden window against the test server: lists fetched
// through the real worker, channel and WM_APP path, reloads that keep the old
// rows on screen, abandoned fetches, 403 and error panels, a walk over every
// page, and actions pressed through the dialog slot.
#include <gtest/gtest.h>

#include <set>

#include "kit/widget_window.h"
#include "pages/action_form.h"
#include "pages/action_run.h"
#include "fleet/dashboard_model.h"
#include "pages/list_loading.h"
#include "pages/page_engine.h"
#include "shell/page_hooks.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;
using kit::testing::WidgetWindow;
using testing_support::test_server;

// Drives one page at a time: open() puts a fresh page in state_, draw() runs one frame of
// draw_page() and returns the texts drawn, and draw_until_loaded() repeats frames until the page's
// fetches are done. A press or a finished fetch shows up only in a later frame, so tests draw
// again before they check. Presses land in requested_, which neither open() nor draw() clears.
class PageEngine : public testing_support::UpdateServerTest {
 protected:
  // The base SetUp() comes first because client_ is used right after it. The user gets every name
  // in permission_names, so a test that wants an action refused has to narrow the permissions
  // itself. client_->user is written under token_lock here and in the tests, since fetches run on
  // a worker.
  void SetUp() override {
    UpdateServerTest::SetUp();
    ASSERT_TRUE(w_.ok()) << w_.error;
    std::lock_guard lock(client_->token_lock);
    client_->user = json{{"username", "tehnik"}, {"permissions", pages::permission_names}};
  }
  // Sets the server's reply for a method and path. A scripted reply is used up by one request: the
  // retry test scripts a single 500, and its second request gets the ordinary process list. The
  // delay is in seconds.
  static void script(const std::string& method, const std::string& path, int status, const json& body,
                     double delay = 0) {
    test_server().control("POST", "/__test/script",
                          {{"method", method}, {"path", path}, {"status", status}, {"body", body}, {"delay", delay}});
  }
  // Returns the recorded requests whose path equals the argument, in the order of the server's
  // list. The query string is kept apart in "query" and "raw_path", so "/api/sessions" also finds
  // "/api/sessions?pageSize=500". The method is not compared, so a PUT and a DELETE on one path
  // are counted together.
  static std::vector<json> requests(const std::string& path) {
    std::vector<json> out;
    for (const auto& r : test_server().control("GET", "/__test/requests"))
      if (r["path"] == path) out.push_back(r);
    return out;
  }
  // The access page comes from its own builder and not from find_page(). When the id is unknown,
  // the fatal check leaves this helper before state_ is replaced, and the calling test goes on
  // with the page it had.
  void open(std::string_view id) {
    const pages::PageDescriptor* p = id == "access" ? &pages::build_access_page() : pages::find_page(id);
    ASSERT_NE(p, nullptr) << id;
    state_ = new_shown_page(*p);
  }
  // One frame of the page; returns the texts it drew.
  std::vector<std::string> draw() {
    std::vector<std::string> texts;
    w_.frame([&](kit::Ui& ui) {
      // Recording is switched on just for this frame, and the list is emptied first so that older
      // frames cannot satisfy a check. The texts stay in the renderer afterwards, where tests read
      // their rectangles to find places to click.
      ui.renderer.record_on = true;
      ui.renderer.texts.clear();
      draw_page(ui, state_, client_, {0, 0, 1100, 700}, requested_, connect_, nullptr);
      for (const auto& t : ui.renderer.texts) texts.push_back(t.text);
      ui.renderer.record_on = false;
    });
    return texts;
  }
  // Looks at the tab fetches only. The ticket counts and the server health arrive by other
  // requests, so tests that need those go on polling after this turns false.
  bool loading() const {
    for (const auto& f : state_.tab_fetches)
      if (f.busy()) return true;
    return false;
  }
  // Frames until no fetch runs.
  std::vector<std::string> draw_until_loaded() {
    // The first frame has to come before the loop: drawing is what starts the fetches of a page
    // that is not initialised, and until then nothing is busy. The wait is bounded at 500 rounds
    // of 20 ms, about 10 seconds, and the last draw returns a frame made after the fetches ended.
    std::vector<std::string> texts = draw();
    for (int i = 0; i < 500 && loading(); ++i) {
      Sleep(20);
      texts = draw();
    }
    EXPECT_FALSE(loading()) << state_.page->id;
    return draw();
  }
  // Compares whole texts, not parts of them: "7" is found only where a drawn text is exactly "7",
  // not inside "17".
  static bool has(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // The same size as the rectangle that draw() passes to draw_page(). Tests that click at fixed
  // coordinates depend on both staying 1100 x 700.
  WidgetWindow w_{1100, 700};
  ShownPage state_;
  // Filled by draw_page() when a button is pressed. It keeps its value over later frames, so a
  // test must reset it before it expects that a click asked for nothing.
  std::optional<pages::RequestedAction> requested_;
  std::optional<pages::ConnectRequest> connect_;
};

// One ended session. 3600 seconds is shown as "1 h 0 min" and "TimedOut" as "potekel čas", the two
// texts by which the tests recognise this row on screen.
const json hour_session = json::array({{{"id", "s1"},
                                        {"startedAt", "2026-12-13T16:30:00Z"},
                                        {"deviceName", "Pisarna 1"},
                                        {"durationSeconds", 3600},
                                        {"endReason", "TimedOut"},
                                        {"endedAt", "2026-12-13T17:30:00Z"}}});

TEST_F(PageEngine, SessionsLoadOnceThroughTheWorkerAndF5KeepsTheOldRows) {
  script("GET", "/api/sessions", 200, hour_session);
  open("sessions");
  std::vector<std::string> texts = draw_until_loaded();
  EXPECT_TRUE(has(texts, "1 h 0 min"));
  EXPECT_TRUE(has(texts, "potekel čas"));
  const auto sent = requests("/api/sessions");
  // Many frames are drawn while the reply is on its way, so a count of one shows that a running
  // fetch is not started again by the next frame.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["query"], "pageSize=500");
  EXPECT_NE(events().find("page sessions\n"), std::string::npos) << events();
  EXPECT_NE(events().find("  sessions Seje: 1 rows\n"), std::string::npos) << events();

  // F5: fetched again while the old rows stay on screen.
  script("GET", "/api/sessions", 200, hour_session, 0.6);
  // Clearing this flag makes the next frame fetch the page again, which is how these tests reload.
  // The delay of 0.6 seconds keeps the fetch running during that frame, so the row seen in it can
  // only be the old one.
  state_.initialised = false;
  texts = draw();
  EXPECT_TRUE(loading());
  EXPECT_TRUE(has(texts, "1 h 0 min"));
  draw_until_loaded();
  EXPECT_EQ(requests("/api/sessions").size(), 2u);
}

// Opens two pages one after the other in the same fixture. The second open() replaces state_ as a
// whole, so nothing loaded for the wall can satisfy the checks on the tickets.
TEST_F(PageEngine, WallAndTicketsDrawTheirOwnBodies) {
  script("GET", "/api/wall", 200, json::array({{{"deviceId", "dev-7"}, {"deviceName", "Recepcija"}, {"online", true}}}));
  open("wall");
  std::vector<std::string> texts = draw_until_loaded();
  EXPECT_TRUE(has(texts, "Na zvezi"));
  EXPECT_TRUE(has(texts, "Recepcija"));
  EXPECT_TRUE(has(texts, "Sličica"));

  script("GET", "/api/tickets", 200,
         json::array({{{"id", "tk-1"}, {"code", "Z-1"}, {"title", "Tiskalnik"}, {"status", "new"}}}));
  script("GET", "/api/tickets/stats", 200, {{"open", 7}});
  open("tickets");
  texts = draw_until_loaded();
  // The counts come from /api/tickets/stats, which loading() does not cover, so the list can be
  // complete while "7" is still missing. This waits at most 200 rounds of 20 ms, about 4 seconds.
  for (int i = 0; i < 200 && !has(texts, "7"); ++i) {
    Sleep(20);
    texts = draw();
  }
  EXPECT_TRUE(has(texts, "Odprtih"));
  EXPECT_TRUE(has(texts, "7"));
  EXPECT_TRUE(has(texts, "Rešenih v 30 dneh"));
}

TEST_F(PageEngine, AlertsAndMonitoringDrawTheirBodiesAndTheServersHealth) {
  script("GET", "/api/alert-rules", 200, json::array({{{"id", "ar-7"}, {"name", "Poln disk v pisarni"}, {"kind", "DiskFull"}}}));
  open("alerts");
  std::vector<std::string> texts = draw_until_loaded();
  EXPECT_TRUE(has(texts, "Aktivna"));
  EXPECT_TRUE(has(texts, "Pravila"));
  EXPECT_TRUE(has(texts, "Poln disk v pisarni"));
  // The rule's own "Uredi" in its row hands over the tab's row action with that row.
  ASSERT_TRUE(w_.click_text("Uredi"));
  // click_text() only feeds the input; this frame handles it and fills requested_.
  draw();
  ASSERT_TRUE(requested_);
  // The requested action still carries its path template. {id} is filled in from the row when the
  // action is run, so the row has to travel with it.
  EXPECT_EQ(requested_->action->path, "/api/alert-rules/{id}");
  ASSERT_TRUE(requested_->row);
  EXPECT_EQ((*requested_->row)["id"], "ar-7");

  script("GET", "/api/system/health", 200,
         {{"serverVersion", "3.1.0"},
          {"workingSetBytes", 1610612736},
          {"connectedAgents", 12},
          {"connectedAdmins", 2},
          {"components", {{{"name", "Database"}, {"status", "Healthy"}, {"detail", "odziv 4 ms"}}}}});
  open("monitoring");
  texts = draw_until_loaded();
  // The health line has its own request beside the tab's list, so finished tab fetches do not yet
  // mean that it is drawn.
  for (int i = 0; i < 200 && !has(texts, "Strežnik 3.1.0"); ++i) {
    Sleep(20);
    texts = draw();
  }
  EXPECT_TRUE(has(texts, "Strežnik 3.1.0"));
  // 1610612736 bytes divided by 1024 three times is 1.5, written with a decimal comma.
  EXPECT_TRUE(has(texts, "Pomnilnik 1,5 GB · povezanih računalnikov 12 · konzol 2"));
  EXPECT_TRUE(has(texts, "Podatkovna baza"));
  EXPECT_TRUE(has(texts, "odziv 4 ms"));
  EXPECT_TRUE(has(texts, "Naprave, ki potrebujejo pozornost"));
  // 5 * 1048576 bytes is below one GB and is therefore given in MB. A count that is not a whole
  // number, such as 1.5, and a missing count both read as 0.
  EXPECT_EQ(fleet::server_health_line(json{{"workingSetBytes", 5 * 1048576}, {"connectedAgents", 1.5}}),
            "Pomnilnik 5,0 MB · povezanih računalnikov 0 · konzol 0");
  // Without any record the memory part is left out, while the two counts are still written as 0.
  EXPECT_EQ(fleet::server_health_line(nullptr), "povezanih računalnikov 0 · konzol 0");
}

// Forty rows are more than the grid can show, so it has something to scroll. With the pointer over
// a row, the wheel must move the table and leave the page where it is.
TEST_F(PageEngine, TheMonitoringGridTakesTheWheelBeforeThePage) {
  json devices = json::array();
  for (int i = 0; i < 40; ++i)
    devices.push_back({{"id", "dev-" + std::to_string(i)}, {"displayName", "Računalnik " + std::to_string(i)}, {"health", "Critical"}});
  // Queued twice because one scripted reply serves one request; a second request for the devices
  // then gets the same forty rows.
  script("GET", "/api/devices", 200, devices);
  script("GET", "/api/devices", 200, devices);
  open("monitoring");
  std::vector<std::string> texts = draw_until_loaded();
  const gfx::RecordedText* first = nullptr;
  for (const gfx::RecordedText& t : w_.ui().renderer.texts)
    if (t.text == "Računalnik 0") first = &t;
  ASSERT_NE(first, nullptr);
  // first points into the renderer's recorded texts, which the next draw() clears. The coordinates
  // are copied out before that happens.
  const float x = first->rect.x + 4, y = first->rect.y + first->rect.h / 2;
  w_.move(x, y);
  w_.wheel(-2, x, y);
  draw();
  EXPECT_GT(state_.tab_tables[0].scroll_y, 0.0f);
  EXPECT_EQ(state_.page_scroll, 0.0f);
}

// Both directions of the switch share the label "Onemogoči / omogoči", so the test tells them
// apart by the path of the requested action: a record with isDisabled set leads to enable, and one
// without it to disable.
TEST_F(PageEngine, TheOverviewOffersTheCommandsThatFitTheDevice) {
  open("device");
  state_.device_id = "dev-1";
  state_.device_title = "Pisarna";
  json record = {{"summary", {{"displayName", "Pisarna"}, {"isDisabled", true}, {"tags", {"Technician-Workstation"}}}}};
  // Differs from draw() in passing a device record, which the overview is drawn from. record is
  // captured by reference, so assigning a new one changes what the next frame shows.
  const auto frame = [&] {
    std::vector<std::string> texts;
    w_.frame([&](kit::Ui& ui) {
      ui.renderer.record_on = true;
      ui.renderer.texts.clear();
      draw_page(ui, state_, client_, {0, 0, 1100, 700}, requested_, connect_, &record);
      for (const auto& t : ui.renderer.texts) texts.push_back(t.text);
    });
    return texts;
  };
  std::vector<std::string> texts = frame();
  EXPECT_TRUE(has(texts, "Napajanje in seja"));
  EXPECT_TRUE(has(texts, "Namesti konzolo …"));
  // The agent's card is the last of its column: scrolled to the end, it is in the window.
  state_.device.overview_scroll = 10000;
  frame();
  ASSERT_TRUE(w_.click_text("Onemogoči / omogoči"));
  frame();
  ASSERT_TRUE(requested_);
  EXPECT_EQ(requested_->action->path, "/api/devices/{dev}/enable");
  // The action concerns the open device and not a row of a list, so it is handed over without a
  // row.
  EXPECT_FALSE(requested_->row);

  // An enabled device without the workstation tag: disable, and no console installation.
  requested_.reset();
  record = {{"summary", {{"displayName", "Pisarna"}, {"state", "Online"}}}};
  texts = frame();
  state_.device.overview_scroll = 10000;
  frame();
  EXPECT_FALSE(has(texts, "Namesti konzolo …"));
  ASSERT_TRUE(w_.click_text("Onemogoči / omogoči"));
  frame();
  ASSERT_TRUE(requested_);
  EXPECT_EQ(requested_->action->path, "/api/devices/{dev}/disable");
  // "Prebudi" is for a device that is not on line.
  requested_.reset();
  frame();
  // click_text() succeeds, so the button is drawn for an online device as well; what the record's
  // state prevents is the request.
  ASSERT_TRUE(w_.click_text("Prebudi"));
  frame();
  EXPECT_FALSE(requested_);
}

TEST_F(PageEngine, AnOverviewButtonScrolledBelowTheOverviewTakesNoClickThere) {
  open("device");
  state_.device_id = "dev-1";
  state_.device_title = "Pisarna";
  const json record = {{"summary", {{"displayName", "Pisarna"}, {"state", "Online"}}}};
  const auto frame = [&] {
    w_.frame([&](kit::Ui& ui) {
      ui.renderer.record_on = true;
      ui.renderer.texts.clear();
      draw_page(ui, state_, client_, {0, 0, 1100, 700}, requested_, connect_, &record);
    });
  };
  // The button of "Onemogoči / omogoči" and its place at the current scroll.
  const auto button = [&]() -> std::optional<kit::WidgetRect> {
    for (const gfx::RecordedText& t : w_.ui().renderer.texts) {
      if (t.text != "Onemogoči / omogoči") continue;
      const float x = t.rect.x + t.rect.w / 2, y = t.rect.y + t.rect.h / 2;
      for (const kit::WidgetRect& wr : w_.ui().widgets)
        if (gfx::contains(wr.rect, x, y)) return wr;
    }
    return std::nullopt;
  };
  // 10000 lies past the end. The frame brings the value back to the real maximum and stores it,
  // and the relative step below depends on that. With the button at y = 620, for example, the step
  // is 620 - 694 = -74, which scrolls back by 74 and moves the button down to 694.
  state_.device.overview_scroll = 10000;
  frame();
  std::optional<kit::WidgetRect> at = button();
  ASSERT_TRUE(at);
  // The overview ends 8 DIPs above the page's bottom (700): scrolled so that the
  // button's top lies at 694, it is drawn cut away there.
  state_.device.overview_scroll += at->rect.y - 694;
  frame();
  at = button();
  ASSERT_TRUE(at);
  ASSERT_EQ(at->rect.y, 694);
  const float x = at->rect.x + at->rect.w / 2;
  // 697 lies inside the button's rectangle, which starts at 694, but below the overview's end at
  // 692. A hit test that looked at the button's rectangle alone would accept this click.
  w_.move(x, 697);
  w_.press(x, 697);
  w_.release(x, 697);
  frame();
  frame();
  EXPECT_FALSE(requested_);
  // Chosen by its id, it still works where it is.
  w_.ui().pending_activation = at->id;
  frame();
  ASSERT_TRUE(requested_);
  EXPECT_EQ(requested_->action->path, "/api/devices/{dev}/disable");
  // Scrolled into sight, a click on it works.
  requested_.reset();
  state_.device.overview_scroll = 10000;
  frame();
  ASSERT_TRUE(w_.click_text("Onemogoči / omogoči"));
  frame();
  ASSERT_TRUE(requested_);
  EXPECT_EQ(requested_->action->path, "/api/devices/{dev}/disable");
}

// The form behind "Napredno" gets a row built from the device record. "Confirm-Connect" becomes
// the yes/no answer confirmConnect and is taken out of the tags, which leaves "blagajna", and
// updateChannel is read from the record itself, outside its summary.
TEST_F(PageEngine, DeviceHeaderOpensTheEditFormsWithTheRecordsAnswers) {
  open("device");
  state_.device_id = "dev-1";
  state_.device_title = "Pisarna";
  const json record = {{"summary", {{"displayName", "Pisarna"}, {"customerId", "c-1"},
                                    {"tags", {"Confirm-Connect", "blagajna"}}}},
                       {"updateChannel", "Beta"}};
  const auto frame = [&] {
    w_.frame([&](kit::Ui& ui) {
      ui.renderer.record_on = true;
      ui.renderer.texts.clear();
      draw_page(ui, state_, client_, {0, 0, 1100, 700}, requested_, connect_, &record);
    });
  };
  frame();
  const gfx::RecordedText* at = nullptr;
  // Takes the first recorded "Napredno"; the test on at keeps a later text with the same label
  // from replacing it.
  for (const gfx::RecordedText& t : w_.ui().renderer.texts)
    if (t.text == "Napredno" && !at) at = &t;
  ASSERT_NE(at, nullptr);
  const float x = at->rect.x + at->rect.w / 2, y = at->rect.y + at->rect.h / 2;
  w_.move(x, y);
  // Press and release go into separate frames, so the page sees the button held in one frame and
  // let go in the next.
  w_.press(x, y);
  frame();
  w_.release(x, y);
  frame();
  ASSERT_TRUE(requested_);
  EXPECT_EQ(requested_->action->label, "Napredno …");
  ASSERT_TRUE(requested_->row);
  EXPECT_EQ((*requested_->row)["confirmConnect"], true);
  EXPECT_EQ((*requested_->row)["tags"], "blagajna");
  EXPECT_EQ((*requested_->row)["updateChannel"], "Beta");

  // Without "devices.edit" the buttons are drawn but do nothing.
  requested_.reset();
  {
    std::lock_guard lock(client_->token_lock);
    client_->user = json{{"username", "tehnik"}, {"permissions", json::array({"devices.view"})}};
  }
  // The header has not moved, so the coordinates found above still hit the same button. Now the
  // user has only "devices.view".
  w_.move(x, y);
  w_.press(x, y);
  frame();
  w_.release(x, y);
  frame();
  EXPECT_FALSE(requested_);
}

// A failed tab must not be fetched again just because it is drawn, or each frame would send
// another command to the device. The request count is checked after each step: one after the
// failure, still one after a change of tab, two after the button.
TEST_F(PageEngine, ADeviceTabThatFailedIsAskedAgainByItsRetryButtonAndOnlyThen) {
  const std::string path = "/api/devices/dev-1/commands/process.list";
  script("POST", path, 500, {{"title", "Agent ne odgovarja."}});
  open("device");
  state_.device_id = "dev-1";
  state_.device_title = "Pisarna";
  state_.device_tab = 2;  // "Procesi"
  std::vector<std::string> texts = draw_until_loaded();
  ASSERT_TRUE(has(texts, "Poskusi znova"));
  ASSERT_EQ(requests(path).size(), 1u);

  // Away and back: the failed list stays as it is.
  state_.device_tab = 3;
  draw_until_loaded();
  state_.device_tab = 2;
  draw_until_loaded();
  ASSERT_EQ(requests(path).size(), 1u);

  ASSERT_TRUE(w_.click_text("Poskusi znova"));
  draw();  // the click
  texts = draw_until_loaded();
  // The 500 was scripted once, so the second request gets the server's ordinary reply with
  // "explorer.exe".
  EXPECT_EQ(requests(path).size(), 2u);
  EXPECT_FALSE(has(texts, "Poskusi znova"));
  EXPECT_TRUE(has(texts, "explorer.exe"));
  draw_until_loaded();
  EXPECT_EQ(requests(path).size(), 2u);
}

// Sends three requests: the first load, a slow one with the switch on, and a quick one with the
// switch off that replaces it. The slow reply carries a row and arrives last; if it were accepted,
// that row would overwrite the newer, empty list.
TEST_F(PageEngine, AnAbandonedFetchsLateReplyIsIgnored) {
  open("sessions");
  draw_until_loaded();
  script("GET", "/api/sessions", 200, hour_session, 1.0);
  state_.only_switch = true;
  pages::refetch_first_tab(w_.hwnd(), state_, client_);
  // The slow fetch has reached the server before the script changes.
  for (int i = 0; i < 500 && requests("/api/sessions").size() < 2; ++i) Sleep(10);
  ASSERT_EQ(requests("/api/sessions").size(), 2u);
  // Set only now, because the slow request has already taken its reply. Set earlier, the empty
  // list could have gone to the slow request, and the test would prove nothing.
  script("GET", "/api/sessions", 200, json::array());
  state_.only_switch = false;
  pages::refetch_first_tab(w_.hwnd(), state_, client_);
  draw_until_loaded();
  // Longer than the slow reply's delay of 1 second, so the reply has come in by the time the next
  // frame is drawn.
  Sleep(1300);
  const std::vector<std::string> texts = draw();
  ASSERT_TRUE(state_.tab_lists[0]);
  EXPECT_TRUE(state_.tab_lists[0]->empty());
  EXPECT_FALSE(has(texts, "1 h 0 min"));
  EXPECT_TRUE(has(texts, "Še ni sej"));
  const auto sent = requests("/api/sessions");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1]["query"], "activeOnly=true&pageSize=500");
}

// Three failures with three outcomes: 403 shows a sentence about the missing right and stores no
// error, 500 stores the reply's title and offers a retry, and 404 counts as an empty list. Each
// reload starts from the state the previous one left, so the 404 also shows that the stored error
// is cleared.
TEST_F(PageEngine, ForbiddenIsSaidErrorsOfferARetryAndMissingIsEmpty) {
  script("GET", "/api/sessions", 403, {{"title", "Prepovedano."}});
  open("sessions");
  std::vector<std::string> texts = draw_until_loaded();
  EXPECT_TRUE(has(texts, "Za ta seznam nimate pravice."));
  EXPECT_TRUE(state_.tab_errors[0].empty());

  script("GET", "/api/sessions", 500, {{"title", "Strežnik se je zmotil."}});
  state_.initialised = false;
  texts = draw_until_loaded();
  EXPECT_TRUE(has(texts, "Poskusi znova"));
  EXPECT_EQ(state_.tab_errors[0], "Strežnik se je zmotil.");

  script("GET", "/api/sessions", 404, {{"title", "Ni."}});
  state_.initialised = false;
  texts = draw_until_loaded();
  EXPECT_TRUE(state_.tab_errors[0].empty());
  EXPECT_TRUE(has(texts, "Še ni sej"));
}

// Index 1 is c2. After the first reload c2 stands at index 0 and the selection moves there; after
// the second it is gone and nothing is selected, rather than c3, which has taken its place.
TEST_F(PageEngine, SelectionFollowsItsRowAcrossReloads) {
  script("GET", "/api/customers", 200, json::array({{{"id", "c1"}, {"name", "A"}}, {{"id", "c2"}, {"name", "B"}}}));
  open("customers");
  draw_until_loaded();
  state_.tab_tables[0].selected = 1;
  script("GET", "/api/customers", 200, json::array({{{"id", "c2"}, {"name", "B"}}, {{"id", "c3"}, {"name", "C"}}}));
  state_.initialised = false;
  draw_until_loaded();
  EXPECT_EQ(state_.tab_tables[0].selected, 0u);
  script("GET", "/api/customers", 200, json::array({{{"id", "c3"}, {"name", "C"}}}));
  state_.initialised = false;
  draw_until_loaded();
  EXPECT_FALSE(state_.tab_tables[0].selected);
}

// Two ways to load must stay apart. refetch_first_tab() is a new search and keeps the index, while
// clearing initialised is a reload of the same list and follows the row. After the search index 1
// is c7; after the reload c7 is alone, so the index becomes 0.
TEST_F(PageEngine, NewSearchKeepsTheSelectedIndex) {
  script("GET", "/api/customers", 200, json::array({{{"id", "c1"}, {"name", "A"}}, {{"id", "c2"}, {"name", "B"}}}));
  open("customers");
  draw_until_loaded();
  state_.tab_tables[0].selected = 1;
  // Another list: the row at index 1 is selected, whoever it is, even with
  // the old row elsewhere in it.
  script("GET", "/api/customers", 200,
         json::array({{{"id", "c2"}, {"name", "B"}}, {{"id", "c7"}, {"name", "G"}}, {{"id", "c8"}, {"name", "H"}}}));
  pages::refetch_first_tab(w_.hwnd(), state_, client_);
  EXPECT_EQ(state_.tab_tables[0].selected, 1u) << "a new search does not clear the selection while it loads";
  draw_until_loaded();
  ASSERT_EQ(state_.tab_tables[0].selected, 1u);
  EXPECT_EQ((*state_.tab_lists[0])[1]["id"], "c7");
  // A reload of that list follows the row again.
  script("GET", "/api/customers", 200, json::array({{{"id", "c7"}, {"name", "G"}}}));
  state_.initialised = false;
  draw_until_loaded();
  EXPECT_EQ(state_.tab_tables[0].selected, 0u);
  // A search whose list is shorter than the index selects nothing.
  state_.tab_tables[0].selected = 0;
  script("GET", "/api/customers", 200, json::array());
  pages::refetch_first_tab(w_.hwnd(), state_, client_);
  draw_until_loaded();
  EXPECT_FALSE(state_.tab_tables[0].selected);
}

// Follows the requests of the audit page: one for the first load, one for each press of "Naloži
// starejše", and none for typing or for the switch until "Uporabi" is pressed.
TEST_F(PageEngine, AuditShowsItsValuesAndAsksAgainOnlyWhenTold) {
  script("GET", "/api/audit", 200,
         json::array({{{"id", "a1"},
                       {"timestamp", "2026-03-05T09:07:33Z"},
                       {"actorName", "tehnik"},
                       {"action", "device.uninstall_failed"},
                       {"targetType", "device"},
                       {"success", true}}}));
  open("audit");
  std::vector<std::string> texts = draw_until_loaded();
  EXPECT_TRUE(has(texts, "Odstranitev ni dokončana"));
  EXPECT_TRUE(has(texts, "Naprava"));
  EXPECT_TRUE(has(texts, "☑"));
  EXPECT_TRUE(has(texts, "Naloži starejše"));
  const auto audit = [] { return requests("/api/audit"); };
  ASSERT_EQ(audit().size(), 1u);
  // The first 200 entries are asked for without a limit parameter. Each press of "Naloži starejše"
  // adds 200, which gives 400 and then 600.
  EXPECT_EQ(audit()[0]["raw_path"], "/api/audit");

  // Clicks at the places of the filter row and of the button under the list
  // (page 1100 x 700: body from 100, list from 175 to 656).
  const auto click = [&](float x, float y) {
    w_.press(x, y);
    draw();
    w_.release(x, y);
    draw();
  };
  click(95, 682);  // "Naloži starejše"
  draw_until_loaded();
  click(95, 682);
  draw_until_loaded();
  ASSERT_EQ(audit().size(), 3u);
  EXPECT_EQ(audit()[1]["raw_path"], "/api/audit?limit=400");
  EXPECT_EQ(audit()[2]["raw_path"], "/api/audit?limit=600");

  click(125, 144);  // the action field: typing stores, nothing is fetched
  w_.chars(L"device.%");
  draw();
  click(440, 144);  // "Samo napake"
  draw_until_loaded();
  EXPECT_EQ(audit().size(), 3u);
  EXPECT_EQ(state_.search_text, "device.%");
  EXPECT_TRUE(state_.only_switch);

  click(582, 144);  // "Uporabi": from the newest 200 again, with the filters
  draw_until_loaded();
  ASSERT_EQ(audit().size(), 4u);
  // The percent sign typed into the filter is sent as %25. The limit went back to 200 and is
  // therefore missing from the URL.
  EXPECT_EQ(audit()[3]["raw_path"], "/api/audit?action=device.%25&failedOnly=true");
  EXPECT_EQ(state_.audit_limit, 200u);
}

// Every page of the table: every list loads without an error panel, and every
// action that sends at once (no visible field, no confirmation, no transfer)
// reaches a route of the test server with no placeholder left in its path.
TEST_F(PageEngine, WalkOverEveryPageAndItsDirectActions) {
  // The device page is left out of the walk, as it needs a device to be set. The access page is
  // added by hand, from the same builder that open() uses.
  std::vector<const pages::PageDescriptor*> pages;
  for (const pages::PageDescriptor& p : pages::page_table)
    if (p.id != "device") pages.push_back(&p);
  pages.push_back(&pages::build_access_page());
  pages::DialogQueue slot;
  // The dialog callback confirms at once, so an action that does open a dialog cannot hold up the
  // walk.
  const pages::DialogContext ctx{client_, w_.hwnd(), [](kit::Ui&, kit::Dialog&) { return kit::dialog_confirmed; }};
  std::set<std::string> failed;
  for (const pages::PageDescriptor* p : pages) {
    state_ = new_shown_page(*p);
    draw_until_loaded();
    for (std::size_t tab = 0; tab < p->tabs.size(); ++tab)
      EXPECT_TRUE(state_.tab_errors[tab].empty()) << p->id << " " << p->tabs[tab].title << ": " << state_.tab_errors[tab];
    // Runs one action to its end through the dialog slot. It skips actions that need an answer, a
    // confirmation or a missing row, those that open a device or export, and those whose path has
    // a colon, which marks a source that is not a plain URL.
    const auto press = [&](const pages::ActionDescriptor& a, const json* row) {
      if (pages::has_visible_field(a) || !a.confirm.empty() || a.flags.opens_device || a.path.find(':') != std::string_view::npos ||
          a.path.starts_with("/api/export/") || (a.flags.needs_row && !row))
        return;
      pages::RequestedAction r{&a, row ? std::optional<json>(*row) : std::nullopt};
      w_.frame([&](kit::Ui& ui) { pages::run_requested_action(ui, slot, ctx, r, {}); });
      // One step is made before the slot is tested, and then up to 300 with pauses of 10 ms, about
      // 3 seconds. Both the current dialog and the queue must be empty before the next action may
      // use the same slot.
      for (int i = 0; i < 300; ++i) {
        w_.frame([&](kit::Ui& ui) { pages::dialog_step(ui, slot, ctx); });
        if (pages::is_idle(slot.current) && slot.waiting.empty()) break;
        Sleep(10);
      }
      const std::string e = events();
      if (e.find("act failed: " + std::string(a.label)) != std::string::npos) failed.insert(std::string(p->id) + " " + std::string(a.label));
    };
    for (const pages::ActionDescriptor& a : p->actions) press(a, nullptr);
    for (std::size_t tab = 0; tab < p->tabs.size(); ++tab) {
      // Row actions run on the first row of their tab. When the tab has no list or an empty one
      // the pointer is null, and press() skips the actions that need a row.
      const json* row = state_.tab_lists[tab] && !state_.tab_lists[tab]->empty() ? &state_.tab_lists[tab]->front() : nullptr;
      for (const pages::ActionDescriptor& a : p->tabs[tab].row_actions) press(a, row);
    }
  }
  EXPECT_TRUE(failed.empty()) << [&] {
    std::string all;
    for (const auto& f : failed) all += f + "\n";
    return all;
  }();
  // A brace left in a sent path means that a placeholder found no value. The check covers the list
  // requests of the walk as well as its actions.
  for (const auto& r : test_server().control("GET", "/__test/requests"))
    EXPECT_EQ(r["raw_path"].get<std::string>().find('{'), std::string::npos) << r["raw_path"];
}

TEST_F(PageEngine, DeleteOnACustomerAsksAndSendsAndUnchangedEditSendsNothing) {
  open("customers");
  draw_until_loaded();
  const pages::TabDescriptor& tab = state_.page->tabs[0];
  const pages::ActionDescriptor* remove = nullptr;
  const pages::ActionDescriptor* edit = nullptr;
  for (const pages::ActionDescriptor& a : tab.row_actions) {
    if (a.label == "Izbriši") remove = &a;
    if (std::string_view(a.label).starts_with("Uredi")) edit = &a;
  }
  ASSERT_TRUE(remove && edit);
  pages::DialogQueue slot;
  std::vector<std::string> shown;
  // Stands in for the user: it notes the title and text of each dialog shown and then confirms it.
  const pages::DialogContext ctx{client_, w_.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                            shown.push_back(d.title + "|" + d.text);
                            return kit::dialog_confirmed;
                          }};
  const json row{{"id", "c1"}, {"name", "Kovačič"}, {"company", "Acme"}, {"notes", "x"}, {"supportStatus", "Active"}};
  w_.frame([&](kit::Ui& ui) { pages::run_requested_action(ui, slot, ctx, {remove, row}, {}); });
  pages::DialogEffects fx;
  // fx is overwritten by each step. The loop stops as soon as the slot is idle, so the value
  // checked below comes from the step that finished the delete.
  for (int i = 0; i < 300 && !(pages::is_idle(slot.current) && slot.waiting.empty()); ++i) {
    w_.frame([&](kit::Ui& ui) { fx = pages::dialog_step(ui, slot, ctx); });
    Sleep(10);
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], "Izbriši|Izbrišem stranko?");
  const auto sent = requests("/api/customers/c1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "DELETE");
  EXPECT_TRUE(fx.rebuild_page_state);
  bool done = false;
  for (const kit::Toast& t : w_.ui().toasts) done |= t.text == "Narejeno.";
  EXPECT_TRUE(done);

  // The same edit form, confirmed unchanged: nothing is sent.
  w_.frame([&](kit::Ui& ui) { pages::run_requested_action(ui, slot, ctx, {edit, row}, {}); });
  for (int i = 0; i < 300 && !(pages::is_idle(slot.current) && slot.waiting.empty()); ++i) {
    w_.frame([&](kit::Ui& ui) { pages::dialog_step(ui, slot, ctx); });
    Sleep(10);
  }
  // requests() matches by path alone, so a PUT to the same customer would raise this count to two.
  // The single request is the earlier DELETE.
  EXPECT_EQ(requests("/api/customers/c1").size(), 1u);
  bool unchanged = false;
  for (const kit::Toast& t : w_.ui().toasts) unchanged |= t.text == "Nič ni spremenjeno.";
  EXPECT_TRUE(unchanged);
}

TEST_F(PageEngine, AnActionTheUserMayNotRunIsNotSent) {
  open("customers");
  {
    std::lock_guard lock(client_->token_lock);
    client_->user = json{{"permissions", {"customers.view"}}};
  }
  const pages::ActionDescriptor* remove = nullptr;
  for (const pages::ActionDescriptor& a : state_.page->tabs[0].row_actions)
    if (a.label == "Izbriši") remove = &a;
  // The action must name a permission. An action without one is allowed to everybody, and the
  // refusal checked below could not happen.
  ASSERT_TRUE(remove && !remove->permission.empty());
  pages::DialogQueue slot;
  const pages::DialogContext ctx{client_, w_.hwnd(), [](kit::Ui&, kit::Dialog&) { return kit::dialog_confirmed; }};
  w_.frame([&](kit::Ui& ui) { pages::run_requested_action(ui, slot, ctx, {remove, json{{"id", "c1"}}}, {}); });
  // The refusal comes before anything enters the slot: no dialog is opened, and the user sees just
  // the message.
  EXPECT_TRUE(pages::is_idle(slot.current));
  ASSERT_FALSE(w_.ui().toasts.empty());
  EXPECT_EQ(w_.ui().toasts.back().text, "Za to dejanje nimate pravice.");
}

}  // namespace
}  // namespace vv::shell
