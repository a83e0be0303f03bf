// The comparison tool driven as a technician drives it: another device chosen
// while the program comparison of the earlier pair is still out shows nothing
// of that pair.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "api/api.h"
#include "device_tools/analysis_tools.h"
#include "kit/widget_window.h"

namespace vv::device_tools {
namespace {

using nlohmann::json;

TEST(CompareTool, ChoosingAnotherDeviceDropsTheProgramsOfTheEarlierPair) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(800, 1000);
  ASSERT_TRUE(w.ok()) << w.error;
  w.ui().renderer.record_on = true;
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  CompareState s;
  s.search_started = true;  // the device list was read before
  s.candidates = {{"dev-2", "Druga", ""}, {"dev-3", "Tretja", ""}};
  s.chosen = ChosenDevice{"dev-2", "Druga"};
  s.records = {json{{"displayName", "Prva"}}, json{{"displayName", "Druga"}}};
  // The earlier pair's programs, answered once the test lets them.
  const HANDLE answer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(start_request(s.programs_worker, nullptr, [answer] {
    WaitForSingleObject(answer, 20000);
    return api::ApiResult(json::array({json::array({{{"name", "Samo na prvi"}}}), json::array()}));
  }));
  const auto earlier = s.programs_worker.channel;
  const auto frame = [&] {
    w.frame([&](kit::Ui& ui) { (void)draw_compare_tool(ui, s, client.value(), "dev-1", "Prva", 10, 10, 700); });
  };
  const auto drawn = [&](const std::string& text) {
    const auto& texts = w.ui().renderer.texts;
    return std::any_of(texts.begin(), texts.end(), [&](const gfx::RecordedText& t) { return t.text == text; });
  };
  frame();
  EXPECT_TRUE(drawn("Berem programe …"));

  s.query = "tret";
  frame();
  ASSERT_TRUE(w.click_text("Tretja"));
  frame();
  ASSERT_TRUE(s.chosen);
  EXPECT_EQ(s.chosen->id, "dev-3");

  SetEvent(answer);
  for (int i = 0; i < 1000 && earlier->size() == 0; ++i) Sleep(10);
  ASSERT_GT(earlier->size(), 0u) << "the earlier pair's programs did not arrive";
  frame();
  frame();
  EXPECT_TRUE(std::holds_alternative<ProgramsNotRequested>(s.programs));
  EXPECT_FALSE(drawn("Samo na Prva (1)")) << "the earlier pair's programs under the new device's name";
  // Nor its records: the new device's column waits for its own record.
  EXPECT_FALSE(drawn("Tretja")) << "the earlier pair's records under the new device's name";
  EXPECT_TRUE(s.records[1].is_null());
  s.records = {json{{"displayName", "Prva"}}, json{{"displayName", "Tretja"}}};  // the new pair's records came
  frame();
  EXPECT_TRUE(drawn("Tretja"));
  EXPECT_TRUE(drawn("Primerjaj programe"));
  CloseHandle(answer);
}

}  // namespace
}  // namespace vv::device_tools
