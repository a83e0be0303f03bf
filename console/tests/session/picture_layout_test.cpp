// The picture's layout in the four scale modes, with the side pane, the
// toolbar band, full screen and every DPI.
#include <gtest/gtest.h>

#include <cmath>

#include "session/picture_layout.h"

namespace vv::session {
namespace {

TEST(PictureLayout, ScaleModesOnAFullHdPictureInA1280x800Window) {
  struct Case {
    ScaleMode mode;
    float left, top, width, height;
  } cases[] = {
      {ScaleMode::Fit, 4, 84, 1272, 716},
      {ScaleMode::Stretch, 0, 84, 1280, 716},
      {ScaleMode::Fill, 0, 84 - 2, 1280, 720},  // 1280 wide: the height is cut equally
      {ScaleMode::Actual, -320, 84 - 182, 1920, 1080},  // pointer in the middle: panned halfway
  };
  for (const auto& c : cases) {
    LayoutInput in;
    in.client_width = 1280;
    in.client_height = 800;
    in.mode = c.mode;
    in.picture_width = 1920;
    in.picture_height = 1080;
    in.pointer_x = 640;
    in.pointer_y = 84 + 358;
    const PictureLayout l = lay_out_picture(in);
    EXPECT_EQ(l.left, c.left) << static_cast<int>(c.mode);
    EXPECT_EQ(l.top, c.top) << static_cast<int>(c.mode);
    EXPECT_EQ(l.width, c.width) << static_cast<int>(c.mode);
    EXPECT_EQ(l.height, c.height) << static_cast<int>(c.mode);
    EXPECT_EQ(l.input_top, 84);
    EXPECT_EQ(l.input_right, 1280);
  }
}

// "Prilagodi oknu" keeps the picture's shape at every DPI: the scale is one
// number for both axes, one side fills the area and the other is centred.
TEST(PictureLayout, FitKeepsTheAspectAtEveryDpiAndWindowSize) {
  // The window a 144 DPI run gets on a 1920 x 1080 screen.
  LayoutInput at144;
  at144.client_width = 1843;
  at144.client_height = 1036;
  at144.dpi = 144;
  at144.mode = ScaleMode::Fit;
  at144.picture_width = 1280;
  at144.picture_height = 720;
  const PictureLayout l144 = lay_out_picture(at144);
  // About 1617 x 910: the picture's 16:9, not the whole area's 1843 x 910.
  EXPECT_EQ(l144.width, 1617);
  EXPECT_NEAR(l144.height, 910, 1);
  EXPECT_EQ(l144.left, 113);
  EXPECT_EQ(l144.top, 126);

  const float dpis[] = {96, 120, 144, 168, 192, 288};
  const std::pair<float, float> windows[] = {{1280, 800}, {1843, 1036}, {1024, 768}, {3840, 2160}, {800, 2000}, {761, 401}};
  const std::pair<std::uint32_t, std::uint32_t> pictures[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {720, 1280}, {5120, 1440}};
  for (const float dpi : dpis)
    for (const auto& [ww, wh] : windows)
      for (const bool pane : {false, true})
        for (const auto& [pw, ph] : pictures) {
          LayoutInput in;
          in.dpi = dpi;
          in.client_width = ww * dpi / 96;
          in.client_height = wh * dpi / 96;
          in.pane_open = pane;
          in.mode = ScaleMode::Fit;
          in.picture_width = pw;
          in.picture_height = ph;
          const PictureLayout l = lay_out_picture(in);
          const std::string where = std::to_string(dpi) + " DPI, " + std::to_string(ww) + " x " + std::to_string(wh) +
                                    (pane ? " with the pane, " : ", ") + std::to_string(pw) + " x " + std::to_string(ph);
          // Rounded down once on each axis: at most a pixel off the picture's own shape.
          EXPECT_LE(std::fabs(l.width * static_cast<float>(ph) - l.height * static_cast<float>(pw)),
                    static_cast<float>(pw + ph))
              << where;
          EXPECT_LE(l.width, l.area_width) << where;
          EXPECT_LE(l.height, l.area_height) << where;
          EXPECT_TRUE(l.area_width - l.width < 1.5f || l.area_height - l.height < 1.5f) << where;
          EXPECT_EQ(l.left, std::floor((l.area_width - l.width) / 2)) << where;
          EXPECT_EQ(l.top, l.area_top + std::floor((l.area_height - l.height) / 2)) << where;
          EXPECT_EQ(l.area_top, 84 * dpi / 96) << where;
        }
}

TEST(PictureLayout, ActualSizePansWithThePointerAndCentresASmallPicture) {
  LayoutInput in;
  in.client_width = 1280;
  in.client_height = 800;
  in.mode = ScaleMode::Actual;
  in.picture_width = 1920;
  in.picture_height = 1080;
  in.pointer_x = 0;
  in.pointer_y = 84;
  EXPECT_EQ(lay_out_picture(in).left, 0);
  EXPECT_EQ(lay_out_picture(in).top, 84);
  in.pointer_x = 5000;  // beyond the area: the far edge, no further
  in.pointer_y = 5000;
  EXPECT_EQ(lay_out_picture(in).left, -640);
  EXPECT_EQ(lay_out_picture(in).top, 84 - 364);
  in.picture_width = 800;
  in.picture_height = 600;
  EXPECT_EQ(lay_out_picture(in).left, 240);
  EXPECT_EQ(lay_out_picture(in).top, 84 + 58);
  EXPECT_TRUE(lay_out_picture(in).one_to_one);
}

TEST(PictureLayout, PaneFoldedToolbarFullScreenAndDpi) {
  LayoutInput in;
  in.client_width = 1280;
  in.client_height = 800;
  in.mode = ScaleMode::Stretch;
  in.picture_width = 1920;
  in.picture_height = 1080;
  in.pane_open = true;
  EXPECT_EQ(lay_out_picture(in).width, 940);
  in.pane_open = false;
  in.toolbar_folded = true;
  in.toolbar_shown = false;
  EXPECT_EQ(lay_out_picture(in).top, 40);
  EXPECT_EQ(lay_out_picture(in).input_top, 40);
  in.toolbar_shown = true;  // folded but shown over the picture: input starts below it
  EXPECT_EQ(lay_out_picture(in).input_top, 84);
  in.full_screen = true;
  in.toolbar_shown = false;
  EXPECT_EQ(lay_out_picture(in).top, 0);
  EXPECT_EQ(lay_out_picture(in).input_top, 0);
  in.full_screen = false;
  in.toolbar_folded = false;
  in.dpi = 144;
  EXPECT_EQ(lay_out_picture(in).top, 126);
  in.picture_width = 0;  // no picture yet: nothing to scale
  EXPECT_EQ(lay_out_picture(in).width, 0);
}

}  // namespace
}  // namespace vv::session
