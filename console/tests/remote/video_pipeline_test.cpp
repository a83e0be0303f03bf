// The picture pipeline on a hidden window's renderer: NV12 colour conversion,
// the picture texture's size rules, cut-off and scaled drawing, tiles and
// read-back.
#include <gtest/gtest.h>

#include "gfx/renderer.h"
#include "gfx/shaders.h"
#include "gfx/test_helpers.h"
#include "remote/picture_slots.h"
#include "remote/video_pipeline.h"

namespace vv::remote {
namespace {

struct Window {
  HWND hwnd = nullptr;
  Window(int w, int h) {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VvPictureTest";
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, L"VvPictureTest", L"picture", WS_POPUP, 0, 0, w, h, nullptr, nullptr, wc.hInstance,
                           nullptr);
  }
  ~Window() { DestroyWindow(hwnd); }
};

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    test::init_com();
    test::open_test_log();
    auto r = gfx::create_renderer(window.hwnd, 1280, 720, 96, false);
    ASSERT_TRUE(r) << r.error().message;
    renderer = std::move(r).value();
    auto p = create_video_pipeline(renderer.device.Get());
    ASSERT_TRUE(p) << p.error().message;
    pipeline = std::move(p).value();
  }
  ID3D11Device* device() { return renderer.device.Get(); }
  ID3D11DeviceContext* context() { return renderer.immediate.Get(); }

  BgrxPicture picture() {
    auto got = read_back_picture(pipeline, device(), context());
    EXPECT_TRUE(got);
    return got ? std::move(*got) : BgrxPicture{};
  }
  BgrxPicture back_buffer() {
    ComPtr<ID3D11Texture2D> back;
    renderer.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back));
    auto got = read_back_picture(back.Get(), device(), context());
    EXPECT_TRUE(got);
    return got ? std::move(*got) : BgrxPicture{};
  }
  void clear_back_buffer(std::uint32_t colour) {
    gfx::begin_draw(renderer);
    renderer.context->Clear(D2D1::ColorF(colour & 0xFFFFFF));
    ASSERT_EQ(gfx::end_draw(renderer), S_OK);
  }

  Window window{1280, 720};
  gfx::Renderer renderer;
  VideoPipeline pipeline;
};

// 0x00RRGGBB of a read-back pixel.
std::uint32_t rgb(const BgrxPicture& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = &p.pixels[(std::size_t{y} * p.width + x) * 4];
  return std::uint32_t{px[2]} << 16 | std::uint32_t{px[1]} << 8 | px[0];
}

::testing::AssertionResult close_to(std::uint32_t got, std::uint32_t want, int tolerance) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((got >> s) & 0xFF) - static_cast<int>((want >> s) & 0xFF)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  return ::testing::AssertionSuccess();
}

h264dec::Nv12Frame solid_frame(std::uint64_t w, std::uint64_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  h264dec::Nv12Frame f;
  f.width = w;
  f.height = h;
  f.luma.assign(w * h, y);
  f.chroma.resize(w * h / 2);
  for (std::size_t i = 0; i < f.chroma.size(); i += 2) {
    f.chroma[i] = u;
    f.chroma[i + 1] = v;
  }
  return f;
}

TEST_F(Pipeline, LimitedRangeNv12BecomesFullRangeRgb) {
  struct Case {
    std::uint8_t y, u, v;
    std::uint32_t rgb;
  } cases[] = {
      {126, 128, 128, 0x808080},  // mid-grey: (126 - 16) x 1.1644 = 128
      {16, 128, 128, 0x000000},   // video black
      {235, 128, 128, 0xFFFFFF},  // video white
      {250, 128, 128, 0xFFFFFF},  // above white is clipped
      {63, 102, 240, 0xFF0000},   // BT.709 red
      {173, 42, 26, 0x00FF00},    // BT.709 green
      {32, 240, 118, 0x0000FF},   // BT.709 blue
  };
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 64, 32));
  for (const Case& c : cases) {
    ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(64, 32, c.y, c.u, c.v)));
    const BgrxPicture p = picture();
    ASSERT_EQ(p.width, 64u);
    for (auto [x, y] : {std::pair{0u, 0u}, {63u, 31u}, {20u, 17u}})
      EXPECT_TRUE(close_to(rgb(p, x, y), c.rgb, c.y == 126 ? 1 : 3)) << int(c.y) << "," << int(c.u) << "," << int(c.v);
  }
}

