// The device page's files grid, drawn as one cached bitmap while it looks as it
// did in the frame before: every change to what it shows (an entry renamed in
// place, a new listing of the same length, selection, hover, scrolling) is on
// the screen at once, with the pixels of a grid drawn without any cache.
#include <gtest/gtest.h>

#include <functional>

#include "device/page_state.h"
#include "kit/frame_shot.h"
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

using Shot = kit::testing::FrameShot;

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

  // One frame of the page; `direct` draws it without the row cache, call by call.
  Shot frame(bool direct = false) {
    kit::Ui& ui = w_.ui();
    return kit::testing::shoot_frame(ui, dir_, direct, [&] {
      gfx::fill_rect(ui.renderer, {0, 0, 1100, 700}, ui.palette.bg);
      draw_page(ui, s_, client_, {0, 0, 1100, 700}, requested_, connect_, nullptr);
    });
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
    const kit::testing::PixelGap gap = kit::testing::pixel_gap(direct.image, cached.image);
    EXPECT_LE(gap.worst, 2) << what << ": " << gap.off << " pixels off, the first at "
                            << gap.first % direct.image.width << "," << gap.first / direct.image.width;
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
