// The page's header: the line under the title is up to 900 wide and 40 high,
// so it wraps no further than that box and ends above the body.
#include <gtest/gtest.h>

#include "gfx/test_helpers.h"
#include "kit/frame_shot.h"
#include "kit/widget_window.h"
#include "network/network_page.h"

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

}  // namespace
}  // namespace vv::network
