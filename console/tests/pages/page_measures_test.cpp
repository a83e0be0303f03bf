// Pages laid out in a real window at 96 and 144 DPI with the fonts this
// machine has (wider than the ones the measures were made for): the audit
// filter's button stays clear of its switch's label, a card's two rows fit
// above its horizontal scroll bar, and the home page's "Nov namestitveni
// program" keeps its label inside the button.
#include <gtest/gtest.h>

#include "kit/widget_id.h"
#include "kit/widget_window.h"
#include "fleet/fleet_pages.h"
#include "pages/list_loading.h"
#include "pages/page_engine.h"
#include "shell/page_hooks.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;
using kit::testing::TestScale;
using kit::testing::WidgetWindow;

class PageMeasures : public testing_support::UpdateServerTest, public ::testing::WithParamInterface<const wchar_t*> {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    std::lock_guard lock(client_->token_lock);
    client_->user = json{{"username", "tehnik"}, {"permissions", pages::permission_names}};
  }
  // Window pixels of a point in DIPs.
  float px(float dips) const { return dips * dpi_ / 96.0f; }

  void open(std::string_view id) {
    const pages::PageDescriptor* p = id == "access" ? &pages::build_access_page() : pages::find_page(id);
    ASSERT_NE(p, nullptr) << id;
    state_ = new_shown_page(*p);
  }
  void draw() {
    w_.frame([&](kit::Ui& ui) {
      ui.renderer.record_on = true;
      ui.renderer.texts.clear();
      draw_page(ui, state_, client_, {0, 0, 1100, 700}, requested_, connect_, nullptr);
      texts_ = ui.renderer.texts;
      ui.renderer.record_on = false;
    });
  }
  void draw_until_loaded() {
    const auto loading = [&] {
      for (const auto& f : state_.tab_fetches)
        if (f.busy()) return true;
      return false;
    };
    draw();
    for (int i = 0; i < 500 && loading(); ++i) {
      Sleep(20);
      draw();
    }
    ASSERT_FALSE(loading()) << state_.page->id;
    draw();
  }
  std::optional<gfx::Rect> widget(std::string_view id) {
    for (const kit::WidgetRect& r : w_.ui().widgets)
      if (r.id == kit::widget_id(id)) return r.rect;
    return std::nullopt;
  }
  std::optional<gfx::Rect> text(std::string_view t) const {
    for (const gfx::RecordedText& r : texts_)
      if (r.text == t) return r.rect;
    return std::nullopt;
  }

  TestScale scale_{GetParam()};
  float dpi_ = static_cast<float>(_wtof(GetParam()));
  WidgetWindow w_{1100, 700};
  ShownPage state_;
  std::optional<pages::RequestedAction> requested_;
  std::optional<pages::ConnectRequest> connect_;
  std::vector<gfx::RecordedText> texts_;
};

TEST_P(PageMeasures, AuditApplyStandsClearOfTheSwitchLabel) {
  ASSERT_TRUE(w_.ok()) << w_.error;
  open("audit");
  draw_until_loaded();
  const auto failed = widget("aud.failed"), apply = widget("aud.apply");
  ASSERT_TRUE(failed && apply);
  // The switch's hit area ends where its label ends.
  EXPECT_LE(failed->x + failed->w + 12, apply->x + 0.01f);
  EXPECT_GE(apply->x - failed->x, 520 - 397 - 0.01f);
}

TEST_P(PageMeasures, ACardsRowsFitAboveItsHorizontalScrollBar) {
  ASSERT_TRUE(w_.ok()) << w_.error;
  open("access");
  draw_until_loaded();
  ASSERT_TRUE(state_.tab_lists[0]);
  ASSERT_EQ(state_.tab_lists[0]->size(), 2u);
  const auto second = text("username 2");
  ASSERT_TRUE(second);
  const float x = second->x + 4, y = second->y + second->h / 2;
  // The users' columns are wider than the card: they scroll sideways ...
  w_.move(px(x), px(y));
  w_.wheel(-1, px(x), px(y), true);
  draw();
  EXPECT_GT(state_.tab_tables[0].scroll_x, 0);
  // ... and the second row is shown whole: a click on its lowest part picks it
  // (a scroll bar over it would take the click).
  w_.move(px(x), px(second->y + second->h - 3));
  w_.press(px(x), px(second->y + second->h - 3));
  w_.release(px(x), px(second->y + second->h - 3));
  draw();
  EXPECT_EQ(state_.tab_tables[0].selected, 1u) << second->y << "+" << second->h;
}

TEST_P(PageMeasures, HomeButtonLabelStaysInsideItsButton) {
  ASSERT_TRUE(w_.ok()) << w_.error;
  fleet::DeviceListState list;
  list.loaded = true;
  list.rows = {json{{"id", "d1"}, {"displayName", "Sprejem"}, {"state", "Online"}}};
  std::string search;
  std::optional<pages::ConnectRequest> connect;
  std::optional<fleet::OpenDeviceRequest> open;
  w_.frame([&](kit::Ui& ui) {
    ui.renderer.record_on = true;
    ui.renderer.texts.clear();
    fleet::draw_home(ui, list, client_, "Tina Tehnik", search, {0, 0, 1100, 700}, connect, open);
    texts_ = ui.renderer.texts;
    ui.renderer.record_on = false;
  });
  const auto button = widget("home.new");
  const auto label = text("Nov namestitveni program");
  ASSERT_TRUE(button && label);
  // At least 8 DIPs free on either side of the glyph and the label (its box is 2 DIPs wider than its text).
  EXPECT_GE(label->x - (button->x + 8), 13.0f);
  EXPECT_LE(label->x + label->w - 2, button->x + button->w - 8);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PageMeasures, ::testing::Values(L"96", L"144"));

}  // namespace
}  // namespace vv::shell
