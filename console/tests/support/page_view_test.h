#pragma once
// A hidden toolkit window beside a client signed in to the test server, for
// tests that draw a page and click its texts; the periphery's records start
// afresh for every test.
#include <gtest/gtest.h>

#include <string>

#include "kit/widget_window.h"
#include "support/update_offers.h"

namespace vv::testing_support {

class PageViewTest : public UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    ASSERT_TRUE(w_.ok()) << w_.error;
    test_server().control("POST", "/__test/periphery", {{"reset", true}});
  }
  // Clicks the first drawn text `label`.
  void click(const std::string& label) { ASSERT_TRUE(w_.click_text(label)) << label; }
  kit::testing::WidgetWindow w_;
};

}  // namespace vv::testing_support
