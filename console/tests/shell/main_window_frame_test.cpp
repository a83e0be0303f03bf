// The main window drawn from cached bitmaps (the sidebar, the caption and
// tools, the page's parts, a settled table) shows every change at once, with
// the pixels of the same frame drawn call by call without any cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "kit/frame_shot.h"
#include "kit/toasts.h"
#include "kit/widget_window.h"
#include "pages/nav_rules.h"
#include "pages/page_table.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "support/temp_dir.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;

json device(std::size_t i) {
  char id[32];
  std::snprintf(id, sizeof id, "dev-%04zu", i);
  return json{{"id", id},
              {"displayName", std::string("Računalnik ") + id},
              {"customerName", "Stranka " + std::to_string(i % 7)},
              {"state", i % 3 ? "Online" : "Offline"},
              {"health", i % 5 ? "Healthy" : "Warning"},
              {"lastSeenAt", "2026-03-06T10:00:00Z"}};
}

using Shot = kit::testing::FrameShot;

class MainWindowFrame : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.ok()) << w_.error;
    auto client = api::connect("http://127.0.0.1:9");  // nothing answers; the state asks for nothing
    ASSERT_TRUE(client);
    client_ = std::move(client).value();
    {
      std::lock_guard lock(client_->token_lock);
      client_->user = json{{"username", "tehnik"}, {"permissions", pages::permission_names}};
    }
    init_shell_state(s_, client_, settings_, Clock::now());
    s_.window = w_.hwnd();
    s_.user = json{{"username", "tehnik"}, {"permissions", pages::permission_names}};
    for (std::size_t i = 0; i < 300; ++i) s_.device_list.rows.push_back(device(i));
    ++s_.device_list.rows_version;
    s_.device_list.loaded = true;
    s_.notifications_requested = true;
    s_.ravik_panel.last_status = Clock::now() + std::chrono::hours(1);
    s_.dashboard = json{{"totalDevices", 300}, {"activeSessions", 3}};
    s_.monitor_fetched_at = Clock::now() + std::chrono::hours(1);
    show("Naprave");
  }
  void TearDown() override { testing_support::remove_tree(dir_); }

  void show(std::string_view page) { s_.nav_index = *pages::nav_position(pages::nav_table, page); }
  // A page shown anew fades in over a quarter of a second, whatever the frames.
  void show_and_wait(std::string_view page) {
    show(page);
    frame();
    Sleep(400);
  }

  // One frame of the main window; `direct` draws it without the cache, call by call.
  Shot frame(bool direct = false) {
    return kit::testing::shoot_frame(w_.ui(), dir_, direct, [&] { EXPECT_TRUE(main_frame(s_, w_.ui())); });
  }
  // Posted input reaches the toolkit in a frame of the window, without the shell.
  void take_input() {
    w_.frame([](kit::Ui&) {});
  }

  // The same pixels as drawn directly: the cached bitmaps round a channel once
  // more where they blend, and Wine's Direct2D covers the odd corner pixel of
  // a rounded outline a little differently when it is drawn at another place
  // of another bitmap; a stale part differs in far more pixels by far more.
  void expect_as_drawn_directly(const Shot& cached, const std::string& what) {
    const Shot direct = frame(true);
    ASSERT_EQ(direct.image.pixels.size(), cached.image.pixels.size()) << what;
    ASSERT_FALSE(direct.image.pixels.empty()) << what;
    const kit::testing::PixelGap gap = kit::testing::pixel_gap(direct.image, cached.image);
    EXPECT_LE(gap.off, 16u) << what << ": the first pixel off at " << gap.first % direct.image.width << ","
                            << gap.first / direct.image.width;
    EXPECT_LE(gap.worst, 64) << what;
  }

  const kit::testing::TestScale scale_{GetParam()};
  kit::testing::WidgetWindow w_{1380, 860};
  api::Client client_;
  settings::Settings settings_;
  ShellState s_;
  std::wstring dir_ = testing_support::make_temp_dir(L"main-frame");
};

