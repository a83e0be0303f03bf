// The installations page's lines keep to their boxes: the notice line (34
// high) and the selected request's header (58 high) hold a long text from the
// server or the computer, clear of what is drawn below them.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/test_helpers.h"
#include "installations/installations_page.h"
#include "kit/frame_shot.h"
#include "kit/widget_window.h"
#include "windows_installations/workers.h"

namespace vv::installations {
namespace {

// The page drawn once at 96 DPI into a window of its own, the page 10 DIPs
// in from its edges; the list read just now, so no worker starts.
struct PageShot {
  PageState s;
  kit::testing::TestScale scale{L"96"};
  kit::testing::WidgetWindow w;
  gfx::Rect page;

  PageShot(int width, int height)
      : w(width, height), page{10, 10, static_cast<float>(width - 20), static_cast<float>(height - 20)} {
    s.listed_at = windows_installations::Clock::now();
  }

  kit::testing::FrameShot shoot() {
    kit::Ui& ui = w.ui();
    auto client = api::connect("http://127.0.0.1:9");
    EXPECT_TRUE(client.ok());
    return kit::testing::shoot_frame(ui, test::scratch_dir(L"installations"), false, [&] {
      gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, page.w + 20, page.h + 20}, ui.palette.bg);
      if (client.ok()) draw_installations_page(s, ui, page, client.value(), false);
    });
  }
};

TEST(InstallationsPage, ALongNoticeStaysInItsLine) {
  PageShot f(400, 300);
  ASSERT_TRUE(f.w.ok()) << f.w.error;
  for (int i = 0; i < 12; ++i) f.s.notice += "Strežnik je zavrnil zahtevo, ker podatki naprave niso popolni. ";
  const auto shot = f.shoot();
  const gfx::Rect& page = f.page;
  kit::Ui& ui = f.w.ui();
  const std::uint32_t bg = ui.palette.bg & 0xFFFFFF;
  const auto line_top = static_cast<std::uint32_t>(page.y + 44);
  EXPECT_GT(kit::testing::ink_in(shot.image, bg, 10, line_top, 390, line_top + 34), 0) << "the notice is drawn";
  EXPECT_EQ(kit::testing::ink_in(shot.image, bg, 10, line_top + 34, 390, 300), 0) << "pixels of the notice under its line";
}

// The selected request's header is 58 high: a long inventory text that the
// computer reported is cut there, clear of the actions and disks below.
TEST(InstallationsPage, ALongInventoryStaysInTheHeader) {
  PageShot f(500, 420);
  ASSERT_TRUE(f.w.ok()) << f.w.error;
  std::string processor;
  while (processor.size() < 3000) processor += "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz ";
  f.s.requests = {nlohmann::json{{"id", "r1"}, {"status", "expired"}, {"deviceCode", "K-1"},
                                 {"hardware", {{"processor", processor}}}}};
  f.s.requests_table.selected = 0;
  const auto shot = f.shoot();
  const gfx::Rect& page = f.page;
  kit::Ui& ui = f.w.ui();
  // Below the title row, the code box's place and the notice line: the table, then the header.
  const float body_top = page.y + 44 + 34, body_h = page.y + page.h - body_top;
  const auto header_top = static_cast<std::uint32_t>(body_top + std::max(body_h - 145, 72.0f) + 8);
  const std::uint32_t bg = ui.palette.bg & 0xFFFFFF;
  EXPECT_GT(kit::testing::ink_in(shot.image, bg, 10, header_top, 490, header_top + 58), 0) << "the header is drawn";
  EXPECT_EQ(kit::testing::ink_in(shot.image, bg, 10, header_top + 58, 490, 420), 0)
      << "pixels of the header under its 58 DIPs";
}

// A list read that puts another request into the selected row (the selected
// one is gone, so the first pending PXE request is chosen) starts that
// request's disk table afresh and closes the image choice; the same request
// moved to another row keeps them.
TEST(InstallationsPage, ANewlyReadListThatSelectsAnotherRequestResetsItsDisks) {
  using nlohmann::json;
  const json disks = {{"status", "complete"},
                      {"items", {{{"number", 0}, {"model", "SSD"}, {"sizeBytes", 256060514304},
                                  {"deviceFingerprint", "fp-0"},
                                  {"partitions", {{{"number", 1}, {"sizeBytes", "1"}}, {{"number", 2}, {"sizeBytes", "2"}}}}}}}};
  const auto request = [&](const char* id, const char* status, bool pxe) {
    return json{{"id", id}, {"status", status}, {"pxe", pxe}, {"hardware", {{"disks", disks}}}};
  };
  const struct {
    const char* what;
    json new_list;
    bool keeps_disks;
  } cases[] = {
      {"the selected request is gone", json::array({request("b", "pending", true), request("c", "reviewed", false)}), false},
      {"the selected request moved", json::array({request("b", "pending", true), request("a", "reviewed", false)}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageShot f(900, 760);
    ASSERT_TRUE(f.w.ok()) << f.w.error;
    f.s.requests = {request("a", "reviewed", false), request("b", "pending", true)};
    f.s.requests_table.selected = 0;
    f.s.disks_table.selected = 2;
    f.s.plan_choice_for = "a";
    ASSERT_TRUE(start_request(f.s.list_rx, nullptr, [list = c.new_list] { return api::ApiResult(list); }));
    for (int i = 0; i < 500 && f.s.list_rx.channel->size() == 0; ++i) Sleep(10);
    (void)f.shoot();
    ASSERT_EQ(f.s.requests.size(), 2u);
    ASSERT_TRUE(f.s.requests_table.selected);
    EXPECT_EQ(f.s.requests[*f.s.requests_table.selected]["id"], c.keeps_disks ? "a" : "b");
    EXPECT_EQ(f.s.disks_table.selected.has_value(), c.keeps_disks);
    EXPECT_EQ(f.s.plan_choice_for.has_value(), c.keeps_disks);
  }
}

}  // namespace
}  // namespace vv::installations