// A 64 x 32 screen message and a decoded picture of it waiting in the slot.
Session session_with_red_picture() {
  Session s = new_session_state(OwnedHandle{}, false);
  std::lock_guard lock(s->picture_lock);
  s->picture.screen_width = 64;
  s->picture.screen_height = 32;
  s->picture.size_changed = 1;
  s->picture.frame = solid_frame(64, 32, 63, 102, 240);  // BT.709 red
  return s;
}

// The seam takes the graphics card away: Present reports the device removed,
// the renderer is made anew (on the processor, the card still "gone"), and the
// session's last picture follows it onto the new device.
TEST_F(Pipeline, TheLastPictureFollowsARendererMadeAnew) {
  ASSERT_FALSE(renderer.software) << "the graphics-card path made the first renderer";
  Session s = session_with_red_picture();
  apply_picture_changes(*s, pipeline, device(), context());
  EXPECT_TRUE(close_to(rgb(picture(), 10, 10), 0xFF0000, 3));
  ID3D11Texture2D* texture = pipeline.picture.Get();
  EXPECT_TRUE(follow_renderer(*s, pipeline, renderer));  // the same device: nothing made anew
  EXPECT_EQ(pipeline.picture.Get(), texture);

  struct SeamOn {
    SeamOn() { gfx::force_hardware_failure_for_tests(true); }
    ~SeamOn() { gfx::force_hardware_failure_for_tests(false); }
  } seam;
  clear_back_buffer(0);
  gfx::present(renderer);
  ASSERT_TRUE(renderer.lost);
  ASSERT_TRUE(gfx::recover(renderer));
  EXPECT_FALSE(renderer.lost);
  EXPECT_EQ(renderer.device_generation, 1u);

  ASSERT_TRUE(follow_renderer(*s, pipeline, renderer));
  EXPECT_EQ(pipeline.device_generation, 1u);
  EXPECT_FALSE(pipeline.picture);  // the old texture went with its device
  apply_picture_changes(*s, pipeline, device(), context());
  ASSERT_TRUE(pipeline.picture);
  EXPECT_EQ(pipeline.picture_width, 64u);
  EXPECT_TRUE(close_to(rgb(picture(), 10, 10), 0xFF0000, 3));
}

// The slot's news are moved out under the picture lock and uploaded with it
// free: the connection thread may take the lock (to store the next picture)
// all through the upload.
TEST_F(Pipeline, UploadingHoldsNoPictureLock) {
  Session s = session_with_red_picture();
  {
    std::lock_guard lock(s->picture_lock);
    s->picture.pending_tiles.push_back(session::DecodedTile{std::vector<std::uint8_t>(8 * 8 * 4, 0xFF), 0, 0, 8, 8});
  }
  PictureChanges changes = take_picture_changes(*s);
  ASSERT_TRUE(changes.any());
  {
    // Held by "the connection thread" for the whole upload: an upload that
    // wanted it would never finish.
    std::lock_guard busy(s->picture_lock);
    EXPECT_FALSE(s->picture.frame);
    EXPECT_TRUE(s->picture.pending_tiles.empty());
    EXPECT_EQ(s->picture.size_changed, 0u);
    upload_picture_changes(changes, pipeline, device(), context());
  }
  EXPECT_EQ(pipeline.picture_width, 64u);
  EXPECT_EQ(rgb(picture(), 2, 2), 0xFFFFFFu);            // the tile, over the picture
  EXPECT_TRUE(close_to(rgb(picture(), 20, 20), 0xFF0000, 3));  // the picture
  give_back_frame(*s, std::move(changes.frame));
  std::lock_guard lock(s->picture_lock);
  ASSERT_TRUE(s->picture.spare);  // the decoder writes into these buffers next
  EXPECT_EQ(s->picture.spare->width, 64u);
}

