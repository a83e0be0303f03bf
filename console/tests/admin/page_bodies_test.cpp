// The page bodies' pure rules: the server settings form and the body it is
// saved with, the tickets' statistics tiles, the alert rules' cells and
// counters, and the customers' side lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/alerts_page.h"
#include "admin/customers_page.h"
#include "admin/server_settings.h"
#include "admin/ticket_rules.h"
#include "pages/page_table.h"

namespace vv::admin {
namespace {

using nlohmann::json;

// ---- server settings ----

TEST(ServerSettingsForm, FieldsFollowTheStoredValues) {
  // Seven keys give six fields: the customer notification switch is left out, whatever the case of
  // its letters. The password's field is there but starts blank, so the stored secret is not
  // shown.
  const json section = {{"BindPassword", "tajno"}, {"Port", 389}, {"UseSsl", true},
                        {"Scopes", {"openid", "profile"}}, {"notifyCUSTOMERonconnect", true}, {"Neznano", "x"},
                        {"Ratio", 2.5}};
  const kit::Dialog d = server_settings_to_form("LDAP / Active Directory", section);
  EXPECT_EQ(d.title, "LDAP / Active Directory");
  struct Want {
    const char* key;
    const char* label;
    kit::FieldKind kind;
    const char* value;
  };
  // The order is that of the JSON object, which sorts its keys. The stored value's type picks the
  // kind of field, and a key without a caption of its own is labelled with the key.
  const Want want[] = {
      {"BindPassword", "Vezavno geslo", kit::FieldKind::Password, ""},
      {"Neznano", "Neznano", kit::FieldKind::Text, "x"},
      {"Port", "Vrata", kit::FieldKind::Number, "389"},
      {"Ratio", "Ratio", kit::FieldKind::Number, "2.5"},
      {"Scopes", "Obsegi (scopes)", kit::FieldKind::Text, "openid, profile"},
      {"UseSsl", "Uporabi SSL", kit::FieldKind::YesNo, "1"},
  };
  // Stops the test on a mismatch, since the loop uses the same index for both lists.
  ASSERT_EQ(d.fields.size(), std::size(want));
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    EXPECT_EQ(d.fields[i].key, want[i].key);
    EXPECT_EQ(d.fields[i].label, want[i].label);
    EXPECT_EQ(d.fields[i].kind, want[i].kind) << want[i].key;
    EXPECT_EQ(d.fields[i].value, want[i].value) << want[i].key;
  }
}

TEST(ServerSettingsForm, CaptionsMatchWithoutCase) {
  EXPECT_EQ(server_setting_caption("clientsecret"), "Skrivnost aplikacije");
  EXPECT_EQ(server_setting_caption("Addresses"), "Naslovi za e-pošto, največ 5");
  EXPECT_EQ(server_setting_caption("Queue"), "Queue");
  EXPECT_EQ(server_settings_sections.front().key, "wake");
  // The number of ordinary sections is also the index of the first section after them.
  EXPECT_EQ(server_settings_sections[ordinary_settings_sections].key, "device");
}

TEST(ServerSettingsBody, UntouchedFormSavesTheStoredObject) {
  const json section = {{"BindPassword", "tajno"}, {"Port", 389},  {"UseSsl", false}, {"Ratio", 2.5},
                        {"GroupRoleMap", {"A=B", 7}},     {"Host", nullptr}, {"NotifyCustomerOnConnect", true}};
  const kit::Dialog d = server_settings_to_form("x", section);
  // The same fields are given as shown and as answered, so nothing counts as changed. Values the
  // form blanks, leaves out or cannot hold as text, such as the password, the switch, the null and
  // the mixed list, must come back from the stored object.
  const SectionBody body = server_settings_body(section, d.fields, d.fields);
  ASSERT_TRUE(body.body) << body.error;
  EXPECT_EQ(*body.body, section);
}

TEST(ServerSettingsBody, AnswersAreTypedAndBadNumbersKeepTheForm) {
  const json section = {{"BindPassword", "tajno"}, {"Port", 389}, {"UseSsl", false}, {"Ratio", 2.5},
                        {"Scopes", {"openid"}}};
  const kit::Dialog d = server_settings_to_form("x", section);
  // Changes the one field with this key and leaves the others as shown, so the result depends on
  // that answer alone.
  auto answer = [&](const char* key, const char* value) {
    std::vector<kit::DialogField> fields = d.fields;
    for (kit::DialogField& f : fields)
      if (f.key == key) f.value = value;
    return server_settings_body(section, d.fields, fields);
  };
  // The answer is text but is saved in the type of the stored value: the JSON string "636" would
  // not equal the number 636.
  EXPECT_EQ(answer("Port", "636").body->at("Port"), 636);
  EXPECT_EQ(answer("UseSsl", "1").body->at("UseSsl"), true);
  EXPECT_EQ(answer("Ratio", "3.25").body->at("Ratio"), 3.25);
  EXPECT_EQ(answer("Scopes", "openid, email").body->at("Scopes"), json({"openid", "email"}));
  EXPECT_EQ(answer("BindPassword", "novo").body->at("BindPassword"), "novo");
  // 3.5 is refused for Port because the stored 389 is a whole number, while Ratio accepts
  // decimals. The error names the field by its caption, which for Port is "Vrata".
  for (const auto& [key, value] : {std::pair{"Port", "abc"}, {"Port", "3.5"}, {"Ratio", "pol"}}) {
    const SectionBody bad = answer(key, value);
    EXPECT_FALSE(bad.body) << key << "=" << value;
    EXPECT_NE(bad.error.find(std::string(key) == "Port" ? "»Vrata«" : "»Ratio«"), std::string::npos) << bad.error;
  }
}

// ---- tickets ----

TEST(TicketTiles, CountsAndHours) {
  // The first and last counts are not whole numbers, one being 2.5 and the other a string, and
  // both tiles show 0.
  const json stats = {{"open", 2.5}, {"overdue", 4}, {"unassigned", 0}, {"averageFirstResponseHours", 2.25},
                      {"averageResolveHours", 3}, {"resolvedLast30Days", "7"}};
  // 2.25 hours becomes 2.3, a half rounded away from zero; 2.25 is exact in binary, so rounding
  // halves to even would give 2.2. A whole 3 is written without a decimal.
  const std::pair<const char*, TileTone> want[] = {{"0", TileTone::Text},  {"4", TileTone::Danger},
                                                   {"0", TileTone::Text},  {"2.3 h", TileTone::Text},
                                                   {"3 h", TileTone::Text}, {"0", TileTone::Text}};
  for (std::size_t i = 0; i < 6; ++i) {
    const TileValue v = ticket_tile_value(stats, i);
    EXPECT_EQ(v.text, want[i].first) << i;
    EXPECT_EQ(v.tone, want[i].second) << i;
  }
  EXPECT_EQ(ticket_tile_value(json{{"open", 3}}, 0).tone, TileTone::Accent);
  // Whole numbers beyond the signed range are shown as they are; negative ones as well.
  const TileValue most = ticket_tile_value(json::parse(R"({"overdue": 18446744073709551615})"), 1);
  // This is the largest unsigned 64-bit number; read as a signed one it would turn into -1 and
  // lose its warning tone.
  EXPECT_EQ(most.text, "18446744073709551615");
  EXPECT_EQ(most.tone, TileTone::Danger);
  const TileValue below = ticket_tile_value(json{{"unassigned", -3}}, 2);
  EXPECT_EQ(below.text, "-3");
  EXPECT_EQ(below.tone, TileTone::Text);
  EXPECT_EQ(hours_text(json{{"h", nullptr}}, "h"), "\u2013 h");
  EXPECT_EQ(hours_text(json::object(), "h"), "\u2013 h");
  EXPECT_EQ(hours_text(json{{"h", -2.25}}, "h"), "-2.3 h");
  // -0.04 rounds to zero, and the minus sign must go with it.
  EXPECT_EQ(hours_text(json{{"h", -0.04}}, "h"), "0 h");
  // A huge number is written whole, its unit included.
  const std::string huge = hours_text(json{{"h", 1e70}}, "h");
  // 1e70 has 71 digits before the decimal point, and the space and "h" add two characters. Just
  // the leading digits are compared because the double is not exactly that power of ten.
  EXPECT_EQ(huge.size(), 71u + 2u) << huge;
  EXPECT_TRUE(huge.starts_with("1000000000") && huge.ends_with(" h")) << huge;
  const std::string low = hours_text(json{{"h", -1e300}}, "h");
  EXPECT_TRUE(low.starts_with("-1000000000") && low.ends_with(" h") && low.size() > 300) << low;
}

// ---- alerts ----

TEST(AlertRules, CellsOfARule) {
  const json disk = {{"name", "Disk"}, {"kind", "DiskFull"}, {"threshold", 80}, {"critical", true},
                     {"enabled", false}, {"activeCount", 3}, {"scopeText", "Pisarna"}};
  EXPECT_EQ(alert_rule_cell(disk, 0), "Disk");
  EXPECT_EQ(alert_rule_cell(disk, 2), "Pisarna");
  EXPECT_EQ(alert_rule_cell(disk, 3), "80 %");
  EXPECT_EQ(alert_rule_cell(disk, 4), "kritično (e-pošta, telefon)");
  EXPECT_EQ(alert_rule_cell(disk, 5), "izklopljeno");
  EXPECT_EQ(alert_rule_cell(disk, 6), "3");
  const json bare = {{"kind", "DiskFailure"}, {"threshold", 5}};
  EXPECT_EQ(alert_rule_cell(bare, 2), "vsi računalniki");
  // A disk failure has no limit to show, so its threshold of 5 is ignored; a disk-full rule with
  // threshold 0 gets the same dash below.
  EXPECT_EQ(alert_rule_cell(bare, 3), "\u2013");
  EXPECT_EQ(alert_rule_cell(bare, 4), "opozorilo");
  // A rule without the `enabled` key counts as switched on.
  EXPECT_EQ(alert_rule_cell(bare, 5), "vklopljeno");
  EXPECT_EQ(alert_rule_cell(bare, 6), "null");
  EXPECT_EQ(alert_rule_cell(json{{"kind", "DiskFull"}, {"threshold", 0}}, 3), "\u2013");
}

// An alert is critical by its severity text or by its flag. The first entry counts despite a false
// flag and the second despite a low severity; the third has a small "critical" and does not count,
// which leaves two of three.
TEST(AlertCounts, CriticalBySeverityOrFlag) {
  pages::PageState s = pages::new_page_state(*pages::find_page("alerts"));
  s.tab_lists[0] = std::vector<json>{json{{"critical", false}, {"severity", "Critical"}},
                                     json{{"critical", true}, {"severity", "Low"}}, json{{"severity", "critical"}}};
  const AlertCounts c = alert_counts(s);
  EXPECT_EQ(c.active, 3u);
  EXPECT_EQ(c.critical, 2u);
  EXPECT_EQ(c.rules, 0u);  // not loaded
}

// ---- customers ----

TEST(CustomerLines, ContactsAndDevices) {
  // An e-mail of blanks counts as missing, so the separator goes too.
  EXPECT_EQ(contact_line(json{{"name", "Ana"}, {"email", "  "}}), "Ana");
  EXPECT_EQ(contact_line(json{{"email", "a@b.si"}}), " \u00B7 a@b.si");
  EXPECT_EQ(contact_line(json{{"name", "Ana"}, {"email", "a@b.si"}}), "Ana \u00B7 a@b.si");
  // For an offline device the known reason takes the place of the state.
  EXPECT_EQ(customer_device_line(json{{"displayName", "PC"}, {"state", "Offline"}, {"offlineReason", "DeviceShutdown"}}),
            "PC \u00B7 Ugasnjen");
  // Devices come as a bare array or under `items`; an object without that key gives an empty list.
  EXPECT_EQ(customer_devices_of(json::array({json{{"id", 1}}})).size(), 1u);
  EXPECT_EQ(customer_devices_of(json{{"items", json::array({1, 2})}}).size(), 2u);
  EXPECT_TRUE(customer_devices_of(json{{"total", 2}}).empty());
}

}  // namespace
}  // namespace vv::admin
