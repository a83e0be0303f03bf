// The caption band, the windowed toolbar band and the floating bar of full
// screen drawn at 1000 and 1300 DIPs and at 96 and 144 DPI: screenshots in
// build/shots/ for a person, and the regions, colours and labels each mode
// must show read back from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/files.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "gfx/texture_read.h"
#include "kit/widget_window.h"
#include "remote/session_bars.h"
#include "session/session_menus.h"

namespace vv::remote {
namespace {

// A stand-in for the customer's picture under the bars: a colour no bar uses.
constexpr std::uint32_t picture_colour = 0xFF2E7D32;

struct Shot {
  gfx::Image image;
  float scale = 1;
  std::vector<gfx::RecordedText> texts;
  // Of the last frame: blocks blitted from the cache, drawn anew, played call by call.
  std::uint32_t blitted = 0, made = 0, played = 0;

  // The pixel at a point given in DIPs, as 0xRRGGBB.
  std::uint32_t at(float x, float y) const {
    const auto px = static_cast<std::uint32_t>(std::floor(x * scale)), py = static_cast<std::uint32_t>(std::floor(y * scale));
    if (px >= image.width || py >= image.height) return 0xFFFFFFFF;
    const std::uint8_t* p = &image.pixels[(std::size_t{py} * image.width + px) * 4];
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
  const gfx::RecordedText* text(std::string_view label) const {
    for (const auto& t : texts)
      if (t.text == label) return &t;
    return nullptr;
  }
};

// The green picture shows here, perhaps under the bar's shadow.
bool picture_shows(std::uint32_t c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF;
  return g >= 0x40 && g > r + 20;
}

// Each channel within `tolerance` of the palette colour.
bool near_colour(std::uint32_t got, std::uint32_t want, int tolerance = 6) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

std::string hex(std::uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", c & 0xFFFFFF);
  return buf;
}

std::wstring shots_dir() {
  std::wstring dir = files::join(files::env(L"VV_BINARY_DIR"), L"shots");
  for (auto& c : dir)
    if (c == L'/') c = L'\\';
  if (!dir.empty() && dir[0] == L'\\') dir = L"Z:" + dir;
  return dir;
}

// The window at exactly width x height DIPs: a popup, as full screen makes it,
// is not held to the screen's size (1300 DIPs at 144 DPI are wider than it).
bool size_exactly(kit::testing::WidgetWindow& w, float width, float height) {
  if (!w.ok()) return false;
  const float scale = w.ui().renderer.dpi / 96;
  SetWindowLongPtrW(w.hwnd(), GWL_STYLE, WS_POPUP | WS_VISIBLE);
  SetWindowPos(w.hwnd(), nullptr, 0, 0, static_cast<int>(width * scale), static_cast<int>(height * scale),
               SWP_NOZORDER | SWP_FRAMECHANGED);
  w.frame([](kit::Ui&) {});
  return kit::window_width_dips(w.ui()) == width;
}

class SessionBarsShots : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    session = new_session_state(OwnedHandle{}, false);
    start.device_name = "Pisarna 1";
    set_text(session->status_text, "");  // connected: the pill reads "Povezano"
    ASSERT_TRUE(files::create_dirs(shots_dir()));
  }

  // Draws the bars a few frames with the pointer at the top edge (the floating
  // bar slides in there), then once more into the back buffer and saves it.
  Shot draw(kit::testing::WidgetWindow& w, BarsState& bars, const std::wstring& name) {
    BarsInput in{start, session, session_id, statistics, w.hwnd(), microphone};
    const float width = kit::window_width_dips(w.ui()), height = 800;
    const auto frame = [&](kit::Ui& ui) {
      gfx::fill_rect(ui.renderer, {0, 0, width, height}, picture_colour);
      (void)draw_bars(bars, ui, in);
    };
    for (int i = 0; i < 3; ++i) {
      w.move(width / 2 * w.ui().renderer.dpi / 96, 1);
      w.frame(frame);
    }
    kit::Ui& ui = w.ui();
    ui.renderer.record_on = true;
    const gfx::RowRecording before = ui.renderer.row;
    kit::begin_frame(ui);
    gfx::begin_draw(ui.renderer);
    frame(ui);
    kit::end_frame(ui);
    (void)gfx::end_draw(ui.renderer);
    Shot shot;
    shot.blitted = ui.renderer.row.blits - before.blits;
    shot.made = ui.renderer.row.made - before.made;
    shot.played = ui.renderer.row.played - before.played;
    shot.texts = ui.renderer.texts;
    ui.renderer.record_on = false;
    shot.scale = ui.renderer.dpi / 96;
    const std::wstring path = files::join(shots_dir(), name + L"-" + GetParam() + L".png");
    EXPECT_TRUE(gfx::save_png(ui.renderer, path));
    const auto bytes = files::read_all(path);
    EXPECT_TRUE(bytes);
    if (!bytes) return shot;
    auto image = gfx::decode_image(bytes.value(), 0xFFFFFFFF);
    EXPECT_TRUE(image);
    if (image) shot.image = std::move(image).value();
    return shot;
  }