// Only a picture or tiles count as shown (the presented count, the remote
// screenshot); the screen message's new size alone is not.
TEST_F(Pipeline, ANewSizeAloneShowsNoNewPicture) {
  Session s = new_session_state(OwnedHandle{}, false);
  const auto set = [&](bool size, bool frame, bool tile) {
    std::lock_guard lock(s->picture_lock);
    s->picture.screen_width = 64;
    s->picture.screen_height = 32;
    s->picture.size_changed = size ? 1 : 0;
    if (frame) s->picture.frame = solid_frame(64, 32, 63, 102, 240);
    if (tile) s->picture.pending_tiles.push_back(session::DecodedTile{std::vector<std::uint8_t>(8 * 8 * 4, 0xFF), 0, 0, 8, 8});
  };
  set(true, false, false);
  EXPECT_FALSE(apply_picture_changes(*s, pipeline, device(), context()));
  EXPECT_EQ(pipeline.picture_width, 64u);  // the texture follows the size all the same
  set(false, false, false);
  EXPECT_FALSE(apply_picture_changes(*s, pipeline, device(), context()));
  set(false, true, false);
  EXPECT_TRUE(apply_picture_changes(*s, pipeline, device(), context()));
  set(false, false, true);
  EXPECT_TRUE(apply_picture_changes(*s, pipeline, device(), context()));
  set(true, true, false);
  EXPECT_TRUE(apply_picture_changes(*s, pipeline, device(), context()));
}

TEST_F(Pipeline, TextureSizeChangesOnlyForARealNewSize) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 1920, 0));
  EXPECT_FALSE(pipeline.picture);
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 1280, 720));
  ID3D11Texture2D* first = pipeline.picture.Get();
  ASSERT_TRUE(first);
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 1280, 720));
  EXPECT_EQ(pipeline.picture.Get(), first);
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 0, 720));
  EXPECT_EQ(pipeline.picture_width, 1280u);
  // Before any picture the texture is opaque black.
  const BgrxPicture p = picture();
  EXPECT_EQ(rgb(p, 0, 0), 0u);
  EXPECT_EQ(rgb(p, 1279, 719), 0u);
}

TEST_F(Pipeline, LargerFrameShowsOnlyItsTopLeftPart) {
  // 1920 x 1080 whose top-left 1280 x 720 is light grey with a dark 16 x 16
  // corner mark, the rest black.
  h264dec::Nv12Frame f = solid_frame(1920, 1080, 16, 128, 128);
  for (std::uint64_t y = 0; y < 720; ++y)
    for (std::uint64_t x = 0; x < 1280; ++x) f.luma[y * 1920 + x] = (x < 16 && y < 16) ? 81 : 200;
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 1280, 720));
  ASSERT_TRUE(upload_frame(pipeline, device(), context(), f));
  const BgrxPicture p = picture();
  const std::uint32_t light = 0xD7D7D7;  // (200 - 16) x 1.1644 = 214
  const std::uint32_t mark = 0x4C4C4C;   // (81 - 16) x 1.1644 = 76
  EXPECT_TRUE(close_to(rgb(p, 0, 0), mark, 2));
  EXPECT_TRUE(close_to(rgb(p, 15, 15), mark, 2));
  EXPECT_TRUE(close_to(rgb(p, 17, 17), light, 2));
  EXPECT_TRUE(close_to(rgb(p, 1279, 0), light, 2));
  EXPECT_TRUE(close_to(rgb(p, 0, 719), light, 2));
  EXPECT_TRUE(close_to(rgb(p, 1279, 719), light, 2));
}

