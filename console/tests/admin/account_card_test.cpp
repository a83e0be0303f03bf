// The settings page's account card: the sign-in source, the buttons and the
// shown name.
#include <gtest/gtest.h>

#include <vector>

#include "admin/account_card.h"

namespace vv::admin {
namespace {

using json = nlohmann::json;

// Runs a table of user objects through the caption and button rules, then checks the shown name
// with separate calls. A table row holds a user and the caption and button indices expected for
// it, and a failing row prints its user as JSON.
TEST(AccountCard, SourceCaptionButtonsAndName) {
  const struct {
    json user;
    const char* caption;
    // Local and Kerberos users get a third button: 3 when `mfaEnabled` is the boolean true, else
    // 2, so the string "true" gives 2.
    std::vector<std::size_t> buttons;
  } cases[] = {
      {{{"authSource", "Ldap"}, {"mfaEnabled", false}}, "LDAP", {0, 1}},
      {{{"authSource", "Oidc"}}, "enotna prijava", {0, 1}},
      {{{"authSource", "Local"}, {"mfaEnabled", true}}, "lokalni račun", {0, 1, 3}},
      {{{"authSource", "Local"}, {"mfaEnabled", "true"}}, "lokalni račun", {0, 1, 2}},
      {{{"mfaEnabled", false}}, "", {0, 1, 2}},  // without a source: local
      {{{"authSource", 7}}, "", {0, 1, 2}},
      {{{"authSource", "Kerberos"}, {"mfaEnabled", true}}, "Kerberos", {0, 1, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(account_source_caption(c.user), c.caption) << c.user.dump();
    EXPECT_EQ(account_buttons(c.user), c.buttons) << c.user.dump();
  }
  EXPECT_EQ(account_shown_name({{"displayName", ""}, {"username", "tehnik"}}), "tehnik");
  EXPECT_EQ(account_shown_name({{"displayName", "Ana Novak"}, {"username", "ana"}}), "Ana Novak");
  EXPECT_EQ(account_shown_name(json::object()), "?");
}

}  // namespace
}  // namespace vv::admin
