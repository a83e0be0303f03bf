// The new computer's install link form and the dialogs of its reply.
#include <gtest/gtest.h>

#include <vector>

#include "fleet/add_computer.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

// Takes the dialog for a new computer from its fields to a request and on to a JSON body, then
// turns the server's reply into a second dialog. Fields are reached by position, so the dialog's
// field order matters here.
TEST(AddComputer, DefaultsAndChoices) {
  kit::Dialog d = add_computer_dialog(std::vector<json>{{{"id", "c1"}, {"name", "Kovačič"}}});
  EXPECT_EQ(install_link_body(install_link_request(d.fields)),
            (json{{"customerId", nullptr}, {"label", "Namestitev"}, {"maxUses", 1}, {"validHours", 72}}));
  // The customer goes into the body by id, while the other two fields hold the text of a choice:
  // 30 days become 30 × 24 = 720 hours.
  d.fields[0].value = "c1";
  d.fields[2].value = "30 dni";
  d.fields[3].value = "do 25 računalnikov";
  EXPECT_EQ(install_link_body(install_link_request(d.fields)),
            (json{{"customerId", "c1"}, {"label", "Namestitev"}, {"maxUses", 25}, {"validHours", 720}}));
  const kit::Dialog r = enrollment_result_text(
      json{{"installerFileName", "setup.exe"}, {"code", "AB12"}, {"token", {{"expiresAt", "2026-03-05T09:07:00Z"}}}});
  EXPECT_EQ(r.fields[0].value, "setup.exe");
  // The reply has no "maxUses", so the label says "null".
  EXPECT_EQ(r.fields[2].label, "Velja do 2026-03-05 09:07 za null namestitev.");
}

// The validity shows sixteen characters of the time, not sixteen bytes.
TEST(AddComputer, ValidityKeepsWholeCharactersOfAnUnusualTime) {
  const kit::Dialog r = enrollment_result_text(
      json{{"token", {{"expiresAt", "\u010Detrtek 5.3.2026 ob 9:07"}, {"maxUses", 5}}}});
  // "Četrtek 5.3.2026" is sixteen characters but seventeen bytes in UTF-8, as Č takes two; a cut
  // by bytes would lose the final 6.
  EXPECT_EQ(r.fields[2].label, "Velja do \u010Detrtek 5.3.2026 za 5 namestitev.");
}


}  // namespace
}  // namespace vv::fleet