TEST_F(Pipeline, FullHdPictureDrawnScaledKeepsItsTopLeftCorner) {
  // A 1920 x 1080 picture with a 30 x 30 mark in its top-left corner drawn
  // into the 1280 x 720 back buffer: the mark becomes 20 x 20.
  h264dec::Nv12Frame f = solid_frame(1920, 1080, 200, 128, 128);
  for (std::uint64_t y = 0; y < 30; ++y)
    for (std::uint64_t x = 0; x < 30; ++x) f.luma[y * 1920 + x] = 16;
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 1920, 1080));
  ASSERT_TRUE(upload_frame(pipeline, device(), context(), f));
  clear_back_buffer(0xFF0000);
  ASSERT_TRUE(draw_picture(pipeline, renderer, {0, 0, 1280, 720}, Sampler::Linear));
  const BgrxPicture p = back_buffer();
  ASSERT_EQ(p.width, 1280u);
  EXPECT_TRUE(close_to(rgb(p, 0, 0), 0x000000, 2));
  EXPECT_TRUE(close_to(rgb(p, 18, 18), 0x000000, 2));
  EXPECT_TRUE(close_to(rgb(p, 22, 22), 0xD7D7D7, 2));
  EXPECT_TRUE(close_to(rgb(p, 1279, 719), 0xD7D7D7, 2));
  EXPECT_TRUE(close_to(rgb(p, 640, 0), 0xD7D7D7, 2));
}

TEST_F(Pipeline, EmptyPictureDrawsOpaqueBlackInsideTheRectangleOnly) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 1280, 720));
  clear_back_buffer(0xFF0000);
  ASSERT_TRUE(draw_picture(pipeline, renderer, {100, 50, 200, 100}, Sampler::Linear));
  const BgrxPicture p = back_buffer();
  EXPECT_EQ(rgb(p, 100, 50), 0u);
  EXPECT_EQ(rgb(p, 299, 149), 0u);
  EXPECT_EQ(rgb(p, 99, 50), 0xFF0000u);
  EXPECT_EQ(rgb(p, 300, 149), 0xFF0000u);
  EXPECT_EQ(rgb(p, 100, 150), 0xFF0000u);
}

TEST_F(Pipeline, NoTextureDrawsNothing) {
  clear_back_buffer(0x00FF00);
  ASSERT_TRUE(draw_picture(pipeline, renderer, {0, 0, 1280, 720}, Sampler::Point));
  EXPECT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(64, 32, 126, 128, 128)));
  EXPECT_EQ(rgb(back_buffer(), 5, 5), 0x00FF00u);
}

TEST_F(Pipeline, TilesLandInPlaceAndPointSamplingKeepsThemExact) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 64, 48));
  // A 2 x 2 checker of four colours, BGRA.
  std::vector<std::uint8_t> tile(8 * 8 * 4);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint32_t c = ((x + y) & 1) ? 0x3366CC : 0xCC9933;
      std::uint8_t* px = &tile[(y * 8 + x) * 4];
      px[0] = c & 0xFF, px[1] = (c >> 8) & 0xFF, px[2] = (c >> 16) & 0xFF, px[3] = 0xFF;
    }
  EXPECT_TRUE(copy_tile(pipeline, context(), 56, 40, 8, 8, tile.data(), tile.size()));
  EXPECT_FALSE(copy_tile(pipeline, context(), 57, 40, 8, 8, tile.data(), tile.size()));  // one column outside
  EXPECT_FALSE(copy_tile(pipeline, context(), 0, 0, 8, 8, tile.data(), tile.size() - 1));
  EXPECT_FALSE(copy_tile(pipeline, context(), 0xFFFFFFF8u, 0, 8, 8, tile.data(), tile.size()));
  const BgrxPicture p = picture();
  EXPECT_EQ(rgb(p, 56, 40), 0xCC9933u);
  EXPECT_EQ(rgb(p, 57, 40), 0x3366CCu);
  EXPECT_EQ(rgb(p, 55, 40), 0u);

  clear_back_buffer(0xFFFFFF);
  ASSERT_TRUE(draw_picture(pipeline, renderer, {10, 20, 64, 48}, Sampler::Point));
  const BgrxPicture b = back_buffer();
  EXPECT_EQ(rgb(b, 10 + 56, 20 + 40), 0xCC9933u);
  EXPECT_EQ(rgb(b, 10 + 63, 20 + 47), 0xCC9933u);
  EXPECT_EQ(rgb(b, 10 + 62, 20 + 47), 0x3366CCu);
}

