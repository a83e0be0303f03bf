// The wall drawn in a hidden window against the test server: the thumbnail
// command with its exact body and the JPEG shown on the tile; the device
// list's replies as the list page and as the frame take them, and its
// customer menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "base/threads.h"
#include "kit/widget_window.h"
#include "fleet/device_list.h"
#include "fleet/fleet_pages.h"
#include "base/worker.h"
#include "fleet/wall.h"
#include "gfx/text.h"
#include "support/page_view_test.h"

namespace vv::fleet {
namespace {

using testing_support::test_server;

const nlohmann::json user = {{"permissions", {"devices.connect", "tickets.edit"}}};

class FleetViews : public testing_support::PageViewTest {};

TEST_F(FleetViews, ThumbnailIsTakenOnlyWhenAskedAndShownOnTheTile) {
  const std::vector<nlohmann::json> rows = {
      {{"deviceId", "dev-a1"}, {"deviceName", "Pisarna 1"}, {"online", true}},
      {{"deviceId", "dev-b2"}, {"deviceName", "Šola"}, {"online", false}}};
  WallState wall;
  pages::PageState page;
  w_.ui().renderer.record_on = true;
  const gfx::Rect area{0, 0, 900, 700};
  w_.frame([&](kit::Ui& ui) { (void)draw_wall(ui, wall, page, rows, client_, user, w_.hwnd(), area); });
  EXPECT_FALSE(wall.wall_preview);  // nothing by itself
  click("Sličica");
  for (int i = 0; i < 300 && wall.wall_thumbnails.empty(); ++i) {
    w_.frame([&](kit::Ui& ui) { (void)draw_wall(ui, wall, page, rows, client_, user, w_.hwnd(), area); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string shown;
  for (const kit::Toast& t : w_.ui().toasts) shown += t.text + "\n";
  ASSERT_EQ(wall.wall_thumbnails.count("dev-a1"), 1u) << shown;
  EXPECT_EQ(wall.wall_thumbnails["dev-a1"].width, 320u);
  EXPECT_EQ(wall.wall_thumbnails["dev-a1"].height, 180u);
  EXPECT_EQ(page.status_text, "Sličica zaslona je posneta in zabeležena v dnevniku.");
  const nlohmann::json previews = test_server().control("GET", "/__test/previews");
  ASSERT_GE(previews.size(), 1u);
  EXPECT_EQ(previews.back()["id"], "dev-a1");
  EXPECT_EQ(previews.back()["body"].dump(), R"({"args":null,"timeoutSeconds":30})");

  // A new graphics device: the picture of the old one is dropped, not drawn.
  ++w_.ui().renderer.device_generation;
  w_.frame([&](kit::Ui& ui) { (void)draw_wall(ui, wall, page, rows, client_, user, w_.hwnd(), area); });
  EXPECT_EQ(wall.wall_thumbnails.count("dev-a1"), 0u);
}

TEST_F(FleetViews, ThumbnailFailuresSayWhyAndKeepTheOldPicture) {
  const std::vector<nlohmann::json> rows = {{{"deviceId", "dev-a1"}, {"deviceName", "Pisarna 1"}, {"online", true}}};
  WallState wall;
  pages::PageState page;
  w_.ui().renderer.record_on = true;
  const gfx::Rect area{0, 0, 900, 700};
  const auto frame = [&](const nlohmann::json& as) {
    w_.frame([&](kit::Ui& ui) { (void)draw_wall(ui, wall, page, rows, client_, as, w_.hwnd(), area); });
  };
  // One click, then frames until its reply was taken; the newest error toast, if any.
  const auto take = [&](const nlohmann::json& reply) -> std::string {
    if (!reply.is_null())
      test_server().control("POST", "/__test/script", {{"method", "POST"},
                                                       {"path", "/api/devices/dev-a1/commands/screen.preview"},
                                                       {"body", reply}});
    w_.ui().toasts.clear();
    frame(user);
    click("Sličica");
    frame(user);
    for (int i = 0; i < 300 && wall.wall_preview; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      frame(user);
    }
    for (const kit::Toast& t : w_.ui().toasts)
      if (t.kind == kit::ToastKind::Error) return t.text;
    return {};
  };
  EXPECT_EQ(take(nullptr), "");
  ASSERT_EQ(wall.wall_thumbnails.count("dev-a1"), 1u);
  const struct {
    nlohmann::json reply;
    const char* toast;
  } cases[] = {
      {{{"success", true}, {"data", nlohmann::json::object()}}, "Slike ni bilo mogoče prikazati."},
      {{{"success", true}, {"data", {{"jpegBase64", 5}}}}, "Slike ni bilo mogoče prikazati."},
      {{{"success", true}, {"data", {{"jpegBase64", "aGVsbG8gc3ZldA=="}}}}, "Slike ni bilo mogoče prikazati."},
      {{{"success", false}, {"error", "Agent ni dosegljiv."}}, "Agent ni dosegljiv."},
      {{{"success", false}}, "Ukaz ni uspel."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(take(c.reply), c.toast) << c.reply.dump();
    // The picture taken before stays.
    ASSERT_EQ(wall.wall_thumbnails.count("dev-a1"), 1u);
    EXPECT_EQ(wall.wall_thumbnails["dev-a1"].width, 320u);
  }

  // A worker that cannot start says so.
  threads::fail_starts_for_tests(true);
  w_.ui().toasts.clear();
  frame(user);
  click("Sličica");
  frame(user);
  threads::fail_starts_for_tests(false);
  EXPECT_FALSE(wall.wall_preview);
  ASSERT_FALSE(w_.ui().toasts.empty());
  EXPECT_EQ(w_.ui().toasts.back().text, request_start_failed_text);
  EXPECT_EQ(page.status_text, request_start_failed_text);

  // Without "devices.connect" the button is drawn disabled and starts nothing.
  const nlohmann::json viewer = {{"permissions", {"devices.view"}}};
  frame(viewer);
  click("Sličica");
  frame(viewer);
  EXPECT_FALSE(wall.wall_preview);
}

// ---- the device list ----

void arrive(DeviceListState& list, DeviceRows rows) {
  list.list_reply.channel = make_channel<DeviceListReply>();
  list.list_reply.channel->send(std::move(rows));
}

TEST_F(FleetViews, TheFrameTakesAListAsItIsAndOnlyTheListPageTidiesUp) {
  DeviceListState list;
  list.error_text = "Baza ni dosegljiva.";
  list.selected_ids = {"dev-gone", "dev-a1"};
  arrive(list, {nlohmann::json{{"id", "dev-a1"}, {"health", "Good"}}});
  w_.frame([&](kit::Ui& ui) { keep_device_list_loaded(ui, list, client_); });
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_TRUE(list.loaded);
  EXPECT_EQ(list.error_text, "Baza ni dosegljiva.");
  EXPECT_EQ(list.selected_ids, (std::set<std::string>{"dev-gone", "dev-a1"}));
  EXPECT_EQ(events().find("devices loaded"), std::string::npos) << events();

  arrive(list, {nlohmann::json{{"id", "dev-a1"}, {"health", "Good"}, {"presence", {{"userName", "Ana"}}}},
                nlohmann::json{{"id", "dev-b2"}}});
  std::optional<pages::ConnectRequest> connect;
  std::optional<OpenDeviceRequest> open;
  w_.frame([&](kit::Ui& ui) { draw_device_list(ui, list, client_, {0, 0, 1280, 800}, connect, open); });
  EXPECT_EQ(list.rows.size(), 2u);
  EXPECT_EQ(list.error_text, "");
  EXPECT_EQ(list.selected_ids, (std::set<std::string>{"dev-a1"}));
  EXPECT_NE(events().find("devices loaded: 2 health \"Good\" presence {\"userName\":\"Ana\"}\n"), std::string::npos)
      << events();
  EXPECT_EQ(devices_loaded_line({}), "devices loaded: 0 health  presence ");
}

TEST_F(FleetViews, TheCustomerMenuChoosesFromTheNamesItShows) {
  DeviceListState list;
  list.loaded = true;
  list.rows = {nlohmann::json{{"id", "a"}, {"customerName", "Beta"}}, nlohmann::json{{"id", "b"}, {"customerName", "Alfa"}}};
  w_.ui().renderer.record_on = true;
  std::optional<pages::ConnectRequest> connect;
  std::optional<OpenDeviceRequest> open;
  const auto frame = [&] {
    w_.frame([&](kit::Ui& ui) { draw_device_list(ui, list, client_, {0, 0, 1280, 800}, connect, open); });
  };
  frame();
  ASSERT_TRUE(w_.click_text("Vse stranke"));
  frame();
  ASSERT_TRUE(list.customer_menu);
  // A reload while the menu is open brings a customer that sorts first.
  arrive(list, {nlohmann::json{{"id", "c"}, {"customerName", "Aaa"}}, nlohmann::json{{"id", "b"}, {"customerName", "Alfa"}},
                nlohmann::json{{"id", "a"}, {"customerName", "Beta"}}});
  list.loaded = false;
  frame();
  ASSERT_EQ(list.rows.size(), 3u);
  ASSERT_TRUE(list.customer_menu);
  // The menu item, drawn after the table's cell of the same name.
  ASSERT_TRUE(w_.click_last_text("Alfa"));
  frame();
  EXPECT_FALSE(list.customer_menu);
  EXPECT_EQ(list.customer_filter, "Alfa");
}

// Two rows of one id (a server that sends a record twice): once both are
// selected, "Izberi vse" reads checked, so the next click clears them.
TEST_F(FleetViews, SelectAllCoversRowsThatShareAnId) {
  DeviceListState list;
  list.loaded = true;
  list.rows = {nlohmann::json{{"id", "dev-a1"}, {"displayName", "Pisarna"}},
               nlohmann::json{{"id", "dev-a1"}, {"displayName", "Pisarna"}}};
  w_.ui().renderer.record_on = true;
  std::optional<pages::ConnectRequest> connect;
  std::optional<OpenDeviceRequest> open;
  const auto frame = [&] {
    w_.frame([&](kit::Ui& ui) { draw_device_list(ui, list, client_, {0, 0, 1280, 800}, connect, open); });
  };
  frame();
  click("Izberi vse");
  frame();
  EXPECT_EQ(list.selected_ids, (std::set<std::string>{"dev-a1"}));
  frame();
  click("Izberi vse");
  frame();
  EXPECT_TRUE(list.selected_ids.empty());
}

// The server card's rows: a detail that wraps at the column's width makes its
// row as high as its paragraph, so the next component starts below it.
TEST_F(FleetViews, ServerRowsAreAsHighAsTheirWrappedDetails) {
  const std::string long_detail =
      "PostgreSQL 16 na ločenem strežniku, odziv 42 ms, zadnje čiščenje dnevnikov pred tremi dnevi, prostora dovolj";
  const nlohmann::json summary = {
      {"health",
       {{"components", {{{"name", "Database"}, {"status", "Healthy"}, {"detail", long_detail}},
                        {{"name", "Storage"}, {"status", "Warning"}, {"detail", "Prostega je še 12 %."}}}}}}};
  DashboardView view;
  std::optional<pages::ConnectRequest> connect;
  std::optional<OpenDeviceRequest> open;
  const gfx::Rect page{0, 0, 800, 1400};
  w_.ui().renderer.record_on = true;
  w_.frame([&](kit::Ui& ui) { draw_dashboard(ui, view, summary, {}, {}, {}, page, connect, open); });
  const auto y_of = [&](const std::string& text) -> std::optional<float> {
    for (const gfx::RecordedText& t : w_.ui().renderer.texts)
      if (t.text == text) return t.rect.y;
    return std::nullopt;
  };
  const auto first = y_of("Podatkovna baza"), second = y_of("Prostor na disku");
  ASSERT_TRUE(first && second);
  // The detail column: the card's half of the page less the caption column.
  const float detail_w = ((page.w - 49) - 16) / 2 - 254;
  const gfx::TextStyle detail_style{12.5f, 400, 0};
  const float wrapped = gfx::paragraph_height(w_.ui().renderer, long_detail, detail_style, detail_w);
  ASSERT_GT(wrapped, gfx::measure_wrapped_height(w_.ui().renderer, long_detail, detail_style));
  EXPECT_NEAR(*second - *first, std::max(wrapped, 18.0f) + 7, 0.01f);
}

// The inbox's buttons hand their requests back: a new computer's decision
// with its label, a device to open with the title up to its colon, and the
// switch between the first 8 rows and all of them.
TEST_F(FleetViews, InboxButtonsFillTheirSlotsAndShowAllRows) {
  DeviceRows devices = {nlohmann::json{{"id", "dev-new"}, {"displayName", "Nova"}, {"customerName", "Šola"},
                                       {"isDisabled", true}, {"tags", {"Awaiting-Approval"}}}};
  for (int i = 1; i <= 9; ++i)
    devices.push_back({{"id", "dev-" + std::to_string(i)}, {"displayName", "PC-" + std::to_string(i)},
                       {"state", "Online"}, {"pendingReboot", true}});
  DashboardView view;
  std::optional<pages::ConnectRequest> connect;
  std::optional<OpenDeviceRequest> open;
  const nlohmann::json summary = nlohmann::json::object();
  w_.ui().renderer.record_on = true;
  const auto frame = [&] {
    w_.frame([&](kit::Ui& ui) { draw_dashboard(ui, view, summary, devices, {}, {}, {0, 0, 1100, 1600}, connect, open); });
  };
  const auto drawn = [&](const std::string& text) {
    return std::count_if(w_.ui().renderer.texts.begin(), w_.ui().renderer.texts.end(),
                         [&](const gfx::RecordedText& t) { return t.text == text; });
  };
  frame();
  EXPECT_EQ(drawn("Nova (Šola): čaka odobritev"), 1);
  EXPECT_EQ(drawn("PC-7: čaka ponovni zagon"), 1);
  EXPECT_EQ(drawn("PC-8: čaka ponovni zagon"), 0);  // the ninth row
  EXPECT_EQ(drawn("Odpri napravo"), 7);

  ASSERT_TRUE(w_.click_text("Odobri"));
  frame();
  ASSERT_TRUE(view.decision);
  EXPECT_EQ(view.decision->id, "dev-new");
  EXPECT_EQ(view.decision->label, "Nova (Šola)");
  EXPECT_FALSE(view.decision->reject);
  EXPECT_FALSE(open);

  ASSERT_TRUE(w_.click_text("Odpri napravo"));
  frame();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->id, "dev-1");
  EXPECT_EQ(open->label, "PC-1");
  EXPECT_FALSE(open->files);
  EXPECT_FALSE(connect);

  ASSERT_TRUE(w_.click_text("Prikaži vse (10)"));
  frame();
  frame();
  EXPECT_TRUE(view.show_all);
  EXPECT_EQ(drawn("PC-9: čaka ponovni zagon"), 1);
  EXPECT_EQ(drawn("Pokaži manj"), 1);
}

}  // namespace
}  // namespace vv::fleet
