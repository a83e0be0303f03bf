// Opening a device page and building the page on screen afresh after an
// action, in a hidden window against the test server: the device record
// through its reply slot (one fetch, the later device winning, the error
// toast), the tab remembered in "device_tab.txt", and one new fetch of the
// shown page's lists with its sidebar label kept and nothing selected.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/files.h"
#include "kit/widget_window.h"
#include "shell/device_open.h"
#include "pages/nav_rules.h"
#include "shell/page_dispatch.h"
#include "shell/shell_state.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;
using kit::testing::WidgetWindow;
using testing_support::test_server;

// Drives the shell state without the main window's loop: a test opens, refreshes or reloads a page
// on s_ and then runs the frames itself. Replies take effect only inside those frames,
// record_frames_until taking the device record and page_frame drawing the page with its lists. The
// requests counted at the test server show how many fetches a step caused, which relies on the
// reset in SetUp. The signed-in user holds every name in permission_names, so missing rights do
// not hide what the tests click.
class PageReload : public testing_support::UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a window
    // that was not created.
    ASSERT_TRUE(w_.ok()) << w_.error;
    test_server().control("POST", "/__test/shell", {{"reset", true}});
    {
      // The user is written under token_lock, and the inner block frees the lock before
      // init_shell_state receives the client.
      std::lock_guard lock(client_->token_lock);
      client_->user = json{{"username", "tehnik"}, {"permissions", pages::permission_names}};
    }
    init_shell_state(s_, client_, settings_, Clock::now());
    s_.window = w_.hwnd();
  }
  // Counts GET requests with exactly this path, so commands posted to the server and longer paths
  // below it do not add to the number.
  static std::size_t sent(const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : test_server().control("GET", "/__test/requests"))
      if (r["path"] == path && r["method"] == "GET") ++n;
    return n;
  }
  // Frames of step 13 until `done` holds (at most `frames`, 20 ms apart).
  template <class Done>
  bool record_frames_until(Done done, int frames = 500) {
    // The condition is tested after each frame, so at least one frame always runs. The default of
    // 500 rounds at 20 ms allows about 10 seconds; a condition that never holds simply runs the
    // given number of frames.
    for (int i = 0; i < frames; ++i) {
      w_.frame([&](kit::Ui& ui) { take_device_record(s_, ui); });
      if (done()) return true;
      Sleep(20);
    }
    return false;
  }
  bool page_loading() const {
    // No page counts as not loading, so a caller has to draw a frame first or the wait would end
    // before anything was fetched.
    if (!s_.device_page) return false;
    for (const auto& f : s_.device_page->tab_fetches)
      if (f.busy()) return true;
    return false;
  }
  void page_frame() {
    w_.frame([&](kit::Ui& ui) { draw_page_body(s_, ui, 110, Clock::now()); });
  }
  void page_frames_until_loaded() {
    // The first frame builds the page state and starts its fetches, the loop waits for them, and
    // the last frame draws what arrived. A failed ASSERT leaves only this helper, not the test
    // that called it.
    page_frame();
    for (int i = 0; i < 500 && page_loading(); ++i) {
      Sleep(20);
      page_frame();
    }
    ASSERT_FALSE(page_loading());
    page_frame();
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const kit::Toast& t : w_.ui().toasts) out.push_back(t.text);
    return out;
  }

  WidgetWindow w_{1280, 800};
  settings::Settings settings_;
  // Declared last and therefore destroyed first, while the window whose handle it holds still
  // exists.
  ShellState s_;
};

TEST_F(PageReload, OpeningADeviceFetchesItsRecordOnce) {
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-b2", "Šolski računalnik", false});
  ASSERT_TRUE(s_.device_page);
  EXPECT_EQ(s_.device_page->device_id, "dev-b2");
  EXPECT_EQ(s_.device_page->device_title, "Šolski računalnik");
  // The id and title come from the request at once; the record stays empty until a frame takes the
  // reply, however fast the server answers.
  EXPECT_FALSE(s_.device_record);
  ASSERT_TRUE(record_frames_until([&] { return s_.device_record.has_value(); }));
  EXPECT_EQ((*s_.device_record)["summary"]["state"], "Offline");
  EXPECT_EQ((*s_.device_record)["primaryMac"], "00-11-22-33-44-55");
  EXPECT_FALSE(s_.device_details_reply.busy());
  EXPECT_EQ(sent("/api/devices/dev-b2"), 1u);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(PageReload, ALaterDeviceReplacesAFetchStillUnderWay) {
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"},
                         {"path", "/api/devices/dev-a1"},
                         {"status", 200},
                         {"body", {{"id", "dev-a1"}, {"summary", {{"id", "dev-a1"}}}}},
                         {"delay", 0.8}});
  // The scripted reply takes 0.8 s, so this fetch is still running when the second device is
  // opened 0.1 s later.
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-a1", "Pisarna 1", false});
  Sleep(100);  // the slow fetch is on its way
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-c3", "Blagajna", false});
  ASSERT_TRUE(record_frames_until([&] { return s_.device_record.has_value(); }));
  EXPECT_EQ((*s_.device_record)["id"], "dev-c3");
  // The first device's late reply lands nowhere.
  Sleep(1000);
  // The first reply is due by now, 0.8 s after its start, and these ten frames give it every
  // chance to be taken by mistake.
  record_frames_until([] { return false; }, 10);
  EXPECT_EQ((*s_.device_record)["id"], "dev-c3");
  EXPECT_EQ(s_.device_page->device_id, "dev-c3");
}

