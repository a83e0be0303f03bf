// The card's message box is 44 DIPs high: a long start error is cut there and
// draws nothing below it, inside the card or under it where the button sits.
#include <gtest/gtest.h>

#include "gfx/test_helpers.h"
#include "kit/frame_shot.h"
#include "kit/widget_window.h"
#include "ravik/receiver.h"

namespace vv::ravik {
namespace {

TEST(ReceiverCard, ALongErrorStaysInItsBox) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(400, 300);
  ASSERT_TRUE(w.ok()) << w.error;
  kit::Ui& ui = w.ui();
  Receiver r;
  r.last_error = "Prenos paketa sprejemnika ni uspel: strežnik je prekinil povezavo, preden je poslal vse bajte, "
                 "zato ga ni bilo mogoče preveriti in zagnati. Preverite omrežje in poskusite znova čez nekaj minut.";
  api::Client client;
  const gfx::Rect body{0, 0, 400, 300};
  const auto shot = kit::testing::shoot_frame(ui, test::scratch_dir(L"ravik"), false, [&] {
    gfx::fill_rect(ui.renderer, body, ui.palette.bg);
    draw_receiver_card(r, ui, client, w.hwnd(), CardInput{true, std::nullopt}, body);
  });
  // The box ends at 159; the card's edge lies on 168 to 172; the button's place is 182 on.
  int text_below = 0;
  for (std::uint32_t y = 161; y < 240; ++y) {
    if (y >= 166 && y <= 173) continue;
    for (std::uint32_t x = 36; x < 328; ++x)
      text_below += kit::testing::rgb_at(shot.image, x, y) != kit::testing::rgb_at(shot.image, 26, y);
  }
  EXPECT_EQ(text_below, 0) << "pixels of the message below its box";
}

}  // namespace
}  // namespace vv::ravik
