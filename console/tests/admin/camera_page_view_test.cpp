// The camera page drawn in a hidden window: the status line while the
// customers load and when there are none, the rows made from the customer
// objects, and no second sign-in link while one is being fetched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "admin/tessol_page.h"
#include "base/channel.h"
#include "kit/widget_window.h"
#include "support/page_view_test.h"

namespace vv::admin {
namespace {

class CameraPageView : public testing_support::PageViewTest {
 protected:
  void frame() {
    w_.frame([&](kit::Ui& ui) { draw_tessol_page(ui, page_, client_, w_.hwnd(), {0, 0, 800, 600}); });
  }
  long drawn(const std::string& text) {
    const auto& texts = w_.ui().renderer.texts;
    return std::count_if(texts.begin(), texts.end(), [&](const gfx::RecordedText& t) { return t.text == text; });
  }
  TessolPageState page_;
};

TEST_F(CameraPageView, StatusLineRowsAndNoSecondLinkWhileOneIsFetched) {
  w_.ui().renderer.record_on = true;
  // The customer list as the first draw asked for it, not answered yet.
  page_.customers_requested = true;
  const SharedChannel<api::ApiResult> customers = make_channel<api::ApiResult>();
  page_.customers_reply.channel = customers;
  frame();
  EXPECT_EQ(drawn("Moje kamere"), 1);
  EXPECT_EQ(drawn("Nalagam stranke …"), 1);
  EXPECT_EQ(drawn("Ni strank."), 0);

  customers->send(api::ApiResult(nlohmann::json{{"items", nlohmann::json::array()}}));
  frame();
  EXPECT_FALSE(page_.customers_reply.busy());
  EXPECT_EQ(drawn("Nalagam stranke …"), 0);
  EXPECT_EQ(drawn("Ni strank."), 1);

  page_.customers = {nlohmann::json{{"id", "c1"}, {"name", "Ana"}, {"email", "ana@example.si"}},
                     nlohmann::json{{"id", "c2"}, {"name", "Bor"}, {"companyName", ""}, {"email", "bor@example.si"}},
                     nlohmann::json{{"id", "c3"}}, nlohmann::json{{"id", 4}, {"name", "Brez besedila"}}};
  frame();
  EXPECT_EQ(drawn("Ni strank."), 0);
  EXPECT_EQ(drawn("ana@example.si"), 1);
  EXPECT_EQ(drawn("bor@example.si"), 0);  // an empty company name is the subtitle
  EXPECT_EQ(drawn("Stranka"), 1);
  EXPECT_EQ(drawn("Brez besedila"), 0);

  // A link for Ana is on its way: Bor cannot be chosen meanwhile.
  page_.selected = "c1";
  page_.login_reply.channel = make_channel<api::ApiResult>();
  ASSERT_TRUE(w_.click_text("Bor"));
  frame();
  frame();
  EXPECT_EQ(page_.selected, "c1");
  EXPECT_EQ(drawn("Odpiram kamere …"), 1);
  EXPECT_EQ(testing_support::requests_to("/api/tessol/login-token"), 0);

  // The server has no portal: said in the message bar, and Bor can be chosen again.
  page_.login_reply.channel->send(api::ApiResult(api::ApiError{"Ni na voljo.", std::nullopt, 503, 0}));
  frame();
  EXPECT_EQ(page_.message, "Kamere (Tessol) še niso vklopljene na strežniku.");
  EXPECT_EQ(drawn("Kamere (Tessol) še niso vklopljene na strežniku."), 1);
  ASSERT_TRUE(w_.click_text("Bor"));
  frame();
  EXPECT_EQ(page_.selected, "c2");
  EXPECT_EQ(page_.message, "");
  EXPECT_TRUE(page_.login_reply.busy());
  page_.login_reply.drop();  // its answer would open a browser
}

}  // namespace
}  // namespace vv::admin