// A picture smaller than the screen (a frame still of the old size after the
// customer's screen grew) shows from the top-left corner with black beside
// it, both drawn and read back; nothing of an earlier, larger picture stays.
TEST_F(Pipeline, SmallerFrameLeavesTheRestBlack) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 64, 32));
  ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(64, 32, 235, 128, 128)));  // white
  (void)picture();  // read back once: the white picture is in the BGRA texture too
  ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(32, 16, 63, 102, 240)));  // red
  const BgrxPicture p = picture();
  EXPECT_TRUE(close_to(rgb(p, 5, 5), 0xFF0000, 3));
  EXPECT_TRUE(close_to(rgb(p, 30, 14), 0xFF0000, 3));
  EXPECT_EQ(rgb(p, 40, 5), 0u);
  EXPECT_EQ(rgb(p, 5, 20), 0u);
  EXPECT_EQ(rgb(p, 63, 31), 0u);

  ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(32, 16, 63, 102, 240)));
  clear_back_buffer(0x00FF00);
  ASSERT_TRUE(draw_picture(pipeline, renderer, {0, 0, 64, 32}, Sampler::Point));
  const BgrxPicture b = back_buffer();
  EXPECT_TRUE(close_to(rgb(b, 5, 5), 0xFF0000, 3));
  EXPECT_EQ(rgb(b, 40, 5), 0u);
  EXPECT_EQ(rgb(b, 5, 20), 0u);
  EXPECT_EQ(rgb(b, 64, 5), 0x00FF00u);  // outside the rectangle nothing is drawn
}

// A tile that comes after a decoded picture lands on that picture; the next
// decoded picture covers both.
TEST_F(Pipeline, TileLandsOnTheDecodedPictureShownNow) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 64, 32));
  ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(64, 32, 63, 102, 240)));  // red
  const std::vector<std::uint8_t> white(8 * 8 * 4, 0xFF);
  ASSERT_TRUE(copy_tile(pipeline, context(), 8, 8, 8, 8, white.data(), white.size()));
  clear_back_buffer(0x00FF00);
  ASSERT_TRUE(draw_picture(pipeline, renderer, {0, 0, 64, 32}, Sampler::Point));
  BgrxPicture b = back_buffer();
  EXPECT_EQ(rgb(b, 10, 10), 0xFFFFFFu);
  EXPECT_TRUE(close_to(rgb(b, 30, 20), 0xFF0000, 3));

  ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(64, 32, 126, 128, 128)));  // grey
  ASSERT_TRUE(draw_picture(pipeline, renderer, {0, 0, 64, 32}, Sampler::Point));
  b = back_buffer();
  EXPECT_TRUE(close_to(rgb(b, 10, 10), 0x808080, 1));
  EXPECT_TRUE(close_to(rgb(b, 30, 20), 0x808080, 1));
}

