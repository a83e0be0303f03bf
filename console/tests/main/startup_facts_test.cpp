#include <gtest/gtest.h>

#include "main/startup_facts.h"

namespace vv::main {
namespace {

TEST(StartupFacts, FastestMonitorIsTheLastOfTheFastest) {
  EXPECT_FALSE(pick_fastest({}).has_value());
  const auto best = pick_fastest({{144, 0, 0, 1, 1}, {60, 1, 0, 2, 1}, {144, 2, 0, 3, 1}, {0, 3, 0, 4, 1}});
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->refresh_hz, 144u);
  EXPECT_EQ(best->left, 2);
}

TEST(StartupFacts, TestVariableNamesWithoutValuesInBlockOrder) {
  const wchar_t bad_name[] = {L'K', L'X', L'_', static_cast<wchar_t>(0xD800), L'=', L'1', 0};
  const std::vector<std::wstring> block = {
      L"=C:=C:\\", L"PATH=C:\\x", L"KX_HIDDEN=", L"kx_test_user=ana", L"KX_TEST_SERVER=http://127.0.0.1:1",
      L"RUVEDIRADORUZ_ADMIN_DATA=C:\\d", L"RUVEDIRADORUZ_ADMIN_DATA2=x", bad_name};
  EXPECT_EQ(test_variable_names(block),
            (std::vector<std::string>{"KX_HIDDEN", "KX_TEST_SERVER", "RUVEDIRADORUZ_ADMIN_DATA"}));
  EXPECT_TRUE(test_variable_names({L"PATH=x"}).empty());
}

TEST(StartupFacts, Lines) {
  EXPECT_EQ(banner_line().size(), 203u);
  EXPECT_EQ(version_line(42, 0), "reriziv 1.4.72 (x64) izdajna gradnja, pid 42, število argumentov 0");
  EXPECT_EQ(memory_line(17'179'869'184ULL, 1'048'575), "pomnilnik 16384 MB, prosto 0 MB");
}

}  // namespace
}  // namespace vv::main
