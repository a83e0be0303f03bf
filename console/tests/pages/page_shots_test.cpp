// Screenshots of a list, a tabbed and a card page at 96 and 144 DPI, drawn
// from the test server's lists, for a person to look at: build/shots/.
#include <gtest/gtest.h>

#include "base/files.h"
#include "gfx/image.h"
#include "kit/widget_window.h"
#include "pages/list_loading.h"
#include "pages/page_engine.h"
#include "shell/page_hooks.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;

class PageShots : public testing_support::UpdateServerTest {};

TEST_F(PageShots, ListTabbedAndCardPagesAtTwoScales) {
  {
    std::lock_guard lock(client_->token_lock);
    client_->user = json{{"permissions", pages::permission_names}};
  }
  std::wstring dir = files::join(files::env(L"VV_BINARY_DIR"), L"shots");
  for (auto& c : dir)
    if (c == L'/') c = L'\\';
  if (!dir.empty() && dir[0] == L'\\') dir = L"Z:" + dir;
  ASSERT_TRUE(files::create_dirs(dir));
  std::uint32_t width_at_96 = 0;
  for (const wchar_t* dpi : {L"96", L"144"}) {
    const kit::testing::TestScale scale(dpi);
    kit::testing::WidgetWindow w(1380, 860);
    ASSERT_TRUE(w.ok()) << w.error;
    for (const char* id : {"sessions", "access", "scripts"}) {
      const pages::PageDescriptor* p = std::string_view(id) == "access" ? &pages::build_access_page() : pages::find_page(id);
      ShownPage s = new_shown_page(*p);
      std::optional<pages::RequestedAction> requested;
      std::optional<pages::ConnectRequest> connect;
      const auto busy = [&] {
        for (const auto& f : s.tab_fetches)
          if (f.busy()) return true;
        return false;
      };
      // The window may be fitted to the screen: the page takes the size it got.
      const gfx::Rect area{0, 0, kit::window_width_dips(w.ui()), kit::window_height_dips(w.ui())};
      w.frame([&](kit::Ui& ui) { draw_page(ui, s, client_, area, requested, connect, nullptr); });
      for (int i = 0; i < 300 && busy(); ++i) {
        Sleep(20);
        w.frame([&](kit::Ui& ui) { draw_page(ui, s, client_, area, requested, connect, nullptr); });
      }
      ASSERT_FALSE(busy()) << id;
      s.tab_tables[0].selected = 0;
      kit::Ui& ui = w.ui();
      kit::begin_frame(ui);
      gfx::begin_draw(ui.renderer);
      gfx::fill_rect(ui.renderer, area, ui.palette.bg);
      draw_page(ui, s, client_, area, requested, connect, nullptr);
      kit::end_frame(ui);
      (void)gfx::end_draw(ui.renderer);
      const std::wstring path = files::join(dir, L"page-" + widen(id) + L"-" + dpi + L".png");
      ASSERT_TRUE(gfx::save_png(ui.renderer, path)) << id;
      const auto bytes = files::read_all(path);
      ASSERT_TRUE(bytes);
      const auto image = gfx::decode_image(bytes.value(), 0xFFFFFFFF);
      ASSERT_TRUE(image);
      // The window may be fitted to the screen; the larger scale draws about half as many pixels again.
      if (std::wstring(dpi) == L"96") width_at_96 = image->width;
      else EXPECT_GT(image->width, width_at_96 * 13 / 10) << id;
    }
  }
}

}  // namespace
}  // namespace vv::shell