// The bars beside a letterboxed picture get the clear colour, the picture's
// own pixels only where the device clears rectangles, and with no picture the
// whole target is cleared.
TEST_F(Pipeline, OnlyTheBarsBesideThePictureAreCleared) {
  clear_back_buffer(0xFF0000);
  ASSERT_TRUE(clear_around(pipeline, renderer, {100.4f, 50, 200, 100}, 0x090F1C));
  BgrxPicture b = back_buffer();
  const std::uint32_t inside = pipeline.clear_rects ? 0xFF0000u : 0x090F1Cu;
  EXPECT_EQ(rgb(b, 0, 0), 0x090F1Cu);
  EXPECT_EQ(rgb(b, 1279, 719), 0x090F1Cu);
  EXPECT_EQ(rgb(b, 99, 100), 0x090F1Cu);
  EXPECT_EQ(rgb(b, 100, 100), inside);
  EXPECT_EQ(rgb(b, 299, 50), inside);
  EXPECT_EQ(rgb(b, 300, 100), 0x090F1Cu);
  EXPECT_EQ(rgb(b, 200, 49), 0x090F1Cu);
  EXPECT_EQ(rgb(b, 200, 149), inside);
  EXPECT_EQ(rgb(b, 200, 150), 0x090F1Cu);

  // Then the picture over it: the window shows bars and picture either way.
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 64, 32));
  ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(64, 32, 235, 128, 128)));
  ASSERT_TRUE(draw_picture(pipeline, renderer, {100.4f, 50, 200, 100}, Sampler::Linear));
  b = back_buffer();
  EXPECT_EQ(rgb(b, 99, 100), 0x090F1Cu);
  EXPECT_TRUE(close_to(rgb(b, 100, 100), 0xFFFFFF, 2));
  EXPECT_TRUE(close_to(rgb(b, 299, 149), 0xFFFFFF, 2));
  EXPECT_EQ(rgb(b, 300, 100), 0x090F1Cu);

  ASSERT_TRUE(clear_around(pipeline, renderer, {0, 0, 0, 0}, 0x123456));
  b = back_buffer();
  EXPECT_EQ(rgb(b, 200, 100), 0x123456u);
  EXPECT_EQ(rgb(b, 640, 360), 0x123456u);
}

// A picture that covers every pixel is drawn with no clear first, so each
// pixel, to the corners, must come from the newest picture and none from the
// frame before it or from the picture before.
TEST_F(Pipeline, PictureOverTheWholeWindowLeavesNothingOlder) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 64, 36));
  struct Case {
    DrawRect rect;
    Sampler sampler;
  } cases[] = {
      {{0, 0, 1280, 720}, Sampler::Linear},
      {{0, 0, 1280, 720}, Sampler::Point},
      {{-300, -200, 2000, 1200}, Sampler::Linear},  // larger than the window, panned
  };
  const struct {
    std::uint8_t y, u, v;
    std::uint32_t rgb;
  } pictures[] = {{63, 102, 240, 0xFF0000}, {126, 128, 128, 0x808080}};
  for (const Case& c : cases) {
    clear_back_buffer(0xFF00FF);
    for (const auto& pic : pictures) {
      ASSERT_TRUE(clear_around(pipeline, renderer, c.rect, 0x090F1C));
      ASSERT_TRUE(upload_frame(pipeline, device(), context(), solid_frame(64, 36, pic.y, pic.u, pic.v)));
      ASSERT_TRUE(draw_picture(pipeline, renderer, c.rect, c.sampler));
      const BgrxPicture b = back_buffer();
      for (auto [x, y] : {std::pair{0u, 0u}, {1279u, 0u}, {0u, 719u}, {1279u, 719u}, {640u, 360u}})
        EXPECT_TRUE(close_to(rgb(b, x, y), pic.rgb, 3)) << c.rect.left << " at " << x << "," << y;
    }
  }
}