TEST_F(PageReload, AFailedFetchIsAnErrorToastAndThePageStays) {
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-gone", "Stari", false});
  // Waits for the reply slot to go idle instead of for a record, because a failed fetch never
  // brings one.
  ASSERT_TRUE(record_frames_until([&] { return !s_.device_details_reply.busy(); }));
  EXPECT_FALSE(s_.device_record);
  ASSERT_TRUE(s_.device_page);
  EXPECT_EQ(s_.device_page->device_id, "dev-gone");
  const std::vector<std::string> shown = toasts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Podrobnosti naprave: Naprava ne obstaja.");
}

TEST_F(PageReload, TheRememberedTabIsTakenByItsExactCaption) {
  // A caption that is unknown, empty or in the wrong case falls back to tab 0.
  const struct {
    std::optional<std::string> stored;
    std::size_t tab;
  } cases[] = {
      {std::nullopt, 0}, {"Datoteke", 9}, {"datoteke", 0}, {"Opombe", 11}, {"Neznano", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(remembered_device_tab(c.stored), c.tab) << c.stored.value_or("(none)");

  // The file is read trimmed; a home-page tile's files request wins over it.
  ASSERT_TRUE(files::write_all(files::join(root_, L"device_tab.txt"), " Zgodovina\r\n"));
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-a1", "Pisarna 1", false});
  EXPECT_EQ(s_.device_page->device_tab, 12u);
  // Opening the same device again still applies the tab of the new request: 9 for its files
  // instead of the remembered 12.
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-a1", "Pisarna 1", true});
  EXPECT_EQ(s_.device_page->device_tab, 9u);
}

TEST_F(PageReload, AnEndedActionFetchesTheShownPageOnceMore) {
  const std::optional<std::size_t> at = pages::nav_position(pages::nav_table, "Stranke");
  ASSERT_TRUE(at);
  s_.nav_index = *at;
  page_frames_until_loaded();
  ASSERT_TRUE(s_.device_page);
  ASSERT_TRUE(s_.device_page->tab_lists[0] && s_.device_page->tab_lists[0]->size() == 2);
  EXPECT_EQ(sent("/api/customers"), 1u);
  // Selects a row so that the check after the reload can show the selection was dropped.
  s_.device_page->tab_tables[0].selected = 1;

  w_.frame([&](kit::Ui& ui) { reload_shown_page(s_, ui); });
  ASSERT_TRUE(s_.device_page);
  // The label ties the rebuilt state to its sidebar entry. Without it the next frame would take
  // the state for another page's and fetch a second time.
  EXPECT_EQ(s_.device_page->nav_label, "Stranke");
  EXPECT_FALSE(s_.device_page->tab_lists[0]);  // fetched afresh
  page_frames_until_loaded();
  // A surplus fetch would start in one of these frames and raise the count checked below.
  for (int i = 0; i < 5; ++i) page_frame();
  // One more fetch, not two: the rebuilt state is kept for its sidebar entry.
  EXPECT_EQ(sent("/api/customers"), 2u);
  EXPECT_FALSE(s_.device_page->tab_tables[0].selected);  // the action may have changed the row
  EXPECT_EQ(s_.device_page->nav_label, "Stranke");
}

TEST_F(PageReload, TheDeviceHeaderMenuAndOverviewButtonsAreReachable) {
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-b2", "Šolski računalnik", false});
  ASSERT_TRUE(record_frames_until([&] { return s_.device_record.has_value(); }));
  ASSERT_EQ(s_.device_page->device_tab, 0u);  // "Pregled"
  // Clicks look up the text the renderer recorded, so recording must be on before the frame that
  // draws it.
  w_.ui().renderer.record_on = true;
  page_frame();
  // "Več ▾": the menu of the device's actions, shown from the next frame.
  ASSERT_TRUE(w_.click_last_text("Več \u25BE"));
  page_frame();
  ASSERT_TRUE(s_.device_page->device_menu);
  std::vector<std::string> items;
  for (const kit::MenuItem& item : s_.device_page->device_menu->items) items.push_back(item.label);
  EXPECT_EQ(items, (std::vector<std::string>{"Shrani Windows geslo za samodejno prijavo …", "Pokaži shranjeno Windows geslo",
                                             "", "Preveri pripravljenost za prebujanje (Wake-on-LAN)"}));
  // The frame before handled the click and set the menu; this one draws it, and only then can its
  // item be found by text.
  page_frame();
  ASSERT_TRUE(w_.click_last_text("Preveri pripravljenost za prebujanje (Wake-on-LAN)"));
  page_frame();
  EXPECT_FALSE(s_.device_page->device_menu);
  ASSERT_TRUE(s_.page_requests.action);
  // The path still holds its {dev} placeholder: the page asks for an action and does not send it.
  // There is no row, since the action concerns the whole device.
  EXPECT_EQ(s_.page_requests.action->action->path, "/api/devices/{dev}/wake");
  EXPECT_FALSE(s_.page_requests.action->row);

  const auto press = [&](const std::string& label) {
    // Clears what the previous press left, so that an old request cannot pass for the new one. The
    // frame before the click draws the button, the one after it handles the click.
    s_.page_requests = PageRequests{};
    page_frame();
    EXPECT_TRUE(w_.click_last_text(label)) << label;
    page_frame();
  };
  press("Zakleni");
  ASSERT_TRUE(s_.page_requests.action);
  EXPECT_EQ(s_.page_requests.action->action->path, "/api/devices/{dev}/commands/session.lock");
  press("Prebudi");  // the device is offline
  ASSERT_TRUE(s_.page_requests.action);
  EXPECT_EQ(s_.page_requests.action->action->path, pages::wake_action.path);
  press("Poveži");
  ASSERT_TRUE(s_.page_requests.connect);
  EXPECT_EQ(s_.page_requests.connect->id, "dev-b2");
  EXPECT_EQ(s_.page_requests.connect->label, "Šolski računalnik");
  // This press and the next change the tab instead of leaving a request. They come last because
  // the presses above are made with the overview still open.
  press("Varen ponovni zagon …");
  EXPECT_FALSE(s_.page_requests.action);
  EXPECT_EQ(s_.device_page->device_tab, device::checks_tab);
  press("Datoteke");
  EXPECT_EQ(s_.device_page->device_tab, device::files_tab);
}

TEST_F(PageReload, AChangedDeviceIsFetchedAgainAndItsEditWaitsForTheNewRecord) {
  open_device_page(s_, fleet::OpenDeviceRequest{"dev-b2", "Šolski računalnik", false});
  ASSERT_TRUE(record_frames_until([&] { return s_.device_record.has_value(); }));
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"},
                         {"path", "/api/devices/dev-b2"},
                         {"status", 200},
                         {"body", {{"id", "dev-b2"}, {"summary", {{"id", "dev-b2"}, {"displayName", "Učilnica 3"}}}}},
                         {"delay", 0.8}});
  // The scripted delay of 0.8 s keeps the refresh running while the edit button is clicked for the
  // first time.
  refresh_device_record(s_);
  EXPECT_TRUE(s_.device_page->record_refreshing);
  ASSERT_TRUE(s_.device_record);  // the old record stays shown meanwhile
  w_.ui().renderer.record_on = true;
  page_frame();
  ASSERT_TRUE(w_.click_last_text("Uredi"));
  page_frame();
  EXPECT_FALSE(s_.page_requests.action);  // the edit would start from the old record
  // The old record never goes away, so waiting for a record would end at once; the refreshing flag
  // marks the arrival of the new one.
  ASSERT_TRUE(record_frames_until([&] { return !s_.device_page->record_refreshing; }));
  EXPECT_EQ(s_.device_page->device_title, "Učilnica 3");
  // One fetch for opening and one for the refresh; the refused edit sends none.
  EXPECT_EQ(sent("/api/devices/dev-b2"), 2u);
  page_frame();
  ASSERT_TRUE(w_.click_last_text("Uredi"));
  page_frame();
  ASSERT_TRUE(s_.page_requests.action && s_.page_requests.action->row);
  // The row handed to the edit comes from the new record, so its form starts with the changed
  // name.
  EXPECT_EQ((*s_.page_requests.action->row)["displayName"], "Učilnica 3");
}

TEST_F(PageReload, NoPageShownNoReload) {
  // With no page state there is nothing to rebuild, and the call must not create one.
  w_.frame([&](kit::Ui& ui) { reload_shown_page(s_, ui); });
  EXPECT_FALSE(s_.device_page);
}

}  // namespace
}  // namespace vv::shell
