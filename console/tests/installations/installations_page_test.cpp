// The installations page's notice line is 34 high: a server's long error
// stays in it, clear of the requests table below.
#include <gtest/gtest.h>

#include "gfx/test_helpers.h"
#include "installations/installations_page.h"
#include "kit/frame_shot.h"
#include "kit/widget_window.h"

namespace vv::installations {
namespace {

TEST(InstallationsPage, ALongNoticeStaysInItsLine) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(400, 300);
  ASSERT_TRUE(w.ok()) << w.error;
  kit::Ui& ui = w.ui();
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  PageState s;
  s.listed_at = windows_installations::Clock::now();  // read just now: no worker this frame
  for (int i = 0; i < 12; ++i) s.notice += "Strežnik je zavrnil zahtevo, ker podatki naprave niso popolni. ";
  const gfx::Rect page{10, 10, 380, 280};
  const auto shot = kit::testing::shoot_frame(ui, test::scratch_dir(L"installations"), false, [&] {
    gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, 400, 300}, ui.palette.bg);
    draw_installations_page(s, ui, page, client.value(), false);
  });
  const std::uint32_t bg = ui.palette.bg & 0xFFFFFF;
  const auto line_top = static_cast<std::uint32_t>(page.y + 44);
  EXPECT_GT(kit::testing::ink_in(shot.image, bg, 10, line_top, 390, line_top + 34), 0) << "the notice is drawn";
  EXPECT_EQ(kit::testing::ink_in(shot.image, bg, 10, line_top + 34, 390, 300), 0) << "pixels of the notice under its line";
}

}  // namespace
}  // namespace vv::installations
