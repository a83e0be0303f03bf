// The page's header: the line under the title is up to 900 wide and 40 high,
// so it wraps no further than that box and ends above the body. The site
// list's rows: chosen by their id wherever the pointer is, by the pointer only
// inside the card. What the body or the device panel scrolls out of sight
// takes no click either. Sketch boxes off the card are chosen by their id.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "gfx/test_helpers.h"
#include "kit/frame_shot.h"
#include "kit/widget_window.h"
#include "kit/widgets.h"
#include "network/network_page.h"
#include "network/page_workers.h"

namespace vv::network {
namespace {

TEST(NetworkPage, TheHeaderLineStaysInItsBox) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(1400, 260);
  ASSERT_TRUE(w.ok()) << w.error;
  kit::Ui& ui = w.ui();
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  NetworkPageState s;
  s.fetched = true;  // no fetch: the header alone
  std::optional<NetPageRequest> request;
  settings::Settings settings;
  const gfx::Rect page{0, 0, 1400, 260};
  const auto shot = kit::testing::shoot_frame(ui, test::scratch_dir(L"network"), false, [&] {
    gfx::fill_rect(ui.renderer, page, ui.palette.bg);
    draw_network_page(ui, page, s, client.value(), w.hwnd(), request, settings);
  });
  const std::uint32_t bg = ui.palette.bg & 0xFFFFFF;
  // The content starts 24 in; the line at 72 in and 44 down, 40 high; the body at 90.
  EXPECT_GT(kit::testing::ink_in(shot.image, bg, 24 + 72, 24 + 44, 24 + 72 + 900, 24 + 84), 0) << "the line is drawn";
  EXPECT_EQ(kit::testing::ink_in(shot.image, bg, 24 + 72, 24 + 84, 24 + 72 + 900, 24 + 89), 0)
      << "pixels of the line under its box";
}

// A row chosen by its id (the test script's click, the keyboard, a screen
// reader) loads that site; a press on the part of a scrolled row that lies
// above the card's list selects nothing.
TEST(NetworkPage, SiteRowsAreChosenByIdAndClickedOnlyInsideTheCard) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(1400, 700);
  ASSERT_TRUE(w.ok()) << w.error;
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  NetworkPageState s;
  s.fetched = true;
  s.sites = nlohmann::json::array({{{"id", "a"}, {"name", "Prva"}}, {{"id", "b"}, {"name", "Druga"}}});
  std::optional<NetPageRequest> request;
  settings::Settings settings;
  const gfx::Rect page{0, 0, 1400, 700};
  auto draw = [&](kit::Ui& ui) { draw_network_page(ui, page, s, client.value(), w.hwnd(), request, settings); };

  w.move(1390, 690);  // far from the site list
  w.frame(draw);
  w.ui().pending_activation = kit::widget_id("net.site1");
  w.frame(draw);
  EXPECT_EQ(s.selected_site, 1u);
  EXPECT_TRUE(s.sites_rx.busy()) << "the chosen site's devices are asked for";

  s.sites_rx.drop();
  s.sites_scroll = 40;  // row 0 now starts 40 above the list, under the heading
  w.frame(draw);
  std::optional<gfx::Rect> row;
  for (const kit::WidgetRect& r : w.ui().widgets)
    if (r.id == kit::widget_id("net.site0")) row = r.rect;
  ASSERT_TRUE(row.has_value());
  w.move(row->x + 20, row->y + 10);
  w.press(row->x + 20, row->y + 10);
  w.frame(draw);
  w.release(row->x + 20, row->y + 10);
  w.frame(draw);
  EXPECT_EQ(s.selected_site, 1u) << "a press outside the card's list chose a row";
  EXPECT_FALSE(s.sites_rx.busy());
}

std::optional<gfx::Rect> widget_rect(const kit::Ui& ui, std::string_view id) {
  for (const kit::WidgetRect& r : ui.widgets)
    if (r.id == kit::widget_id(id)) return r.rect;
  return std::nullopt;
}

void click_at(kit::testing::WidgetWindow& w, const std::function<void(kit::Ui&)>& draw, float x, float y) {
  w.move(x, y);
  w.press(x, y);
  w.frame(draw);
  w.release(x, y);
  w.frame(draw);
}