  float label_width(kit::Ui& ui, std::string_view label) {
    return gfx::measure_text_width(ui.renderer, label, {13, 600, 0}) + 19;
  }

  SessionStart start;
  Session session;
  std::string session_id = "s-bars", statistics = "0 sl./s";
  std::optional<voice::Capture> microphone;
};

TEST_P(SessionBarsShots, CaptionAndBandInTheWindowedMode) {
  const kit::testing::TestScale scale(GetParam());
  const kit::Palette& pal = kit::palette_dark;
  for (const float width : {1000.0f, 1300.0f}) {
    SCOPED_TRACE(width);
    kit::testing::WidgetWindow w(width, 800);
    ASSERT_TRUE(size_exactly(w, width, 800)) << w.error;
    BarsState bars;
    const Shot s = draw(w, bars, L"session-band-" + std::to_wstring(static_cast<int>(width)));
    ASSERT_EQ(s.image.width, static_cast<std::uint32_t>(width * s.scale));
    // Caption band 0..40 in the darkest background, the band 40..84 in the
    // second one between its two border lines, the picture below.
    EXPECT_TRUE(near_colour(s.at(width - 200, 2), pal.bg)) << hex(s.at(width - 200, 2));
    EXPECT_TRUE(near_colour(s.at(width - 200, 40.5f), pal.border)) << hex(s.at(width - 200, 40.5f));
    EXPECT_TRUE(near_colour(s.at(4, 62), pal.bg2)) << hex(s.at(4, 62));
    EXPECT_TRUE(near_colour(s.at(width - 6, 62), pal.bg2)) << hex(s.at(width - 6, 62));
    EXPECT_TRUE(near_colour(s.at(width - 200, 83.5f), pal.border)) << hex(s.at(width - 200, 83.5f));
    EXPECT_TRUE(near_colour(s.at(width / 2, 90), picture_colour)) << hex(s.at(width / 2, 90));
    // The group panel behind the menu buttons ends at 495, the last button at 491.
    EXPECT_TRUE(near_colour(s.at(493, 62), pal.surface)) << hex(s.at(493, 62));
    EXPECT_TRUE(near_colour(s.at(498, 62), pal.bg2)) << hex(s.at(498, 62));

    // Name at 45 and the "Povezano" pill 10 DIPs after it, tinted in the success colour.
    const gfx::RecordedText* name = s.text("Pisarna 1");
    ASSERT_TRUE(name);
    EXPECT_FLOAT_EQ(name->rect.x, 45);
    EXPECT_GE(name->rect.w, 70);
    EXPECT_LE(name->rect.w, 202);
    ASSERT_TRUE(s.text("Povezano"));
    const float pill_x = name->rect.x + name->rect.w + 10;
    const std::uint32_t pill = s.at(pill_x + 80, 20);
    EXPECT_GT((pill >> 8) & 0xFF, (pal.bg >> 8) & 0xFF) << hex(pill);  // green shows through
    EXPECT_TRUE(near_colour(s.at(pill_x - 4, 20), pal.bg)) << hex(s.at(pill_x - 4, 20));
    EXPECT_TRUE(s.text("0 sl./s"));  // the statistics line while no notice is up

    // The six menu buttons from x 12, 2 DIPs apart; "Prekini" ends at the row's limit.
    float x = 12;
    for (const auto& [label, button_w] : {std::pair{"Zaslon ▾", 79.0f}, {"Pogled ▾", 77.0f}, {"Vnos ▾", 67.0f},
                                          {"Računalnik ▾", 100.0f}, {"Datoteke ▾", 86.0f}, {"Več ▾", 60.0f}}) {
      const gfx::RecordedText* t = s.text(label);
      ASSERT_TRUE(t) << label;
      EXPECT_GE(t->rect.x, x) << label;
      EXPECT_LE(t->rect.x + t->rect.w, x + button_w) << label;
      x += button_w + 2;
    }
    const gfx::RecordedText* end = s.text("Prekini");
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->rect.x + end->rect.w, width - 12, 10);
    // Both widths have room for "Predaj upravljanje" 10 DIPs after the third toggle (491 + 12 + 36 + 36 + 32).
    const gfx::RecordedText* handoff = s.text("Predaj upravljanje");
    ASSERT_TRUE(handoff);
    EXPECT_GE(handoff->rect.x, 617);
    EXPECT_LE(handoff->rect.x + handoff->rect.w, 617 + label_width(w.ui(), "Predaj upravljanje"));
    EXPECT_FALSE(bars.handoff_in_menu);
    EXPECT_FALSE(s.text("Predaj upravljanje …"));
    // Unchanged since the frame before, the caption and the band are one
    // bitmap blitted from the cache: the pixels and texts above come from it.
    EXPECT_EQ(s.blitted, 1u);
    EXPECT_EQ(s.made, 0u);
    EXPECT_EQ(s.played, 0u);
  }
}

