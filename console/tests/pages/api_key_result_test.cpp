// The API key dialog.
#include <gtest/gtest.h>

#include "pages/api_key_result.h"

namespace vv::pages {
namespace {

using json = nlohmann::json;

// Builds the key dialog from a fixed reply and checks that the secret sits in its one field's
// value, while the text carries just the name, the permission count (three entries give 3) and the
// expiry.
TEST(ApiKeyResult, ApiKeyDialogShowsTheSecretOnlyInItsField) {
  const kit::Dialog d =
      show_api_key_result(json{{"secret", "vvk_x"}, {"key", {{"name", "CI"}, {"permissions", {1, 2, 3}}}}}, true);
  EXPECT_EQ(d.title, "API ključ je ustvarjen");
  EXPECT_EQ(d.text.find("vvk_x"), std::string::npos);
  EXPECT_NE(d.text.find("Ključ »CI« · 3 dovoljenj · nikoli ne poteče"), std::string::npos);
  ASSERT_EQ(d.fields.size(), 1u);
  EXPECT_EQ(d.fields[0].value, "vvk_x");
  EXPECT_EQ(d.confirm_label, "Zapri");
  EXPECT_FALSE(d.cancel_label);
}

}  // namespace
}  // namespace vv::pages
