// Tables of the administration pages' pure rules: the camera page's rows and
// sign-in link check, and the tickets' captions, actions and bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/tessol_rules.h"
#include "admin/ticket_rules.h"

namespace vv::admin {
namespace {

using nlohmann::json;

// ---- camera page ----

TEST(TessolRules, CustomerRowsAndSearch) {
  // The last three entries give no row: one lacks an id, one has a number for its id, and one is a
  // string instead of an object.
  const std::vector<json> customers = {
      {{"id", "c1"}, {"name", "Kovačič d.o.o."}, {"companyName", "Kovačič"}, {"email", "a@b.si"}},
      {{"id", "c2"}, {"email", "info@trnovo.si"}},
      {{"id", "c3"}, {"name", "Šola"}, {"companyName", ""}, {"email", "x@y.si"}},
      {{"name", "brez id"}},
      {{"id", 4}, {"name", "število"}},
      "niz",
  };
  // Collects the rows for one query. The same filter object goes into each call and carries the
  // position in the list, so a new query needs a new filter.
  auto rows = [&](std::string query) {
    std::vector<std::string> out;
    TessolCustomerFilter f{std::move(query)};
    while (auto r = next_tessol_customer_row(f, customers)) out.push_back(r->id + ":" + r->title + ":" + r->subtitle);
    return out;
  };
  EXPECT_EQ(rows(""), (std::vector<std::string>{"c1:Kovačič d.o.o.:Kovačič", "c2:Stranka:info@trnovo.si",
                                               "c3:Šola:"}));
  EXPECT_EQ(rows("trnovo"), (std::vector<std::string>{"c2:Stranka:info@trnovo.si"}));
  // Case is ignored beyond ASCII too: a small š finds the capital one.
  EXPECT_EQ(rows("šola"), (std::vector<std::string>{"c3:Šola:"}));
  EXPECT_EQ(rows("x@y"), (std::vector<std::string>{}));  // an empty company hides the e-mail
  EXPECT_TRUE(own_cameras_match(""));
  EXPECT_TRUE(own_cameras_match("kam"));
  EXPECT_FALSE(own_cameras_match("x"));
  // The list is accepted as a bare array or under `items`; an `items` that is not an array counts
  // as an empty list.
  EXPECT_EQ(tessol_customer_list(json::array({json{{"id", "a"}}})).size(), 1u);
  EXPECT_EQ(tessol_customer_list(json{{"items", json::array({1, 2})}}).size(), 2u);
  EXPECT_TRUE(tessol_customer_list(json{{"items", 3}}).empty());
}

TEST(TessolRules, SignInLinkCheck) {
  const std::string portal = "https://kamere.example.si/";
  EXPECT_EQ(checked_tessol_link("https://kamere.example.si/vuvi-prijava?t=abc", portal),
            "https://kamere.example.si/vuvi-prijava?t=abc");
  // An accepted link comes back normalized: the host in small letters and the default port 443
  // left out.
  EXPECT_EQ(checked_tessol_link("https://KAMERE.example.si:443/vuvi-prijava", portal),
            "https://kamere.example.si/vuvi-prijava");
  // Scheme, host and port must agree with the portal and user info is refused. The path is
  // compared exactly, so a trailing slash or capital letters are enough to fail.
  for (const char* refused : {"http://kamere.example.si/vuvi-prijava?t=1", "https://u@kamere.example.si/vuvi-prijava",
                              "https://u:p@kamere.example.si/vuvi-prijava", "https://drugi.example.si/vuvi-prijava",
                              "https://kamere.example.si:8443/vuvi-prijava", "https://kamere.example.si/vuvi-prijava/",
                              "https://kamere.example.si/VUVI-prijava", "https://kamere.example.si/", "ni url",
                              "javascript:alert(1)"})
    EXPECT_EQ(checked_tessol_link(refused, portal), std::nullopt) << refused;
  EXPECT_TRUE(tessol_start_address().starts_with("https://"));
}

// ---- tickets ----

TEST(Tickets, CaptionsItemsAndBodies) {
  EXPECT_EQ(ticket_status_caption("waiting-customer"), "Čaka stranko");
  EXPECT_EQ(ticket_status_caption("odprt"), "odprt");
  EXPECT_EQ(ticket_priority_caption("urgent"), "Nujno");
  EXPECT_EQ(ticket_priority_caption("x"), "x");
  const auto closed = ticket_action_items(json{{"status", "closed"}});
  EXPECT_TRUE(closed[0].enabled && closed[1].enabled && closed[2].enabled && closed[3].enabled);
  // Item 4 is the closing action, which a closed ticket no longer offers.
  EXPECT_FALSE(closed[4].enabled);
  EXPECT_FALSE(closed[5].enabled);  // no device
  EXPECT_TRUE(ticket_action_items(json{{"deviceId", "d"}})[5].enabled);
  EXPECT_EQ(ticket_action_body(0), json({{"assignToMe", true}}));
  EXPECT_EQ(ticket_action_body(1), json({{"status", "in-progress"}}));
  EXPECT_EQ(ticket_action_body(4), json({{"status", "closed"}}));
  // Item 5 is tied to the device and changes nothing on the ticket, so it has no body to send.
  EXPECT_EQ(ticket_action_body(5), std::nullopt);
  EXPECT_EQ(ticket_priority_body(3), json({{"priority", "urgent"}}));
  EXPECT_EQ(ticket_comment_body("  Pozdravljeni \n", false).dump(), R"({"internal":false,"text":"Pozdravljeni"})");
  EXPECT_EQ(ticket_device_row(json{{"deviceId", "d1"}}), json({{"deviceId", "d1"}, {"deviceName", ""}}));
  // An empty name is left out together with its separator.
  EXPECT_EQ(ticket_people_line(json{{"customerName", "A"}, {"requesterName", ""}, {"assignedToName", "B"}}), "A · B");
  EXPECT_EQ(ticket_meta_line(json{{"priority", "high"}, {"status", "new"}}), "Visoka · Novo · rok ");
  EXPECT_EQ(ticket_comment_header(json{{"author", "Ana"}, {"internal", true}, {"at", 5}}),
            "Ana (interna opomba) · 5");
}

}  // namespace
}  // namespace vv::admin
