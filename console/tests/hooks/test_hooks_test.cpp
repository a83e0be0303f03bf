#include "hooks/test_hooks.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace vv::hooks {
namespace {

// A variable set to an empty value is a hook that is on; an absent one is off.
TEST(TestHooks, ReadsSetVariablesAndTheirValues) {
  SetEnvironmentVariableW(L"KX_HIDDEN", L"");
  SetEnvironmentVariableW(L"KX_TEST_LOG", L"C:\\dnevnik\\dogodki.txt");
  SetEnvironmentVariableW(L"KX_TEST_STUN", nullptr);
  const TestHooks h = read_environment();
  ASSERT_TRUE(h.hidden.has_value());
  EXPECT_EQ(*h.hidden, L"");
  EXPECT_EQ(h.test_log, std::optional<std::wstring>(L"C:\\dnevnik\\dogodki.txt"));
  EXPECT_FALSE(h.test_stun.has_value());
  SetEnvironmentVariableW(L"KX_HIDDEN", nullptr);
  SetEnvironmentVariableW(L"KX_TEST_LOG", nullptr);
}

// Read once: a variable changed later is not seen until the hooks are set again,
// and a holder keeps the record it was given.
TEST(TestHooks, ReadOnceAndReplacedWhole) {
  TestHooks start;
  start.test_user = L"ana";
  set_test_hooks(start);
  const auto held = test_hooks();
  SetEnvironmentVariableW(L"KX_HIDDEN", L"1");
  EXPECT_FALSE(hidden());
  EXPECT_EQ(test_hooks()->test_user, std::optional<std::wstring>(L"ana"));
  set_test_hooks(read_environment());
  EXPECT_TRUE(hidden());
  EXPECT_FALSE(test_hooks()->test_user.has_value());
  EXPECT_EQ(held->test_user, std::optional<std::wstring>(L"ana"));
  EXPECT_FALSE(held->hidden.has_value());
  SetEnvironmentVariableW(L"KX_HIDDEN", nullptr);
  set_test_hooks(read_environment());
}

}  // namespace
}  // namespace vv::hooks