TEST_P(SessionBarsShots, FloatingBarInFullScreen) {
  const kit::testing::TestScale scale(GetParam());
  const kit::Palette& pal = kit::palette_dark;
  for (const float width : {1000.0f, 1300.0f}) {
    SCOPED_TRACE(width);
    kit::testing::WidgetWindow w(width, 800);
    ASSERT_TRUE(size_exactly(w, width, 800)) << w.error;
    BarsState bars;
    bars.full_screen = FullScreenSave{};  // drawn as in full screen; the window itself stays as it is
    const Shot s = draw(w, bars, L"session-floating-" + std::to_wstring(static_cast<int>(width)));
    const bool wide = width >= 1260;
    const float bar_w = wide ? 1240 : width - 24, bar_x = (width - bar_w) / 2;
    // No caption band and no windowed band: the bar from y 8 to 56, the picture around it.
    EXPECT_FALSE(s.text("0 sl./s"));
    EXPECT_TRUE(near_colour(s.at(bar_x + bar_w / 2, 10), pal.surface, 10)) << hex(s.at(bar_x + bar_w / 2, 10));
    EXPECT_TRUE(near_colour(s.at(bar_x + 20, 53), pal.surface, 10)) << hex(s.at(bar_x + 20, 53));
    EXPECT_TRUE(picture_shows(s.at(bar_x + bar_w / 2, 4))) << hex(s.at(bar_x + bar_w / 2, 4));
    EXPECT_TRUE(picture_shows(s.at(bar_x - 3, 30))) << hex(s.at(bar_x - 3, 30));
    EXPECT_FALSE(picture_shows(s.at(bar_x + 6, 30))) << hex(s.at(bar_x + 6, 30));
    EXPECT_TRUE(picture_shows(s.at(bar_x + bar_w + 3, 30))) << hex(s.at(bar_x + bar_w + 3, 30));
    EXPECT_FALSE(picture_shows(s.at(bar_x + bar_w - 6, 30))) << hex(s.at(bar_x + bar_w - 6, 30));
    EXPECT_TRUE(picture_shows(s.at(bar_x + bar_w / 2, 70))) << hex(s.at(bar_x + bar_w / 2, 70));

    // The name, the pill and their separator only from 1260 DIPs.
    const gfx::RecordedText* name = s.text("Pisarna 1");
    EXPECT_EQ(name != nullptr, wide);
    EXPECT_EQ(s.text("Povezano") != nullptr, wide);
    const gfx::RecordedText* screens = s.text("Zaslon ▾");
    ASSERT_TRUE(screens);
    if (wide) {
      ASSERT_TRUE(name);
      EXPECT_GE(name->rect.x, bar_x + 14 + 24);
      EXPECT_LE(name->rect.w, 180);
      EXPECT_GT(screens->rect.x, name->rect.x + name->rect.w + 10 + 89);
    } else {
      EXPECT_GE(screens->rect.x, bar_x + 14);
      EXPECT_LT(screens->rect.x, bar_x + 14 + 20);
    }
    // Minimise and close end 14 DIPs inside the bar; the row ends 18 DIPs before them.
    const gfx::RecordedText* close = s.text("\xEE\xA2\xBB");
    const gfx::RecordedText* minimise = s.text("\xEE\xA4\xA1");
    ASSERT_TRUE(close && minimise);
    EXPECT_NEAR(close->rect.x + close->rect.w / 2, bar_x + bar_w - 14 - 17, 1);
    EXPECT_NEAR(minimise->rect.x + minimise->rect.w / 2, bar_x + bar_w - 14 - 17 - 36, 1);
    const gfx::RecordedText* end = s.text("Prekini");
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->rect.x + end->rect.w, bar_x + bar_w - 14 - 34 - 36 - 18, 10);
    EXPECT_FALSE(s.text("\xEE\x9C\x8E"));  // no fold button in full screen

    // At 1000 DIPs "Predaj upravljanje" has no room and moves into "Več ▾";
    // at 1300 it stands on the row.
    EXPECT_EQ(bars.handoff_in_menu, !wide);
    EXPECT_EQ(s.text("Predaj upravljanje") != nullptr, wide);
    const float more_x = s.text("Več ▾")->rect.x + 5;
    const auto bars_only = [&](kit::Ui& ui) {
      (void)draw_bars(bars, ui, BarsInput{start, session, session_id, statistics, w.hwnd(), microphone});
    };
    w.move(more_x * s.scale, 30 * s.scale);
    w.frame(bars_only);
    w.press(more_x * s.scale, 30 * s.scale);
    w.frame(bars_only);
    w.release(more_x * s.scale, 30 * s.scale);
    w.frame(bars_only);
    ASSERT_TRUE(bars.menu.has_value());
    EXPECT_EQ(bars.menu->y, 60);
    bool handoff_item = false;
    for (const auto& item : bars.menu->items) handoff_item |= item.action == session::command::handoff;
    EXPECT_EQ(handoff_item, !wide);
  }
}

