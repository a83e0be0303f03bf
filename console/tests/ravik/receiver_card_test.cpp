// The card's message box is 44 DIPs high: a long start error is cut there and
// draws nothing below it, inside the card or under it where the button sits.
#include <gtest/gtest.h>

#include "base/files.h"
#include "gfx/image.h"
#include "gfx/test_helpers.h"
#include "kit/widget_window.h"
#include "ravik/receiver.h"

namespace vv::ravik {
namespace {

TEST(ReceiverCard, ALongErrorStaysInItsBox) {
  const std::wstring shot = files::join(test::scratch_dir(L"ravik"), L"kartica.png");
  kit::testing::TestScale scale(L"96");
  testing_support::set_hook_variable(L"KX_SHOT", shot.c_str());
  kit::testing::WidgetWindow w(400, 300);
  ASSERT_TRUE(w.ok()) << w.error;
  Receiver r;
  r.last_error = "Prenos paketa sprejemnika ni uspel: strežnik je prekinil povezavo, preden je poslal vse bajte, "
                 "zato ga ni bilo mogoče preveriti in zagnati. Preverite omrežje in poskusite znova čez nekaj minut.";
  api::Client client;
  const gfx::Rect body{0, 0, 400, 300};
  w.frame([&](kit::Ui& ui) {
    gfx::fill_rect(ui.renderer, body, ui.palette.bg);
    draw_receiver_card(r, ui, client, w.hwnd(), CardInput{true, std::nullopt}, body);
  });
  testing_support::set_hook_variable(L"KX_SHOT", nullptr);

  const auto bytes = files::read_all(shot);
  ASSERT_TRUE(bytes) << "the screenshot hook wrote the file";
  const auto image = gfx::decode_image(bytes.value(), 0xFFFFFFFF);
  ASSERT_TRUE(image);
  const auto px = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image->pixels[(std::size_t{y} * image->width + x) * 4];
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  };
  // The box ends at 159; the card's edge lies on 168 to 172; the button's place is 182 on.
  int text_below = 0;
  for (std::uint32_t y = 161; y < 240; ++y) {
    if (y >= 166 && y <= 173) continue;
    for (std::uint32_t x = 36; x < 328; ++x) text_below += px(x, y) != px(26, y);
  }
  EXPECT_EQ(text_below, 0) << "pixels of the message below its box";
}

}  // namespace
}  // namespace vv::ravik
