/*
 * Runs has_permission over a table of user JSON values: a right counts only when "permissions" is
 * an array holding exactly that text, and missing, null or wrongly typed values give false.
 */
#include "records/user.h"

#include <gtest/gtest.h>

namespace vv::records {
namespace {

TEST(UserRecord, HoldsOnlyRightsListedAsTexts) {
  struct Case {
    const char* what;
    nlohmann::json user;
    bool held;
  };
  const Case cases[] = {
      {"listed", {{"permissions", {"devices.connect", "devices.view"}}}, true},
      {"a longer name", {{"permissions", {1, "devices.viewx"}}}, false},
      {"a number", {{"permissions", {1, 2}}}, false},
      {"a text, no array", {{"permissions", "devices.view"}}, false},
      {"no permissions", {{"name", "ana"}}, false},
      {"no object", nlohmann::json::array({"devices.view"}), false},
      {"null", nlohmann::json(), false},
  };
  // A failed expectation does not stop the loop, so one run names each wrong case.
  for (const Case& c : cases) EXPECT_EQ(has_permission(c.user, "devices.view"), c.held) << c.what;
}

}  // namespace
}  // namespace vv::records