// The rows the bars claim to paint opaquely are theirs to the last pixel:
// over a back buffer left in a colour no bar uses (the session window does
// not clear under them), none of it shows there; pinned, folded and in full
// screen, and while entering full screen.
TEST_P(SessionBarsShots, OpaqueTopRowsHideWhatLayUnderThem) {
  const kit::testing::TestScale scale(GetParam());
  constexpr float width = 1000;
  kit::testing::WidgetWindow w(width, 800);
  ASSERT_TRUE(size_exactly(w, width, 800)) << w.error;
  struct Case {
    bool folded, full_screen, entering;
    float rows_dips;
  } cases[] = {{false, false, false, 84}, {true, false, false, 40}, {false, true, false, 0}, {false, false, true, 84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows_dips);
    BarsState bars;
    bars.folded = c.folded;
    if (c.full_screen) bars.full_screen = FullScreenSave{};
    kit::Ui& ui = w.ui();
    gfx::Renderer& r = ui.renderer;
    const std::uint32_t rows = opaque_top_rows(bars, ui);
    EXPECT_EQ(rows, static_cast<std::uint32_t>(c.rows_dips * r.dpi / 96));
    if (c.entering) {
      bars.toggle_full_screen_next = true;
      EXPECT_EQ(opaque_top_rows(bars, ui), 0u);
      continue;  // drawing it would make the test window full screen
    }
    BarsInput in{start, session, session_id, statistics, w.hwnd(), microphone};
    for (int i = 0; i < 2; ++i) {  // the second frame blits the cached block
      Microsoft::WRL::ComPtr<ID3D11Texture2D> back;
      Microsoft::WRL::ComPtr<ID3D11RenderTargetView> target;
      ASSERT_TRUE(SUCCEEDED(r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back))));
      ASSERT_TRUE(SUCCEEDED(r.device->CreateRenderTargetView(back.Get(), nullptr, &target)));
      const float magenta[4] = {1, 0, 1, 1};
      r.immediate->ClearRenderTargetView(target.Get(), magenta);
      kit::begin_frame(ui);
      gfx::begin_draw(r);
      (void)draw_bars(bars, ui, in);
      kit::end_frame(ui);
      (void)gfx::end_draw(r);
      const Result<gfx::Image> read = gfx::read_texture(r.device.Get(), r.immediate.Get(), back.Get());
      ASSERT_TRUE(read);
      std::size_t shows = 0;
      for (std::uint32_t y = 0; y < rows && y < read->height; ++y)
        for (std::uint32_t x = 0; x < read->width; ++x) {
          const std::uint8_t* p = &read->pixels[(std::size_t{y} * read->width + x) * 4];
          shows += p[0] > 0xC0 && p[2] > 0xC0 && p[1] < 0x40;
        }
      EXPECT_EQ(shows, 0u) << "frame " << i;
      if (rows < read->height) {
        const std::uint8_t* below = &read->pixels[(std::size_t{rows} * read->width + 500) * 4];
        EXPECT_TRUE(below[0] > 0xC0 && below[2] > 0xC0 && below[1] < 0x40) << "the row below is the picture's";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dpi, SessionBarsShots, ::testing::Values(L"96", L"144"),
                         [](const auto& info) { return std::string(info.param == std::wstring(L"96") ? "At96" : "At144"); });

}  // namespace
}  // namespace vv::remote
