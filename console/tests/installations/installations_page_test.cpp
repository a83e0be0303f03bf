// The installations page's lines keep to their boxes: the notice line (34
// high) and the selected request's header (58 high) hold a long text from the
// server or the computer, clear of what is drawn below them.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/test_helpers.h"
#include "installations/installations_page.h"
#include "kit/frame_shot.h"
#include "kit/widget_window.h"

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

}  // namespace
}  // namespace vv::installations