// Shown one to one with point sampling, each pixel takes its own luma and its
// own 2 x 2 block's chroma: a colour edge stays sharp, none of the next block
// bleeds in.
TEST_F(Pipeline, OneToOneKeepsChromaBlocksApart) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 64, 32));
  h264dec::Nv12Frame f = solid_frame(64, 32, 63, 102, 240);  // red left of x = 32
  for (std::uint64_t y = 0; y < 32; ++y)
    for (std::uint64_t x = 32; x < 64; ++x) f.luma[y * 64 + x] = 126;
  for (std::uint64_t row = 0; row < 16; ++row)
    for (std::uint64_t x = 32; x < 64; ++x) f.chroma[row * 64 + x] = 128;  // grey right of it
  ASSERT_TRUE(upload_frame(pipeline, device(), context(), f));
  clear_back_buffer(0x00FF00);
  ASSERT_TRUE(draw_picture(pipeline, renderer, {0, 0, 64, 32}, Sampler::Point));
  const BgrxPicture b = back_buffer();
  EXPECT_TRUE(close_to(rgb(b, 31, 10), 0xFF0000, 3));
  EXPECT_TRUE(close_to(rgb(b, 32, 10), 0x808080, 1));
  EXPECT_TRUE(close_to(rgb(b, 30, 11), 0xFF0000, 3));
  EXPECT_TRUE(close_to(rgb(b, 33, 11), 0x808080, 1));
}

TEST(PictureBars, BarsAroundTheRectangle) {
  const auto area = [](const std::vector<D3D11_RECT>& rects) {
    long sum = 0;
    for (const D3D11_RECT& r : rects) sum += (r.right - r.left) * (r.bottom - r.top);
    return sum;
  };
  struct Case {
    DrawRect rect;
    std::size_t count;
    long cleared;
    std::uint32_t covered_top = 0;
  } cases[] = {
      {{0, 0, 1280, 720}, 0, 0},                 // the picture covers everything
      {{160, 0, 960, 720}, 2, 320 * 720},        // pillar box
      {{0, 60, 1280, 600}, 2, 120 * 1280},       // letter box
      {{100, 50, 200, 100}, 4, 1280 * 720 - 200 * 100},
      {{-300, -200, 2000, 1200}, 0, 0},          // larger than the window, panned
      {{-300, 0, 800, 720}, 1, 780 * 720},       // cut on the left
      {{1300, 0, 100, 100}, 1, 1280 * 720},      // wholly outside: everything
      {{10.6f, 0, 0.3f, 720}, 1, 1280 * 720},    // covers no pixel centre
      {{0.5f, 0, 1279.5f, 720}, 0, 0},           // the first column's centre is inside
      // The top rows painted over by the frame are left out.
      {{0, 84, 1280, 636}, 0, 0, 84},            // below the caption and band
      {{0, 84, 1280, 636}, 1, 1280 * 44, 40},    // folded band: the caption only
      {{75, 84, 1130, 636}, 2, 150 * 636, 84},   // pillar box below the band
      {{0, 0, 0, 0}, 1, 1280 * 636, 84},         // no picture: everything below the band
      {{0, 84, 1280, 636}, 0, 0, 5000},          // more rows than the target's
  };
  for (const Case& c : cases) {
    const auto bars = bars_around(c.rect, 1280, 720, c.covered_top);
    EXPECT_EQ(bars.size(), c.count) << c.rect.left << "," << c.rect.top << " " << c.covered_top;
    EXPECT_EQ(area(bars), c.cleared) << c.rect.left << "," << c.rect.top << " " << c.covered_top;
    for (const D3D11_RECT& bar : bars) EXPECT_GE(bar.top, static_cast<LONG>(c.covered_top));
  }
  EXPECT_TRUE(bars_around({0, 0, 10, 10}, 0, 720).empty());
}

TEST_F(Pipeline, ReadBackZeroesTheFourthByte) {
  ASSERT_TRUE(resize_textures(pipeline, device(), context(), 2, 1));
  const BgrxPicture p = picture();
  ASSERT_EQ(p.pixels.size(), 8u);
  EXPECT_EQ(p.pixels[3], 0);
  EXPECT_EQ(p.pixels[7], 0);
  EXPECT_FALSE(read_back_picture(nullptr, device(), context()));
}

TEST_F(Pipeline, BadShaderSourceIsAnError) {
  auto code = gfx::compile_shader("float4 main( : SV_Target {", "ps_4_0");
  ASSERT_FALSE(code);
  EXPECT_NE(code.error().sys_code, 0u);
}

}  // namespace
}  // namespace vv::remote
