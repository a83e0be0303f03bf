// The renderer on real hidden windows under the system's Direct3D, Direct2D
// and DirectWrite: sizes, the WARP fall-back, text recording and caches, and
// pixels of what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/files.h"
#include "gfx/image.h"
#include "gfx/logo.h"
#include "gfx/renderer.h"
#include "gfx/row_cache.h"
#include "gfx/test_helpers.h"
#include "gfx/text.h"
#include "gfx/texture_read.h"
#include "support/checked.h"

namespace vv::gfx {
namespace {

using Microsoft::WRL::ComPtr;

struct TestWindow {
  HWND hwnd = nullptr;
  TestWindow(int w, int h) {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VvGfxTest";
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, L"VvGfxTest", L"gfx", WS_POPUP, 0, 0, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TestWindow() { DestroyWindow(hwnd); }
};

Renderer make(const TestWindow& w, std::uint32_t width, std::uint32_t height, float dpi = 96) {
  test::init_com();
  return testing_support::checked(create_renderer(w.hwnd, width, height, dpi, false), "renderer");
}

// The back buffer as decoded pixels.
Image shot(Renderer& r) {
  const std::wstring path = files::join(test::scratch_dir(L"shots"), L"shot.png");
  const Status saved = save_png(r, path);
  EXPECT_TRUE(saved) << (saved ? "" : saved.error().message);
  const auto bytes = files::read_all(path);
  EXPECT_TRUE(bytes);
  auto image = decode_image(bytes ? bytes.value() : std::string(), 0xFFFFFFFF);
  EXPECT_TRUE(image);
  return image ? std::move(image).value() : Image{};
}

std::uint32_t pixel(const Image& im, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &im.pixels[(std::size_t{y} * im.width + x) * 4];
  return 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

bool close_to(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace

TEST(Renderer, ZeroSizedWindowGetsOnePixelSwapChain) {
  TestWindow w(10, 10);
  Renderer r = make(w, 0, 0);
  EXPECT_EQ(r.width, 1u);
  EXPECT_EQ(r.height, 1u);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  r.swap_chain->GetDesc1(&desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(desc.BufferCount, 2u);
  EXPECT_EQ(desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
}

// A swap chain that allows tearing takes the present that does not wait for
// the refresh, also after its buffers were resized; each present counts.
TEST(Renderer, PresentAtOnceIsTakenBeforeAndAfterAResize) {
  TestWindow w(64, 48);
  ShowWindow(w.hwnd, SW_SHOWNOACTIVATE);
  Renderer r = make(w, 64, 48);
  const auto presents = [&] {
    UINT n = 0;
    EXPECT_HRESULT_SUCCEEDED(r.swap_chain->GetLastPresentCount(&n));
    return n;
  };
  const auto frame = [&](std::uint32_t width, std::uint32_t height) {
    resize(r, width, height, 96);
    begin_draw(r);
    r.context->Clear(D2D1::ColorF(0.2f, 0.4f, 0.6f));
    EXPECT_HRESULT_SUCCEEDED(end_draw(r));
    const UINT before = presents();
    present_at_once(r);
    EXPECT_EQ(presents(), before + 1) << width << " x " << height << ", tearing " << r.tearing;
  };
  frame(64, 48);
  frame(80, 60);
  present(r);
  EXPECT_FALSE(r.lost);
}

TEST(Renderer, ResizeTouchesTheSwapChainOnlyOnChange) {
  TestWindow w(200, 100);
  Renderer r = make(w, 200, 100);
  ComPtr<ID2D1Bitmap1> held = r.target;  // holding it keeps its address unique
  ASSERT_TRUE(held);
  resize(r, 200, 100, 96);
  EXPECT_EQ(r.target.Get(), held.Get()) << "same size and DPI keep the target";
  held.Reset();
  resize(r, 200, 100, 144);
  ASSERT_TRUE(r.target);
  float tx = 0, ty = 0;
  r.target->GetDpi(&tx, &ty);
  EXPECT_FLOAT_EQ(tx, 144) << "a new DPI makes a new target";
  EXPECT_FLOAT_EQ(r.dpi, 144);
  float dx = 0, dy = 0;
  r.context->GetDpi(&dx, &dy);
  EXPECT_FLOAT_EQ(dx, 144);
  resize(r, 0, 0, 144);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  r.swap_chain->GetDesc1(&desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(r.width, 1u);
}

TEST(Renderer, FailingGraphicsCardFallsBackToWarpWithWarning) {
  test::open_test_log();
  TestWindow w(64, 64);
  force_hardware_failure_for_tests(true);
  test::init_com();
  auto made = create_renderer(w.hwnd, 64, 64, 96, false);
  force_hardware_failure_for_tests(false);
  ASSERT_TRUE(made);
  Renderer r = std::move(made).value();
  EXPECT_TRUE(r.software);
  const std::string log = test::read_log();
  const auto at = log.find("grafična kartica ni uspela (0x887a0004 ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at) - 1);
  EXPECT_NE(line.find("| WARN  | grafika "), std::string::npos) << line;
  EXPECT_NE(line.find("), rišem s procesorjem"), std::string::npos) << line;

  begin_draw(r);
  r.context->Clear(D2D1::ColorF(1, 0, 0, 1));
  fill_rect(r, Rect{0, 0, 32, 64}, 0xFF0000FF);
  EXPECT_TRUE(SUCCEEDED(end_draw(r)));
  const Image im = shot(r);
  ASSERT_EQ(im.width, 64u);
  EXPECT_EQ(pixel(im, 10, 10), 0xFF0000FFu);
  EXPECT_EQ(pixel(im, 50, 10), 0xFFFF0000u);
}

TEST(Renderer, CompositionWindowStillDraws) {
  test::open_test_log();
  TestWindow w(40, 40);
  test::init_com();
  auto made = create_renderer(w.hwnd, 40, 40, 96, true);
  ASSERT_TRUE(made) << made.error().message;
  Renderer r = std::move(made).value();
  EXPECT_TRUE(r.composition_window);
  if (r.windowed) {
    EXPECT_NE(test::read_log().find("kompozicija ni na voljo"), std::string::npos);
  }
  begin_draw(r);
  fill_rect(r, Rect{0, 0, 40, 40}, 0xFF20C040);
  end_draw(r);
  EXPECT_EQ(pixel(shot(r), 20, 20), 0xFF20C040u);
}

TEST(Renderer, DipsFollowTheDpi) {
  TestWindow w(300, 300);
  Renderer r = make(w, 300, 300, 192);
  begin_draw(r);
  r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
  fill_rect(r, Rect{10, 10, 20, 20}, 0xFFFFFFFF);  // pixels 20..60 at 192 DPI
  end_draw(r);
  const Image im = shot(r);
  EXPECT_EQ(pixel(im, 25, 25), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(im, 58, 58), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(im, 62, 62), 0xFF000000u);
  EXPECT_EQ(pixel(im, 15, 15), 0xFF000000u);
}

TEST(Renderer, GradientUsesAllThreeStops) {
  TestWindow w(300, 20);
  Renderer r = make(w, 300, 20);
  const GradientStop stops[] = {{0.0f, 0xFFFF0000}, {0.5f, 0xFF00FF00}, {1.0f, 0xFF0000FF}};
  begin_draw(r);
  fill_linear_gradient(r, Rect{0, 0, 300, 20}, 0, 1, 0, stops, 3);
  end_draw(r);
  const Image im = shot(r);
  EXPECT_TRUE(close_to(pixel(im, 1, 10), 0xFFFF0000, 12)) << std::hex << pixel(im, 1, 10);
  EXPECT_TRUE(close_to(pixel(im, 150, 10), 0xFF00FF00, 12)) << std::hex << pixel(im, 150, 10);
  EXPECT_TRUE(close_to(pixel(im, 298, 10), 0xFF0000FF, 12)) << std::hex << pixel(im, 298, 10);
}

TEST(Renderer, BitmapFromBgrxChecksTheBuffer) {
  TestWindow w(16, 16);
  Renderer r = make(w, 16, 16);
  std::vector<std::uint8_t> px(4 * 4 * 4, 0x40);
  EXPECT_TRUE(bitmap_from_bgrx(r, 4, 4, px.data(), px.size()));
  EXPECT_FALSE(bitmap_from_bgrx(r, 4, 4, px.data(), px.size() - 1));
  EXPECT_FALSE(bitmap_from_bgrx(r, 0, 4, px.data(), px.size()));
  // Alpha is forced opaque: the bitmap draws as the grey it holds.
  begin_draw(r);
  r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
  const auto bitmap = bitmap_from_bgrx(r, 4, 4, px.data(), px.size());
  r.context->DrawBitmap(bitmap.Get(), D2D1::RectF(0, 0, 16, 16));
  end_draw(r);
  EXPECT_EQ(pixel(shot(r), 8, 8), 0xFF404040u);
}

TEST(Renderer, ProductMark) {
  TestWindow w(128, 128);
  Renderer r = make(w, 128, 128);
  begin_draw(r);
  r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
  draw_logo(r.context.Get(), r.brush.Get(), 0, 0, 128);
  end_draw(r);
  const Image im = shot(r);
  // The status dot's centre (43, 45.4) at 2 pixels a unit is the green disc.
  EXPECT_TRUE(close_to(pixel(im, 86, 91), 0xFF34D399, 10)) << std::hex << pixel(im, 86, 91);
  // Its ring, 5.8 units out, is the dark blue outer disc.
  EXPECT_TRUE(close_to(pixel(im, 86 + 12, 91), 0xFF2F49C8, 24)) << std::hex << pixel(im, 98, 91);
  // The corner outside the rounded tile stays black; inside, the tile is blue.
  EXPECT_EQ(pixel(im, 1, 1), 0xFF000000u);
  // Inside, the tile is drawn (its exact colour depends on gradient alpha,
  // which Wine ignores), and the white stem of the letter runs at (21, 40).
  EXPECT_NE(pixel(im, 12, 100), 0xFF000000u);
  EXPECT_TRUE(close_to(pixel(im, 42, 80), 0xFFFFFFFF, 40)) << std::hex << pixel(im, 42, 80);
  // The arms meet the stem: no tile shows between them at the junction (24.5, 32).
  EXPECT_TRUE(close_to(pixel(im, 49, 64), 0xFFFFFFFF, 40)) << std::hex << pixel(im, 49, 64);
  // Both arms reach their tips near the box's right edge.
  EXPECT_TRUE(close_to(pixel(im, 86, 36), 0xFFFFFFFF, 40)) << std::hex << pixel(im, 86, 36);
}

// A dry frame folds what each operation shows and draws none of it: it runs on
// the window's own target, so an operation that drew would change the back
// buffer. (Under Wine any such call also wakes Direct3D's command thread.)
TEST(Renderer, DryFrameFoldsEveryOperationAndDrawsNone) {
  TestWindow w(240, 160);
  Renderer r = make(w, 240, 160);
  const GradientStop stops[] = {{0.0f, 0xFFFF0000}, {1.0f, 0xFF0000FF}};
  const auto operations = [&](std::uint32_t ink) {
    fill_rect(r, Rect{10, 10, 40, 20}, ink);
    fill_rounded_rect(r, Rect{60, 10, 40, 20}, 6, ink);
    stroke_rounded_rect(r, Rect{110, 10, 40, 20}, 6, ink);
    fill_dot(r, 170, 20, ink);
    stroke_rounded_rect_width(r, Rect{190, 10, 40, 20}, 6, 3, ink);
    fill_ellipse(r, 30, 50, 12, 8, ink);
    push_clip(r, Rect{50, 40, 60, 30});
    fill_rect(r, Rect{40, 40, 80, 40}, ink);
    pop_clip(r);
    push_rounded_clip(r, Rect{120, 40, 50, 30}, 10);
    fill_rect(r, Rect{120, 40, 50, 30}, ink);
    pop_rounded_clip(r);
    fill_linear_gradient(r, Rect{180, 40, 50, 30}, 4, 1, 0, stops, 2);
    draw_shadow(r, Rect{20, 90, 40, 20}, 6, 8, 3, 0.8f);
    draw_text(r, "Besedilo", Rect{70, 85, 80, 20}, TextStyle{}, ink, align_left);
    draw_paragraph(r, "Odstavek v dveh vrsticah", 160, 85, 70, TextStyle{}, ink, 0);
    begin_block(r, Rect{0, 0, 240, 160});
    fill_rounded_rect(r, Rect{10, 125, 60, 25}, 5, ink);
    draw_text(r, "Blok", Rect{15, 127, 50, 20}, TextStyle{}, ink, align_left);
    end_row(r);
  };
  const auto drawn_frame = [&](std::uint32_t ink) {
    begin_draw(r);
    r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
    operations(ink);
    end_draw(r);
  };
  const auto dry_frame = [&](std::uint32_t ink) {
    EXPECT_TRUE(begin_dry_frame(r));
    const std::uint32_t calls = r.draw_calls;
    operations(ink);
    EXPECT_EQ(r.draw_calls, calls);
    EXPECT_FALSE(r.row.on);
    return end_dry_frame(r);
  };

  begin_draw(r);
  r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
  end_draw(r);
  EXPECT_TRUE(dry_frame(0xFFFFFFFF)) << "everything drawn is new";
  const Image empty = shot(r);
  for (std::uint32_t y = 0; y < empty.height; y += 3)
    for (std::uint32_t x = 0; x < empty.width; x += 3) ASSERT_EQ(pixel(empty, x, y), 0xFF000000u) << x << "," << y;

  drawn_frame(0xFFFFFFFF);
  const Image before = shot(r);
  EXPECT_EQ(pixel(before, 20, 20), 0xFFFFFFFFu);
  EXPECT_FALSE(dry_frame(0xFFFFFFFF)) << "the same operations show the same";
  EXPECT_TRUE(dry_frame(0xFFFF0000)) << "another colour is another look";
  EXPECT_FALSE(r.dry);
  const Image after = shot(r);
  ASSERT_EQ(after.pixels.size(), before.pixels.size());
  EXPECT_TRUE(after.pixels == before.pixels) << "a dry frame changed the back buffer";
}

TEST(Text, FamiliesTakeTheFirstInstalledCandidateElseTheLast) {
  TestWindow w(16, 16);
  Renderer r = make(w, 16, 16);
  ComPtr<IDWriteFontCollection> fonts;
  ASSERT_TRUE(SUCCEEDED(r.dwrite->GetSystemFontCollection(&fonts, FALSE)));
  const auto installed = [&](const wchar_t* name) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(fonts->FindFamilyName(name, &index, &exists)) && exists;
  };
  EXPECT_EQ(family_name(r, 0), installed(L"Segoe UI Variable Text") ? L"Segoe UI Variable Text" : L"Segoe UI");
  EXPECT_EQ(family_name(r, 1), installed(L"Segoe UI Variable Display") ? L"Segoe UI Variable Display" : L"Segoe UI");
  // The test system has neither icon font: the last candidate stands.
  ASSERT_FALSE(installed(L"Segoe Fluent Icons"));
  EXPECT_EQ(family_name(r, 2), L"Segoe MDL2 Assets");
  EXPECT_EQ(family_name(r, 3), L"Consolas");
  EXPECT_EQ(r.families.size(), 4u);
}

TEST(Text, FormatCacheOneFormatPerStyle) {
  TestWindow w(200, 50);
  Renderer r = make(w, 200, 50);
  begin_draw(r);
  draw_text(r, "a", Rect{0, 0, 100, 20}, TextStyle{13.0f, 400, 0}, 0xFFFFFFFF, align_left);
  draw_text(r, "b", Rect{0, 0, 100, 20}, TextStyle{13.05f, 400, 0}, 0xFFFFFFFF, align_left);
  EXPECT_EQ(r.text_formats.size(), 1u);
  draw_text(r, "c", Rect{0, 0, 100, 20}, TextStyle{13.0625f, 400, 0}, 0xFFFFFFFF, align_left);
  EXPECT_EQ(r.text_formats.size(), 2u);
  draw_text(r, "d", Rect{0, 0, 100, 20}, TextStyle{13.0f, 400, 0}, 0xFFFFFFFF, align_right);
  EXPECT_EQ(r.text_formats.size(), 3u);
  EXPECT_GT(measure_text_width(r, "abc", TextStyle{13.0f, 400, 0}), 0.0f);
  EXPECT_EQ(r.text_formats.size(), 3u) << "measuring reuses the left-aligned single-line format";
  end_draw(r);
}

// Widths are kept once measured: the key holds the whole style, so another
// size or weight is measured anew, and a renderer at another DPI gets the same
// width in DIPs.
TEST(Text, KeptWidthsFollowTheStyle) {
  TestWindow w(200, 50);
  Renderer r = make(w, 200, 50);
  const TextStyle body{13.0f, 400, 0}, bold{15.0f, 600, 0};
  const float first = measure_text_width(r, "Tehnični stolpci", body);
  const float larger = measure_text_width(r, "Tehnični stolpci", bold);
  EXPECT_GT(first, 0.0f);
  EXPECT_GT(larger, first);
  EXPECT_EQ(measure_text_width(r, "Tehnični stolpci", body), first);
  EXPECT_GT(measure_text_width(r, "Tehnični stolpci ", body), first) << "another text, measured anew";
  TestWindow w2(200, 50);
  Renderer high = make(w2, 300, 75, 144);
  EXPECT_NEAR(measure_text_width(high, "Tehnični stolpci", bold), larger, 0.01f);
}

TEST(Text, RecordingAndDump) {
  TestWindow w(300, 100);
  Renderer r = make(w, 300, 100);
  r.record_on = true;
  r.dump_on = true;
  begin_draw(r);
  draw_text(r, "Prijava", Rect{10.4f, 20.6f, 100, 24}, TextStyle{}, 0xFFFFFFFF, align_left);
  draw_text(r, "", Rect{1, 1, 10, 10}, TextStyle{}, 0xFFFFFFFF, align_left);
  const float h = draw_paragraph(r, "Dolgo besedilo čez več vrstic", 5, 50, 60, TextStyle{}, 0xFFFFFFFF, 20);
  end_draw(r);
  ASSERT_EQ(r.texts.size(), 1u) << "paragraphs and empty texts are not recorded for screen readers";
  EXPECT_EQ(r.texts[0].text, "Prijava");
  EXPECT_EQ(r.texts[0].rect, (Rect{10.4f, 20.6f, 100, 24}));
  const std::vector<std::string> dump{"10,21 Prijava", "5,50 Dolgo besedilo čez več vrstic"};
  EXPECT_EQ(r.dump, dump);
  EXPECT_GE(h, 40.0f) << "wrapped onto at least two uniform lines of 20";
  EXPECT_GT(measure_wrapped_height(r, std::string(200, 'x') + " " + std::string(200, 'y'), TextStyle{}),
            measure_wrapped_height(r, "x", TextStyle{}));
}

TEST(Text, LongTextStaysInsideItsRectangle) {
  TestWindow w(200, 40);
  Renderer r = make(w, 200, 40);
  begin_draw(r);
  r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
  draw_text(r, std::string(300, 'W'), Rect{0, 0, 100, 40}, TextStyle{20, 700, 0}, 0xFFFFFFFF, align_left);
  end_draw(r);
  const Image im = shot(r);
  bool inked_left = false;
  for (std::uint32_t x = 0; x < 100; ++x)
    for (std::uint32_t y = 0; y < 40; ++y) inked_left |= pixel(im, x, y) != 0xFF000000u;
  EXPECT_TRUE(inked_left);
  for (std::uint32_t x = 101; x < 200; ++x)
    for (std::uint32_t y = 0; y < 40; ++y) ASSERT_EQ(pixel(im, x, y), 0xFF000000u) << x << "," << y;
}

// A name, role or error text from the server may be any length: a one-line box
// shows its start with the ellipsis, a paragraph its first part, and the frame
// goes on.
TEST(Text, HugeTextIsDrawnAsItsStart) {
  TestWindow w(200, 80);
  Renderer r = make(w, 200, 80);
  for (const std::size_t words : {std::size_t{100}, std::size_t{15000}}) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) text += "beseda ";
    begin_draw(r);
    r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
    draw_text(r, text, Rect{0, 0, 100, 20}, TextStyle{13, 600, 0}, 0xFFFFFFFF, align_left);
    draw_paragraph(r, text, 0, 40, 100, TextStyle{11, 400, 0}, 0xFFFFFFFF, 0);
    ASSERT_TRUE(SUCCEEDED(end_draw(r))) << words;
    EXPECT_GT(paragraph_height(r, text, TextStyle{11, 400, 0}, 100, 0), 200.0f) << words;
    const Image im = shot(r);
    for (const std::uint32_t top : {0u, 40u}) {
      bool inked = false;
      for (std::uint32_t x = 0; x < 100; ++x)
        for (std::uint32_t y = top; y < top + 20; ++y) inked |= pixel(im, x, y) != 0xFF000000u;
      EXPECT_TRUE(inked) << words << " at " << top;
    }
  }
}

// A line of text drawn at a position between pixels is blitted from its bitmap
// at the nearest whole pixel: the same pixels as at that whole position, so it
// stays sharp, at 96 and at 144 DPI. The same text again is blitted from the
// cache; a DPI change lets the cache go.
TEST(Text, CachedLinesStayOnWholePixels) {
  for (const float dpi : {96.0f, 144.0f}) {
    TestWindow w(300, 120);
    Renderer r = make(w, 300, 120, dpi);
    const float scale = dpi / 96.0f;
    const TextStyle style{13, 400, 0};
    const auto frame = [&](float x, float y) {
      begin_draw(r);
      r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
      draw_text(r, "Računalnik pc-042", Rect{x, y, 150, 24}, style, 0xFFFFFFFF, align_left);
      end_draw(r);
      return shot(r);
    };
    const Image whole = frame(10, 10);
    EXPECT_EQ(r.text_bitmaps.index.size(), 1u);
    // 10.3 DIPs rounds to the same pixel as 10 at both DPIs (10.3 x 1.5 = 15.45 -> 15).
    const Image between = frame(10.3f, 10.2f);
    EXPECT_EQ(r.text_bitmaps.index.size(), 1u) << "the same text came from the cache";
    ASSERT_EQ(whole.pixels.size(), between.pixels.size());
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < whole.height; ++y)
      for (std::uint32_t x = 0; x < whole.width; ++x) {
        ASSERT_EQ(pixel(whole, x, y), pixel(between, x, y)) << dpi << ": " << x << "," << y;
        inked += pixel(whole, x, y) != 0xFF000000u;
      }
    EXPECT_GT(inked, 40u * scale) << "the text was drawn";
    // Inside the box only: nothing left of its first pixel column or above its row.
    const auto x0 = static_cast<std::uint32_t>(10 * scale), y0 = static_cast<std::uint32_t>(10 * scale);
    for (std::uint32_t y = 0; y < whole.height; ++y)
      for (std::uint32_t x = 0; x < whole.width; ++x)
        if (x < x0 || y < y0) {
          ASSERT_EQ(pixel(whole, x, y), 0xFF000000u) << dpi << ": " << x << "," << y;
        }
  }
  TestWindow w(300, 120);
  Renderer r = make(w, 300, 120, 96);
  begin_draw(r);
  draw_text(r, "Stranka", Rect{0, 0, 100, 20}, TextStyle{}, 0xFFFFFFFF, align_left);
  end_draw(r);
  EXPECT_EQ(r.text_bitmaps.index.size(), 1u);
  resize(r, 300, 120, 144);
  EXPECT_EQ(r.text_bitmaps.index.size(), 0u);
}

// A cached line or row is found by its whole text, however little of it the
// box shows: long texts (a pasted log edited key by key, a long server text in
// scrolled rows) count towards the caches' budgets, so the keys they hold stay
// within them.
TEST(Text, LongTextsInCachesCountTowardsTheirBudget) {
  TestWindow w(300, 120);
  Renderer r = make(w, 300, 120, 96);
  constexpr std::size_t budget = 100'000;
  r.text_bitmaps.max_cost = budget;
  r.row_bitmaps.max_cost = budget;
  for (int i = 0; i < 10; ++i) {
    const std::string text = std::to_string(i) + std::string(25'000, 'a');
    begin_draw(r);
    draw_text(r, text, Rect{0, 0, 20, 10}, TextStyle{}, 0xFFFFFFFF, align_left);
    begin_row(r, Rect{0, 40, 20, 10}, Rect{0, 0, 300, 120});
    draw_text(r, text, Rect{0, 40, 20, 10}, TextStyle{}, 0xFF80C0FF, align_left);
    end_row(r);
    end_draw(r);
  }
  EXPECT_GT(r.row.made, 0u) << "the rows went through the cache";
  std::size_t line_keys = 0, row_keys = 0;
  for (const auto& e : r.text_bitmaps.order) line_keys += e.key.text.size();
  for (const auto& e : r.row_bitmaps.order) row_keys += e.key.size();
  EXPECT_GT(line_keys, 0u);
  EXPECT_LE(line_keys, budget);
  EXPECT_LE(r.text_bitmaps.cost, budget);
  EXPECT_GT(row_keys, 0u);
  EXPECT_LE(row_keys, budget);
  EXPECT_LE(r.row_bitmaps.cost, budget);
}

}  // namespace vv::gfx

namespace vv::gfx {
namespace {

// One table-like row: hover background, a clipped cell with a dot and a text,
// an outline and the separator; `colour` is the text's.
void draw_sample_row(Renderer& r, float y, std::uint32_t colour) {
  fill_rounded_rect(r, Rect{10, y, 260, 35}, 8, 0xFF3A4050);
  push_clip(r, Rect{10, y, 180, 36});
  fill_dot(r, 26, y + 18, 0xFF40C060);
  draw_text(r, "Računalnik pc-042", Rect{36, y, 150, 35}, TextStyle{13, 600, 0}, colour, align_left);
  pop_clip(r);
  stroke_rounded_rect(r, Rect{200.5f, y + 8.5f, 52, 19}, 9.5f, 0xFFB0B8C8);
  fill_rect(r, Rect{10, y + 35, 260, 1}, 0xFF606878);
}

// One frame on a dark ground, drawn by `draw`, and its pixels.
template <class Draw>
Image dark_frame(Renderer& r, Draw draw) {
  begin_draw(r);
  r.context->Clear(D2D1::ColorF(0.1f, 0.12f, 0.15f, 1));
  draw();
  end_draw(r);
  return shot(r);
}

// Cached drawing blends into a see-through bitmap first, which rounds each
// channel once more: at most 2 apart, on under 2 % of the channels.
void expect_nearly_same(const Image& direct, const Image& cached, float dpi) {
  ASSERT_EQ(direct.pixels.size(), cached.pixels.size());
  int worst = 0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < direct.pixels.size(); ++i) {
    const int d = std::abs(int(direct.pixels[i]) - int(cached.pixels[i]));
    worst = std::max(worst, d);
    differing += d != 0;
  }
  EXPECT_LE(worst, 2) << dpi;
  EXPECT_LT(differing, direct.pixels.size() / 50) << dpi;
}

Image sample_frame(Renderer& r, float y, std::uint32_t colour, bool cached) {
  return dark_frame(r, [&] {
    push_clip(r, Rect{10, 0, 260, 120});
    if (cached) begin_row(r, Rect{10, y, 260, 36}, Rect{10, 0, 260, 120});
    draw_sample_row(r, y, colour);
    if (cached) end_row(r);
    pop_clip(r);
  });
}

}  // namespace

// A row drawn through the row cache has the pixels it has drawn directly (at a
// position between pixels, at 96 and 144 DPI); the same row again is one blit
// from the cache, a changed text colour is drawn anew, and the cache keeps to
// its bounds.
TEST(RowCache, CachedRowLooksAsDrawnDirectly) {
  for (const float dpi : {96.0f, 144.0f}) {
    TestWindow w(300, 120);
    Renderer r = make(w, 300, 120, dpi);
    const Image direct = sample_frame(r, 20.3f, 0xFFFFFFFF, false);
    const Image cached = sample_frame(r, 20.3f, 0xFFFFFFFF, true);
    EXPECT_EQ(r.row.made, 1u);
    EXPECT_EQ(r.row.played, 0u);
    ASSERT_EQ(direct.pixels.size(), cached.pixels.size());
    // Blending into the transparent row bitmap first rounds each channel once more.
    std::size_t bright = 0;
    for (std::size_t i = 0; i + 3 < cached.pixels.size(); i += 4)
      bright += cached.pixels[i] > 230 && cached.pixels[i + 1] > 230 && cached.pixels[i + 2] > 230;
    EXPECT_GT(bright, 30u) << dpi << ": the text is there";
    expect_nearly_same(direct, cached, dpi);

    const std::uint32_t calls = r.draw_calls;
    const Image again = sample_frame(r, 20.3f, 0xFFFFFFFF, true);
    EXPECT_EQ(r.draw_calls - calls, 3u) << "the frame's clip, one blit for the row, the clip's pop";
    EXPECT_EQ(r.row.blits, 1u);
    EXPECT_EQ(r.row.made, 1u);
    EXPECT_EQ(again.pixels, cached.pixels);

    sample_frame(r, 20.3f, 0xFFFF8000, true);
    EXPECT_EQ(r.row.made, 2u) << "a changed colour is drawn anew";
    sample_frame(r, 21.0f, 0xFFFF8000, true);
    EXPECT_EQ(r.row.made, 3u) << "so is a row moved by a fraction of a pixel";

    r.row_bitmaps.max_entries = 2;
    sample_frame(r, 22.0f, 0xFFFF8000, true);
    EXPECT_EQ(r.row_bitmaps.index.size(), 2u);
    EXPECT_LE(r.row_bitmaps.cost, r.row_bitmaps.max_cost);
    resize(r, 300, 120, dpi == 96.0f ? 144.0f : 96.0f);
    EXPECT_EQ(r.row_bitmaps.index.size(), 0u) << "a DPI change lets the rows go";
  }
}

// A row that draws past its area is played on the frame in its order: the
// same pixels as drawn directly, nothing cached.
TEST(RowCache, RowPastItsAreaIsDrawnDirectly) {
  TestWindow w(300, 120);
  Renderer r = make(w, 300, 120, 96);
  const auto frame = [&](bool cached) {
    begin_draw(r);
    r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
    if (cached) begin_row(r, Rect{10, 20, 260, 20}, Rect{0, 0, 300, 120});
    fill_rect(r, Rect{10, 20, 260, 20}, 0xFF204060);
    fill_rounded_rect(r, Rect{30, 30, 60, 40}, 6, 0xFFC0C0C0);  // reaches below the row
    fill_rect(r, Rect{40, 25, 10, 10}, 0xFFFF0000);
    if (cached) end_row(r);
    end_draw(r);
    return shot(r);
  };
  const Image direct = frame(false);
  const Image played = frame(true);
  EXPECT_EQ(r.row.played, 1u);
  EXPECT_EQ(r.row_bitmaps.index.size(), 0u);
  EXPECT_EQ(direct.pixels, played.pixels);
}

}  // namespace vv::gfx

namespace vv::gfx {
namespace {

// A card: panel, outline, a wrapped paragraph, a one-line text and a table
// row begun inside it.
void draw_sample_card(Renderer& r, float y) {
  fill_rounded_rect(r, Rect{10, y, 260, 90}, 14, 0xFF2A3040);
  stroke_rounded_rect(r, Rect{10.5f, y + 0.5f, 259, 89}, 13.5f, 0xFF606878);
  draw_text(r, "Stanje", Rect{28, y + 6, 200, 20}, TextStyle{15, 600, 0}, 0xFFFFFFFF, align_left);
  draw_paragraph(r, "Naprava je bila nazadnje vidna pred tremi dnevi, agent ne odgovarja.", 28, y + 28, 220,
                 TextStyle{13, 400, 0}, 0xFFE0E0E0, 0);
  begin_row(r, Rect{20, y + 66, 240, 20}, Rect{0, 0, 300, 160});
  fill_rect(r, Rect{20, y + 84, 240, 1}, 0xFF808080);
  end_row(r);
}

Image card_frame(Renderer& r, float y, bool block) {
  return dark_frame(r, [&] {
    if (block) begin_block(r, Rect{0, 0, 300, 160});
    draw_sample_card(r, y);
    if (block) end_row(r);
  });
}

}  // namespace

// A block (a card with a paragraph and a row of its own) drawn through the row
// cache has the pixels it has drawn directly, and the same card again is one
// blit; a block whose operations all lie outside its clip draws nothing.
TEST(RowCache, BlockLooksAsDrawnDirectly) {
  for (const float dpi : {96.0f, 144.0f}) {
    TestWindow w(300, 160);
    Renderer r = make(w, 300, 160, dpi);
    const Image direct = card_frame(r, 30.4f, false);
    const std::uint32_t rows = r.row.made;  // the inner row, cached on its own
    const Image cached = card_frame(r, 30.4f, true);
    EXPECT_EQ(r.row.made, rows + 1) << dpi;
    EXPECT_EQ(r.row.played, 0u) << dpi;
    ASSERT_EQ(direct.pixels.size(), cached.pixels.size());
    expect_nearly_same(direct, cached, dpi);

    const std::uint32_t calls = r.draw_calls, passes = r.row.passes;
    const Image again = card_frame(r, 30.4f, true);
    EXPECT_EQ(r.draw_calls - calls + r.row.passes - passes, 1u) << "one blit for the card";
    EXPECT_EQ(again.pixels, cached.pixels);

    const std::uint32_t made = r.row.made, calls_before = r.draw_calls;
    card_frame(r, 200, true);  // below the block's clip
    EXPECT_EQ(r.row.made, made);
    EXPECT_EQ(r.draw_calls, calls_before);
    EXPECT_EQ(r.row.depth, 0);
  }
}

// An operation wholly outside the frame's clip is not sent to Direct2D, yet it
// is dumped, recorded and folded into what the frame shows as always; one that
// touches the clip is drawn.
TEST(RowCache, OperationsOutsideTheClipAreLeftOut) {
  TestWindow w(300, 120);
  Renderer r = make(w, 300, 120, 96);
  const auto frame = [&](float text_y) {
    r.dump.clear();
    r.texts.clear();
    begin_draw(r);
    r.context->Clear(D2D1::ColorF(0, 0, 0, 1));
    push_clip(r, Rect{0, 0, 300, 60});
    fill_rect(r, Rect{10, 70, 100, 20}, 0xFFFF0000);
    draw_text(r, "Spodaj", Rect{10, text_y, 100, 20}, TextStyle{}, 0xFFFFFFFF, align_left);
    fill_rect(r, Rect{10, 50, 100, 20}, 0xFF00FF00);  // half inside
    pop_clip(r);
    fill_rect(r, Rect{-50, 10, 20, 20}, 0xFF0000FF);  // left of the window
    end_draw(r);
  };
  r.dump_on = true;
  r.record_on = true;
  frame(90);
  EXPECT_EQ(r.culled, 3u);
  EXPECT_EQ(r.draw_calls, 3u) << "the clip, the half-visible fill, the clip's pop";
  ASSERT_EQ(r.dump.size(), 1u);
  EXPECT_EQ(r.dump[0], "10,90 Spodaj");
  EXPECT_EQ(r.texts.size(), 1u);
  const Image img = shot(r);
  EXPECT_EQ(pixel(img, 20, 55), 0xFF00FF00u);
  EXPECT_EQ(pixel(img, 20, 65), 0xFF000000u);
  const std::uint64_t shown = r.drawn;
  frame(95);
  EXPECT_NE(r.drawn, shown) << "a moved text changes what the frame shows, drawn or not";
}

}  // namespace vv::gfx

namespace vv::gfx {
namespace {

// A table row whose cell clips its text, low in the window, so that the row
// bitmap's context is moved far.
Image clipped_cell_frame(Renderer& r, bool cached) {
  return dark_frame(r, [&] {
    if (cached) begin_row(r, Rect{10, 100.4f, 260, 36}, Rect{0, 0, 300, 240});
    fill_rect(r, Rect{10, 100.4f, 260, 36}, 0xFF2A3040);
    push_clip(r, Rect{40, 100.4f, 120, 36});
    draw_text(r, "datoteka-1.txt", Rect{44, 100.4f, 200, 36}, TextStyle{15, 600, 0}, 0xFFFFFFFF, align_left);
    pop_clip(r);
    if (cached) end_row(r);
  });
}

}  // namespace

// A clip inside a cached row holds where it does on the frame at 96 and 144 DPI
// (Wine places a clip under a moved context as if the move were unscaled).
TEST(RowCache, ClipInsideARowLooksAsDrawnDirectly) {
  for (const float dpi : {96.0f, 144.0f}) {
    TestWindow w(450, 240);  // 144 DPI: 300 x 160 DIPs
    Renderer r = make(w, 450, 240, dpi);
    const Image direct = clipped_cell_frame(r, false);
    const Image cached = clipped_cell_frame(r, true);
    EXPECT_EQ(r.row.made, 1u) << dpi;
    std::size_t bright = 0;
    for (std::size_t i = 0; i + 3 < cached.pixels.size(); i += 4)
      bright += cached.pixels[i] > 230 && cached.pixels[i + 1] > 230 && cached.pixels[i + 2] > 230;
    EXPECT_GT(bright, 30u) << dpi << ": the text is there";
    expect_nearly_same(direct, cached, dpi);
  }
}

}  // namespace vv::gfx

namespace vv::gfx {
namespace {

// A Direct3D clear of the whole back buffer, as the session window's picture
// lies under its frame.
void clear_back_buffer(Renderer& r, float red, float green, float blue) {
  ComPtr<ID3D11Texture2D> back;
  ComPtr<ID3D11RenderTargetView> target;
  ASSERT_TRUE(SUCCEEDED(r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back))));
  ASSERT_TRUE(SUCCEEDED(r.device->CreateRenderTargetView(back.Get(), nullptr, &target)));
  const float colour[4] = {red, green, blue, 1};
  r.immediate->ClearRenderTargetView(target.Get(), colour);
}

// A caption-like block: a half-transparent rounded band with antialiased
// corners, an opaque button and a text, between pixels; under it a picture
// cleared with Direct3D and, with `band`, a Direct2D fill drawn first.
Image block_over_picture(Renderer& r, bool pass, bool band, bool clipped) {
  r.row.direct3d = pass;
  clear_back_buffer(r, 0.55f, 0.10f, 0.30f);
  begin_draw(r);
  if (band) fill_rect(r, Rect{0, 50, 300, 40}, 0xFF2060A0);
  if (clipped) push_clip(r, Rect{0, 0, 200, 160});
  begin_block(r, Rect{0, 0, 300, 160});
  fill_rounded_rect(r, Rect{20.3f, 30.4f, 240, 70}, 14, 0x80FFC040);
  fill_rounded_rect(r, Rect{200.6f, 45.2f, 40, 24}, 6, 0xFF30A050);
  draw_text(r, "Velostran", Rect{34, 40, 150, 30}, TextStyle{15, 600, 0}, 0xFFFFFFFF, align_left);
  // Opaque fills, one right below the other, with a text over them.
  fill_rect(r, Rect{40.5f, 108, 150, 20}, 0xFF3050C0);
  fill_rect(r, Rect{40.5f, 128, 150, 12}, 0xFF203890);
  draw_text(r, "Povezano", Rect{44, 108.3f, 140, 30}, TextStyle{13, 400, 0}, 0xFFFFFFFF, align_left);
  end_row(r);
  if (clipped) pop_clip(r);
  end_draw(r);
  // As the back buffer holds them, the fourth byte too.
  ComPtr<ID3D11Texture2D> back;
  EXPECT_TRUE(SUCCEEDED(r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back))));
  Result<Image> read = read_texture(r.device.Get(), r.immediate.Get(), back.Get());
  EXPECT_TRUE(read);
  return read ? std::move(read).value() : Image{};
}

std::uint32_t raw_pixel(const Image& im, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &im.pixels[(std::size_t{y} * im.width + x) * 4];
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

}  // namespace

// A block blitted from the cache by the renderer's own Direct3D pass has the
// very pixels (all four channels) of the Direct2D blit, over a picture drawn
// with Direct3D and over a Direct2D fill drawn before it; its transparent
// margins leave what lies under them. Inside a clip the block stays with
// Direct2D. The pass lets the back buffer go before a resize.
TEST(RowCache, BlockBlittedByOwnPassLooksAsTheDirect2DBlit) {
  struct Case {
    float dpi;
    bool band;
  };
  for (const Case c : {Case{96, false}, Case{96, true}, Case{144, false}, Case{144, true}}) {
    TestWindow w(300, 160);
    Renderer r = make(w, 300, 160, c.dpi);
    block_over_picture(r, false, c.band, false);  // makes the bitmap
    const std::uint32_t calls = r.draw_calls;
    const Image direct2d = block_over_picture(r, false, c.band, false);
    EXPECT_EQ(r.row.passes, 0u);
    const std::uint32_t d2d_calls = r.draw_calls - calls;
    const Image own = block_over_picture(r, true, c.band, false);
    EXPECT_EQ(r.row.passes, 1u) << c.dpi << c.band;
    EXPECT_EQ(r.row.blits, 2u);
    EXPECT_EQ(r.row.made, 1u);
    EXPECT_EQ(r.draw_calls - calls - d2d_calls, d2d_calls - 1) << "the blit left Direct2D";
    // The two fills' whole pixels, as one rectangle, are copied rather than blended.
    ASSERT_EQ(r.row_bitmaps.order.size(), 1u);
    const D3D11_RECT opaque = r.row_bitmaps.order.front().value.opaque;
    EXPECT_EQ(opaque.right - opaque.left, static_cast<LONG>(std::floor(190.5f * c.dpi / 96) - std::ceil(40.5f * c.dpi / 96)));
    EXPECT_EQ(opaque.bottom - opaque.top, static_cast<LONG>(std::floor(140 * c.dpi / 96) - std::ceil(108 * c.dpi / 96)));
    ASSERT_EQ(own.pixels.size(), direct2d.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < own.pixels.size(); ++i) differing += own.pixels[i] != direct2d.pixels[i];
    EXPECT_EQ(differing, 0u) << c.dpi << " " << c.band;

    // The half-transparent band shows the ground through it; its margins and
    // what lies beside it keep the ground.
    const std::uint32_t ground = raw_pixel(own, 2, 2);
    EXPECT_EQ(ground, 0xFF8C1A4Cu);
    const float s = c.dpi / 96;
    const auto at = [&](float x, float y) {
      return raw_pixel(own, static_cast<std::uint32_t>(x * s), static_cast<std::uint32_t>(y * s));
    };
    const std::uint32_t through = at(100, 95);
    EXPECT_NE(through, ground);
    EXPECT_NE(through & 0xFFFFFF, 0xFFC040u);
    EXPECT_EQ(at(100, 101.5f), ground) << "just below the band: a margin of the bitmap";
    EXPECT_EQ(at(19, 60), c.band ? 0xFF2060A0u : ground) << "just left of the band";

    // Clipped by the frame: Direct2D blits it, as before.
    const Image clipped_d2d = block_over_picture(r, false, c.band, true);
    const std::uint32_t passes = r.row.passes;
    const Image clipped_own = block_over_picture(r, true, c.band, true);
    EXPECT_EQ(r.row.passes, passes);
    EXPECT_EQ(clipped_own.pixels, clipped_d2d.pixels);

    resize(r, 260, 150, c.dpi);
    const Image resized = block_over_picture(r, true, c.band, false);
    EXPECT_EQ(resized.width, 260u) << "the swap chain took the new size";
    EXPECT_EQ(r.row.passes, passes + 1);
  }
}

}  // namespace vv::gfx