TEST_P(MainWindowFrame, EveryChangeIsDrawnAtOnce) {
  frame();
  frame();
  const Shot steady = frame();
  EXPECT_EQ(steady.made, 0u);
  // A settled window is a handful of blits, whatever its rows and texts.
  EXPECT_LE(steady.calls, 12u);
  expect_as_drawn_directly(steady, "steady");

  const float px = w_.ui().renderer.dpi / 96.0f;  // posted pointers are in pixels
  struct Change {
    const char* what;
    bool drawn_anew;  // only the key can tell the frame from the last one
    std::function<void()> apply;
    // The window itself shows it from the next frame on (a hover read from the
    // frame before, a button enabled by the row the table selected).
    bool shown_a_frame_later = false;
  };
  const Change changes[] = {
      {"a device renamed in place", true,
       [&] {
         s_.device_list.rows[1]["displayName"] = "Računalnik dev-0009";
         ++s_.device_list.rows_version;
       }},
      {"a device gone offline", true,
       [&] {
         s_.device_list.rows[2]["state"] = "Offline";
         ++s_.device_list.rows_version;
       }},
      {"another selected row", false, [&] { s_.device_list.table_state.selected = 4; }, true},
      {"a typed search", false, [&] { s_.device_list.search_text = "dev-001"; }},
      {"the technical columns", false, [&] { s_.device_list.technical_columns = true; }},
      {"a scrolled table", false, [&] { s_.device_list.table_state.scroll_y = 44 * 5; }},
      {"a pointer over a table row", false, [&] {
         w_.move(700 * px, 500 * px);
         take_input();
       }},
      {"a pointer over the sidebar", false, [&] {
         w_.move(100 * px, 200 * px);
         take_input();
       }, true},
      {"a pointer gone", false, [&] {
         w_.leave();
         take_input();
       }, true},
      {"unread notifications", true, [&] { s_.unread_notifications = 3; }},
      {"the dashboard", false, [&] { show_and_wait("Pregled"); }, true},
      {"new dashboard figures", false, [&] { s_.dashboard = json{{"totalDevices", 301}, {"activeSessions", 4}}; }},
      {"the device list again", false, [&] { show_and_wait("Naprave"); }, true},
  };
  for (const auto& [what, drawn_anew, change, later] : changes) {
    frame();
    change();
    // The frame of the change, and the first that looks as the one before it.
    const Shot changed = frame();
    if (!later) expect_as_drawn_directly(changed, std::string(what) + " (changed)");
    const Shot settled = frame();
    expect_as_drawn_directly(settled, std::string(what) + " (settled)");
    if (drawn_anew) {
      EXPECT_GE(changed.made, 1u) << what << ": drawn anew";
    }
    const Shot again = frame();
    EXPECT_EQ(again.made, 0u) << what << ": the same window again is blitted";
    // The dashboard's own cards are drawn call by call.
    if (s_.nav_index == *pages::nav_position(pages::nav_table, "Naprave")) {
      EXPECT_LE(again.calls, 12u) << what;
    }
    EXPECT_EQ(again.image.pixels, settled.image.pixels) << what;
  }
}

// The favourite change started on the home page answers after the technician
// went to the device list: the frame takes it there too, so the star follows.
TEST_P(MainWindowFrame, AFavouriteAnsweredOnTheDeviceListIsApplied) {
  frame();
  s_.device_list.favourite_request.channel = make_channel<api::ApiResult>();
  s_.device_list.favourite_request.channel->send(json{{"favorite", true}, {"id", "dev-0004"}});
  frame();
  EXPECT_FALSE(s_.device_list.favourite_request.busy());
  EXPECT_EQ(s_.device_list.rows[4].value("isFavorite", false), true);
  bool toast = false;
  for (const kit::Toast& t : w_.ui().toasts)
    toast |= t.kind == kit::ToastKind::Success && t.text == "Naprava je dodana med priljubljene.";
  EXPECT_TRUE(toast);
}

// A press or a wheel turn on the open notification panel is the panel's: the
// device table it covers neither selects the row under it nor scrolls.
TEST_P(MainWindowFrame, TheOpenNotificationPanelKeepsThePointerFromThePageUnderIt) {
  const float px = w_.ui().renderer.dpi / 96.0f;  // posted pointers are in pixels
  const auto run = [&] { w_.frame([&](kit::Ui& ui) { EXPECT_TRUE(main_frame(s_, ui)); }); };
  const float x = 1100 * px, y = 400 * px;  // on the panel's list, over a row of the table
  run();
  s_.notifications_open = true;
  run();
  w_.move(x, y);
  w_.press(x, y);
  w_.release(x, y);
  run();
  EXPECT_TRUE(s_.notifications_open);
  EXPECT_FALSE(s_.device_list.table_state.selected) << "a row under the panel was selected";
  w_.wheel(-2, x, y);
  run();
  EXPECT_EQ(s_.device_list.table_state.scroll_y, 0.0f) << "the table under the panel scrolled";
  // Closed, the same press and wheel reach the table.
  s_.notifications_open = false;
  w_.move(x, y);
  w_.press(x, y);
  w_.release(x, y);
  run();
  EXPECT_TRUE(s_.device_list.table_state.selected);
  w_.wheel(-2, x, y);
  run();
  EXPECT_GT(s_.device_list.table_state.scroll_y, 0.0f);
  // Open again, its own buttons answer the pointer.
  s_.notifications_open = true;
  s_.unread_notifications = 3;
  const float bx = (932 + 148 + 90) * px, by = 126 * px;
  w_.move(bx, by);
  w_.press(bx, by);
  w_.release(bx, by);
  run();
  EXPECT_EQ(s_.unread_notifications, 0);
}

// AltGr reads as Ctrl+Alt: the characters it types with a digit (~ ˇ ^ …) switch no page.
TEST_P(MainWindowFrame, AltGrWithADigitIsNoShortcut) {
  using W = kit::testing::WidgetWindow;
  const auto run = [&] { w_.frame([&](kit::Ui& ui) { EXPECT_TRUE(main_frame(s_, ui)); }); };
  run();
  const std::size_t start = s_.nav_index;
  W::hold(VK_CONTROL, true);
  W::hold(VK_MENU, true);
  w_.key('9');
  run();
  const std::size_t with_altgr = s_.nav_index;
  W::hold(VK_MENU, false);
  w_.key('9');
  run();
  W::hold(VK_CONTROL, false);
  EXPECT_EQ(with_altgr, start);
  EXPECT_EQ(s_.nav_index, 33u);
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWindowFrame, ::testing::Values(L"96", L"144"));

}  // namespace
}  // namespace vv::shell