// A short window: the body scrolls its toolbar up under the header and the
// panel its buttons up above the card; a press there reaches neither.
TEST(NetworkPage, WhatIsScrolledOutOfSightTakesNoClick) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(1400, 450);
  ASSERT_TRUE(w.ok()) << w.error;
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  NetworkPageState s;
  s.fetched = true;
  s.sites = nlohmann::json::array({{{"id", "s1"}, {"name", "Pisarna"}}});
  set_devices(s, nlohmann::json::array({{{"id", "d1"}, {"isKey", true}, {"ip", "10.0.0.1"}, {"openPorts", {80}}}}));
  std::optional<NetPageRequest> request;
  settings::Settings settings;
  const gfx::Rect page{0, 0, 1400, 450};
  const std::function<void(kit::Ui&)> draw = [&](kit::Ui& ui) {
    draw_network_page(ui, page, s, client.value(), w.hwnd(), request, settings);
  };

  s.page_scroll = 10000;  // as far as it goes
  w.move(1, 449);
  w.frame(draw);
  w.frame(draw);
  const auto only = widget_rect(w.ui(), "net.only");
  ASSERT_TRUE(only.has_value());
  ASSERT_LT(only->y + only->h, 24 + 90) << "the toolbar is not under the header";
  click_at(w, draw, only->x + only->w / 2, only->y + only->h / 2);
  EXPECT_FALSE(s.sketch_only) << "a button scrolled under the header was clicked";

  s.page_scroll = 0;
  select_site_device(s, 0);
  w.frame(draw);
  const auto close = widget_rect(w.ui(), "net.closeside");
  auto web = widget_rect(w.ui(), "net.web");
  ASSERT_TRUE(close && web);
  const float card_top = close->y - 12;
  const float web_top = web->y;  // at scroll 0, further down than the short card reaches
  s.panel_scroll = web_top + web->h - card_top + 4;  // the web button just above the card
  w.frame(draw);
  web = widget_rect(w.ui(), "net.web");
  ASSERT_TRUE(web.has_value());
  ASSERT_LT(web->y + web->h, card_top);
  click_at(w, draw, web->x + web->w / 2, web->y + web->h / 2);
  EXPECT_FALSE(s.web_rx.busy()) << "a panel button scrolled above the card was clicked";

  s.panel_scroll = web_top - card_top - 100;  // in sight, the same press opens the page
  w.frame(draw);
  web = widget_rect(w.ui(), "net.web");
  ASSERT_TRUE(web.has_value());
  click_at(w, draw, web->x + web->w / 2, web->y + web->h / 2);
  EXPECT_TRUE(s.web_rx.busy());
}

// The key devices' strip ends at the body's right edge: a card cut there hides
// its second button, which takes no press in the gap beside the body.
TEST(NetworkPage, AKeyDeviceButtonCutAtTheStripsEdgeTakesNoClick) {
  kit::testing::TestScale scale(L"96");
  // 1180 wide: the body runs from 270 to 1156; the fourth card starts at 1056
  // and its "Podrobnosti" at 1160, out of sight.
  kit::testing::WidgetWindow w(1180, 700);
  ASSERT_TRUE(w.ok()) << w.error;
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  NetworkPageState s;
  s.fetched = true;
  s.sites = nlohmann::json::array({{{"id", "s1"}, {"name", "Pisarna"}}});
  nlohmann::json devices = nlohmann::json::array();
  for (int i = 0; i < 5; ++i)
    devices.push_back({{"id", "d" + std::to_string(i)}, {"isKey", true}, {"ip", "10.0.0." + std::to_string(i + 1)},
                       {"openPorts", {80}}});
  set_devices(s, devices);
  std::optional<NetPageRequest> request;
  settings::Settings settings;
  const gfx::Rect page{0, 0, 1180, 700};
  const std::function<void(kit::Ui&)> draw = [&](kit::Ui& ui) {
    draw_network_page(ui, page, s, client.value(), w.hwnd(), request, settings);
  };
  w.move(1, 699);
  w.frame(draw);
  const auto hidden = widget_rect(w.ui(), "net.id3");
  ASSERT_TRUE(hidden.has_value());
  ASSERT_EQ(hidden->x, 1160);
  click_at(w, draw, 1161, hidden->y + hidden->h / 2);
  EXPECT_FALSE(s.selected_device) << "a button cut off at the strip's edge was clicked";
  // Chosen by its id it still works; a button in sight takes the pointer.
  w.ui().pending_activation = kit::widget_id("net.id3");
  w.frame(draw);
  EXPECT_EQ(s.selected_device, 3u);
  s.selected_device.reset();
  w.frame(draw);
  const auto shown = widget_rect(w.ui(), "net.id0");
  ASSERT_TRUE(shown.has_value());
  click_at(w, draw, shown->x + shown->w / 2, shown->y + shown->h / 2);
  EXPECT_EQ(s.selected_device, 0u);

  // On a shorter page the strip scrolls up under the header, where its buttons take no click either.
  s.selected_device.reset();
  const gfx::Rect short_page{0, 0, 1180, 450};
  const std::function<void(kit::Ui&)> draw_short = [&](kit::Ui& ui) {
    draw_network_page(ui, short_page, s, client.value(), w.hwnd(), request, settings);
  };
  w.frame(draw_short);
  auto under = widget_rect(w.ui(), "net.id0");
  ASSERT_TRUE(under.has_value());
  s.page_scroll = under->y - 50;
  w.frame(draw_short);
  under = widget_rect(w.ui(), "net.id0");
  ASSERT_TRUE(under.has_value());
  ASSERT_EQ(under->y, 50) << "the page does not scroll that far";
  click_at(w, draw_short, under->x + under->w / 2, under->y + under->h / 2);
  EXPECT_FALSE(s.selected_device) << "a button scrolled under the header was clicked";
}

