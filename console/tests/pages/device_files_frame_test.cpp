// The device page's files grid, drawn as one cached bitmap while it looks as it
// did in the frame before: every change to what it shows (an entry renamed in
// place, a new listing of the same length, selection, hover, scrolling) is on
// the screen at once, with the pixels of a grid drawn without any cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "base/files.h"
#include "device/page_state.h"
#include "gfx/image.h"
#include "gfx/row_cache.h"
#include "kit/widget_window.h"
#include "pages/page_engine.h"
#include "shell/page_hooks.h"
#include "support/temp_dir.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;

json file_entry(const std::string& name, bool folder, std::uint64_t size) {
  return json{{"name", name}, {"fullPath", "C:\\Podatki\\" + name}, {"isDirectory", folder}, {"sizeBytes", size},
              {"modified", "2026-03-05T09:07:31Z"}};
}

std::vector<json> listing(const std::string& stem) {
  std::vector<json> out;
  for (int i = 0; i < 300; ++i) out.push_back(file_entry(stem + std::to_string(i) + ".txt", i < 4, 1000u * i));
  return out;
}

struct Shot {
  gfx::Image image;
  std::uint32_t calls = 0, made = 0;
};

class DeviceFilesFrame : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.ok()) << w_.error;
    auto client = api::connect("http://127.0.0.1:9");  // nothing answers; with the places known, nothing is asked
    ASSERT_TRUE(client);
    client_ = std::move(client).value();
    {
      std::lock_guard lock(client_->token_lock);
      client_->user = json{{"permissions", json::array({"devices.view", "files.download"})}};
    }
    s_ = new_shown_page(*pages::find_page("device"));
    s_.initialised = true;
    s_.device_id = "dev-1";
    s_.device_title = "Pisarna";
    s_.device_tab = device::files_tab;
    s_.device.overview_loaded = true;
    s_.device.places = {{"Podatki", "C:\\Podatki"}};
    s_.device.current_path = "C:\\Podatki";
    s_.device.file_entries = listing("datoteka-");
    s_.device.file_table.selected = 2;
  }
  void TearDown() override { testing_support::remove_tree(dir_); }

  // One frame, ended without presenting so that the shot is of this frame;
  // `direct` draws it without the row cache, call by call.
  Shot frame(bool direct = false) {
    kit::Ui& ui = w_.ui();
    gfx::Renderer& r = ui.renderer;
    Shot out;
    const std::uint32_t calls = r.draw_calls, made = r.row.made;
    r.row.enabled = !direct;
    kit::begin_frame(ui);
    gfx::begin_draw(r);
    gfx::fill_rect(r, {0, 0, 1100, 700}, ui.palette.bg);
    draw_page(ui, s_, client_, {0, 0, 1100, 700}, requested_, connect_, nullptr);
    kit::end_frame(ui);
    (void)gfx::end_draw(r);
    r.row.enabled = true;
    out.calls = r.draw_calls - calls;
    out.made = r.row.made - made;
    const std::wstring path = files::join(dir_, L"grid.png");
    EXPECT_TRUE(gfx::save_png(r, path));
    const auto bytes = files::read_all(path);
    EXPECT_TRUE(bytes);
    auto image = gfx::decode_image(bytes ? bytes.value() : std::string(), 0xFFFFFFFF);
    EXPECT_TRUE(image);
    if (image) out.image = std::move(image).value();
    return out;
  }
  // Posted input reaches the toolkit in a frame of the window, without the page.
  void take_input() {
    w_.frame([](kit::Ui&) {});
  }

  // The same pixels as drawn directly: the cached bitmaps round a channel once
  // more where they blend, nothing more (a stale row differs by far more).
  void expect_as_drawn_directly(const Shot& cached, const char* what) {
    const Shot direct = frame(true);
    ASSERT_EQ(direct.image.pixels.size(), cached.image.pixels.size()) << what;
    int worst = 0;
    std::size_t off = 0, first = 0;  // channels more than 2 apart, the first of them
    for (std::size_t i = 0; i < direct.image.pixels.size(); ++i) {
      const int d = std::abs(int(direct.image.pixels[i]) - int(cached.image.pixels[i]));
      worst = std::max(worst, d);
      if (d > 2 && off++ == 0) first = i / 4;
    }
    EXPECT_LE(worst, 2) << what << ": " << off << " channels off, the first at " << first % direct.image.width
                        << "," << first / direct.image.width;
  }

  const kit::testing::TestScale scale_{GetParam()};
  kit::testing::WidgetWindow w_{1100, 700};
  api::Client client_;
  ShownPage s_;
  std::optional<pages::RequestedAction> requested_;
  std::optional<pages::ConnectRequest> connect_;
  std::wstring dir_ = testing_support::make_temp_dir(L"files-grid");
};

TEST_P(DeviceFilesFrame, EveryChangeIsDrawnAtOnce) {
  frame();
  const Shot first_steady = frame();
  const Shot steady = frame();
  EXPECT_EQ(steady.made, 0u);
  // The grid is one blit: its visible rows add no calls to the frame.
  std::vector<json> kept = std::move(s_.device.file_entries);
  s_.device.file_entries = {file_entry("ena.txt", false, 1)};
  frame();
  const Shot one_row = frame();
  EXPECT_EQ(one_row.calls, steady.calls);
  s_.device.file_entries = std::move(kept);
  frame();
  expect_as_drawn_directly(first_steady, "steady");

  // Changes of the entries alone leave the grid's input, scrolling and
  // selection as they were: only the cache's key tells them apart (names of
  // the same length, so that the texts themselves must be in it).
  struct Change {
    const char* what;
    bool entries_only;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"an entry renamed in place", true, [&] { s_.device.file_entries[1]["name"] = "datoteko-1.txt"; }},
      {"a new listing of the same length in the same storage", true,
       [&] {
         const std::vector<json> fresh = listing("datotekb-");
         std::copy(fresh.begin(), fresh.end(), s_.device.file_entries.begin());
       }},
      {"an entry that is a file now", true, [&] { s_.device.file_entries[3]["isDirectory"] = false; }},
      {"another selection", false, [&] { s_.device.file_table.selected = 5; }},
      {"no selection", false, [&] { s_.device.file_table.selected.reset(); }},
      {"a scrolled grid", false, [&] { s_.device.file_table.scroll_y = 44 * 40; }},
      {"a pointer over a row", false, [&] {
         w_.move(400, 450);
         take_input();
       }},
      {"a pointer gone", false, [&] {
         w_.leave();
         take_input();
       }},
  };
  for (const auto& [what, entries_only, change] : changes) {
    frame();
    change();
    // The frame of the change, and the first that looks as the one before it.
    const Shot changed = frame();
    expect_as_drawn_directly(changed, what);
    const Shot settled = frame();
    expect_as_drawn_directly(settled, what);
    if (entries_only) {
      EXPECT_GE(changed.made, 1u) << what << ": drawn anew";
    }
    const Shot again = frame();
    EXPECT_EQ(again.made, 0u) << what << ": the same grid again is blitted";
    EXPECT_EQ(again.calls, steady.calls) << what;
    EXPECT_EQ(again.image.pixels, settled.image.pixels) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Dpi, DeviceFilesFrame, ::testing::Values(L"96", L"144"));

}  // namespace
}  // namespace vv::shell