// While a site request runs, the buttons that would send another one for the
// same site take no press: a double click sends one request, and a running
// scan's outcome is not dropped for another.
TEST(NetworkPage, ASiteRequestUnderWayTakesNoSecondOne) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(1400, 900);
  ASSERT_TRUE(w.ok()) << w.error;
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  {
    std::lock_guard<std::mutex> lock(client.value()->token_lock);
    client.value()->user = nlohmann::json{{"permissions", {"network.manage"}}};
  }
  NetworkPageState s;
  s.fetched = true;
  s.sites = nlohmann::json::array({{{"id", "a"}, {"name", "Prva"}, {"enabled", true}, {"probeOnline", true}}});
  set_devices(s, nlohmann::json::array({{{"id", "d1"}, {"ip", "192.168.1.5"}, {"name", "Tiskalnik"}}}));
  select_site_device(s, 0);
  s.name_edit = "Tiskalnik v kleti";  // a change the save button would send
  std::optional<NetPageRequest> request;
  settings::Settings settings;
  const gfx::Rect page{0, 0, 1400, 900};
  auto draw = [&](kit::Ui& ui) { draw_network_page(ui, page, s, client.value(), w.hwnd(), request, settings); };

  const HANDLE answer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(start_request(s.action_rx, nullptr, [answer] {
    WaitForSingleObject(answer, 20000);
    return api::ApiResult(nlohmann::json::object());
  }));
  const auto running = s.action_rx.channel;
  w.ui().renderer.record_on = true;
  w.frame(draw);
  for (const char* label : {"Vklopi / izklopi", "Delam …", "Preveri ključne", "Shrani ime in opombo"}) {
    const auto& texts = w.ui().renderer.texts;
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const gfx::RecordedText& t) { return t.text == label; }))
        << label;
  }
  for (const char* button : {"net.scan", "net.check", "net.toggle", "net.save"}) {
    const auto before = s.action_rx.channel;
    w.ui().pending_activation = kit::widget_id(button);
    w.frame(draw);
    EXPECT_EQ(s.action_rx.channel, before) << button << " started another request";
  }
  EXPECT_EQ(s.action_rx.channel, running);
  SetEvent(answer);
  CloseHandle(answer);
}

}  // namespace
// The sketch lays out only the boxes its card shows; a box beyond the card is
// still chosen by its id (a test script, a screen reader).
TEST(NetworkPage, ASketchBoxOffTheCardIsChosenByItsId) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(1400, 900);
  ASSERT_TRUE(w.ok()) << w.error;
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  NetworkPageState s;
  s.fetched = true;
  s.sites = nlohmann::json::array({{{"id", "s1"}, {"name", "Pisarna"}}});
  // One uplink chain: each device a column further right than its uplink.
  nlohmann::json devices = nlohmann::json::array({{{"id", "d0"}, {"kind", "router"}}});
  for (int i = 1; i < 40; ++i)
    devices.push_back({{"id", "d" + std::to_string(i)}, {"uplinkId", "d" + std::to_string(i - 1)}});
  set_devices(s, devices);
  std::optional<NetPageRequest> request;
  settings::Settings settings;
  const gfx::Rect page{0, 0, 1400, 900};
  const std::function<void(kit::Ui&)> draw = [&](kit::Ui& ui) {
    draw_network_page(ui, page, s, client.value(), w.hwnd(), request, settings);
  };
  w.frame(draw);
  const auto only = widget_rect(w.ui(), "net.only");
  ASSERT_TRUE(only.has_value());
  w.move(only->x, only->y + 46 + 300);  // inside the card, below the row of boxes
  w.frame(draw);
  EXPECT_TRUE(widget_rect(w.ui(), "net.n1").has_value()) << "a box on the card";
  EXPECT_FALSE(widget_rect(w.ui(), "net.n30").has_value()) << "a box far right of the card";
  w.ui().pending_activation = kit::widget_id("net.n30");
  w.frame(draw);
  ASSERT_TRUE(s.selected_device.has_value());
  EXPECT_EQ(*s.selected_device, 30u);
}

}  // namespace vv::network
